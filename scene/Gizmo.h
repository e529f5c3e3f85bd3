// A drag handle of the scene view: drawn last in every frame at the source,
// faded in and out with the pointer, picked by the pointer's rays and moved
// by its travel. TranslateGizmo is the only one.
#pragma once

#include <juce_opengl/juce_opengl.h>

class Gizmo
{
public:
    virtual ~Gizmo() = default;

    /** Fades by frameDelta seconds and draws the handle at position (render
        thread, the scene's context current, its "unlitShader" program's
        projection and view already set by the frame). */
    virtual void draw (juce::OpenGLContext& context, double frameDelta, const juce::Vector3D<float>& position) = 0;

    /** Tests a picking ray (unit direction) against the handles as the last
        draw placed them; a hit marks the handle and writes its entry point. */
    virtual bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                             juce::Vector3D<float>& hitPoint)
            = 0;

    /** Marks the handle of the last hit as hovered; unhover clears every
        hover and hit mark. */
    virtual void hover (juce::Vector3D<float> point) = 0;
    virtual void unhover() = 0;

    /** Takes hold of the handle of the last hit; unHook lets go. */
    virtual void hook (juce::Vector3D<float> point) = 0;
    virtual void unHook() = 0;

    /** Moves the handle for a pointer travel since the press (screen pixels,
        y downwards) from where it was at the press. */
    virtual void mouseDragged (const juce::Point<int>& delta, const juce::Vector3D<float>& start) = 0;

    /** The stored displacements; a handle that keeps none reports zeros. */
    virtual void getDisplacements (float& x, float& y, float& z) = 0;
};
