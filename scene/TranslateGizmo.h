// The handle that drags the sound source: three arrows along the scene's
// axes and three square plane handles between them, drawn over everything
// at the source. Made by the scene each time its OpenGL context is created
// and released when the context closes; placed at the source by every frame
// and drawn last, fading in and out with the pointer. Pressing an arrow
// moves the source along it, pressing a plane handle moves it in that plane;
// handles light up under the pointer and take the hooked colour while held.
//
// The handles' placement, picking, marks and drag arithmetic are the GL-free
// sonarith::scene::GizmoHandles (`handles`); this class draws them with one
// shared arrow mesh and one shared square mesh.
//
// Threads: the scene holds its lock around every change of the handle's
// state (fade, placement, marks, position), on either thread. A frame takes
// the handle's Appearance under that lock and draws it after letting go, on
// the render thread, which alone touches the handle's GL objects.
#pragma once

#include "scene/ArrowShape.h"
#include "scene/Camera.h"
#include "scene/Gizmo.h"
#include "scene/QuadBorderShape.h"
#include "scene/QuadShape.h"
#include "scene/ShaderProgram.h"
#include "scene/core/GizmoHandles.h"

class TranslateGizmo : public Gizmo
{
public:
    /** A handle's colours: plain, under the pointer, held by a drag. */
    struct ShapeData
    {
        juce::Colour colour, hoveredColour, hookedColour;
    };

    /** A handle without a program or meshes: it fades, picks and drags but
        draws nothing (the scene's "unlitShader" did not build). */
    TranslateGizmo();

    /** Made while the scene's context is current, with the camera it is
        sized and dragged for and the scene's "unlitShader" program (null:
        nothing is drawn). */
    TranslateGizmo (juce::OpenGLContext& context, Camera* camera, ShaderProgram::Ptr unlitProgram);

    ~TranslateGizmo() override;

    /** What a frame draws of the handle: where its handles stand, with their
        marks, and its opacity. */
    struct Appearance
    {
        sonarith::scene::GizmoHandles handles;
        float opacity = 0.0f;
    };

    /** Moves opacity towards targetOpacity by frameDelta / fadeTime and
        places the handles at position, sized for the camera. */
    void advance (double frameDelta, const juce::Vector3D<float>& position);

    Appearance appearance() const { return { handles, opacity }; }

    /** Draws an appearance: the arrows and plane handles without depth test
        and blended; nothing at opacity 0. Uses the handle's GL objects and
        program only (render thread, the scene's context current). */
    void draw (juce::OpenGLContext& context, const Appearance& appearance);

    /** advance, then draws the handle as it is now. */
    void draw (juce::OpenGLContext& context, double frameDelta, const juce::Vector3D<float>& position) override;

    bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                     juce::Vector3D<float>& hitPoint) override;
    void hover (juce::Vector3D<float> point) override;
    void unhover() override;
    void hook (juce::Vector3D<float> point) override;
    void unHook() override;

    /** Moves `position` from start along the held axes by the pointer's
        travel, for the gizmo's camera. */
    void mouseDragged (const juce::Point<int>& delta, const juce::Vector3D<float>& start) override;

    /** The pointer travel's scene distance along axis (see
        GizmoHandles::dragDelta). */
    float mouseDraggedGetDelta (const juce::Point<int>& delta, const juce::Vector3D<float>& start,
                                const juce::Point<float>& startOnScreen, const juce::Vector3D<float>& axis) const;

    void getDisplacements (float& x, float& y, float& z) override;

    /** Shows or hides the handle over 0.15 s: the scene calls this when the
        pointer enters or leaves it. Nothing changes when it already is as
        wanted. */
    void setShown (bool shouldBeShown);

    /** Fades towards opacity over seconds. */
    void fadeTo (float opacity, float seconds);

    /** Marks handle (a GizmoHandles::Handle, or -1 for none) alone as the
        one under the pointer. */
    void showHovered (int handle);

    /** Takes hold of handle (a GizmoHandles::Handle; -1 takes nothing). */
    void hookHandle (int handle);

    /** The colour a handle is drawn in now: hooked over hovered over plain. */
    juce::Colour colourOf (sonarith::scene::GizmoHandles::Handle handle) const;

    bool shown = true;    // meant to be visible
    float opacity = 0.0f; // multiplies the alpha of every handle colour
    float targetOpacity = 1.0f;
    float fadeTime = 0.15f;   // seconds a full change of opacity takes
    Camera* camera = nullptr; // follows the scene's current camera
    juce::Vector3D<float> position;

    /** A handle is under the pointer; a handle is held by a drag. */
    bool isHovered() const { return handles.hovered; }
    bool isHooked() const { return handles.hooked; }

    sonarith::scene::GizmoHandles handles;

    /** Colours of the arrows x, y, z and the planes x-z, x-y, y-z, in the
        order of GizmoHandles::Handle. */
    std::array<ShapeData, sonarith::scene::GizmoHandles::handleCount> shapeData;

    std::unique_ptr<ArrowShape> arrowShape;
    std::unique_ptr<QuadShape> planeShape;
    std::unique_ptr<QuadBorderShape> planeBorderShape;

    /** The program the handles are drawn with, or null, and the handle's own
        lookups on it. */
    ShaderProgram::Ptr shader;
    std::unique_ptr<Uniforms> uniforms;
    std::unique_ptr<Attributes> attributes;

    float displacements[3] = { 0.0f, 0.0f, 0.0f };

private:
    juce::Colour colourOf (const sonarith::scene::GizmoHandles& marks,
                           sonarith::scene::GizmoHandles::Handle handle) const;
    void drawArrow (juce::OpenGLContext& context, const Appearance& appearance,
                    sonarith::scene::GizmoHandles::Handle handle);
    void drawQuad (juce::OpenGLContext& context, const Appearance& appearance,
                   sonarith::scene::GizmoHandles::Handle handle);
    void sendColour (juce::Colour c, float alpha);

    JUCE_DECLARE_NON_COPYABLE (TranslateGizmo)
};
