// A drag handle of the scene view: drawn last in every frame at the source
// and faded in and out with the pointer.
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
};
