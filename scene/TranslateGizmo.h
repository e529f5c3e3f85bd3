// The handle that drags the sound source: made by the scene each time its
// OpenGL context is created and released when the context closes, placed at
// the source by every frame and drawn last, fading in and out with the
// pointer.
//
// Here the handle keeps its place, its camera and its fade; its arrows and
// plane squares, their picking and the drag arithmetic belong to the drag
// itself and build on this state.
#pragma once

#include "scene/Camera.h"
#include "scene/Gizmo.h"
#include "scene/ShaderProgram.h"

class TranslateGizmo : public Gizmo
{
public:
    /** A handle without a program: it fades but draws nothing (the scene's
        "unlitShader" did not build). */
    TranslateGizmo() = default;

    /** Made while the scene's context is current, with the camera it is
        sized and dragged for and the scene's "unlitShader" program. */
    TranslateGizmo (juce::OpenGLContext& context, Camera* camera, ShaderProgram::Ptr unlitProgram);

    ~TranslateGizmo() override;

    /** Moves opacity towards targetOpacity by frameDelta / fadeTime. The
        handles' own drawing at position comes with their meshes. */
    void draw (juce::OpenGLContext& context, double frameDelta, const juce::Vector3D<float>& position) override;

    /** Shows or hides the handle over fadeTime seconds (0.15): the scene
        calls this when the pointer enters or leaves it. Nothing changes when
        it already is as wanted. */
    void setShown (bool shouldBeShown);

    bool shown = true;         // meant to be visible
    float opacity = 0.0f;      // multiplies the alpha of every handle colour
    float targetOpacity = 1.0f;
    float fadeTime = 0.15f;    // seconds a full change of opacity takes
    Camera* camera = nullptr;  // follows the scene's current camera
    juce::Vector3D<float> position;
    bool hovered = false;      // a handle is under the pointer
    bool hooked = false;       // a handle is held by a drag

    /** The program the handles are drawn with, or null. */
    ShaderProgram::Ptr shader;

private:
    JUCE_DECLARE_NON_COPYABLE (TranslateGizmo)
};
