#pragma once

#include "scene/SceneEditor.h"

/** The tests' one view of the scene's inside, for what its public face does
    not show: what it bound to, its lock and interaction flags, its GL
    objects, the controls' copy, the frame observer, the motion path's scene
    and a frame drawn directly. The scene names it its friend; nothing
    outside the tests uses it. */
class SceneProbe
{
public:
    explicit SceneProbe (SceneEditor& s) : scene (s) {}

    // What the scene bound to.
    juce::Component* editor() const { return scene.editor; }
    const std::array<juce::Slider*, 3>& sphericalSliders() const { return scene.sphericalSliders; }
    juce::Slider* distanceDial() const { return scene.distanceDial; }
    juce::Slider* sourceXSlider() const { return scene.sourceXSlider; }
    juce::Slider* sourceYSlider() const { return scene.sourceYSlider; }
    juce::Slider* sourceZSlider() const { return scene.sourceZSlider; }
    const std::atomic<float>* outputLevelLeft() const { return scene.outputLevelLeft; }
    const std::atomic<float>* outputLevelRight() const { return scene.outputLevelRight; }
    const std::atomic<float>* lowFrequencySample() const { return scene.lowFrequencySample; }
    juce::Value& distanceScalerValue() { return scene.distanceScalerValue; }
    juce::Value& sourceZValue() { return scene.sourceZValue; }
    juce::Value& roomWidthValue() { return scene.roomWidthValue; }
    juce::Value& roomLengthValue() { return scene.roomLengthValue; }
    juce::Value& roomHeightValue() { return scene.roomHeightValue; }

    // The lock and what the mouse and the frames share.
    juce::CriticalSection& sceneLock() { return scene.sceneLock; }
    std::atomic<Gizmo*>& activeGizmo() { return scene.activeGizmo; }
    std::atomic<bool>& gizmoHooked() { return scene.gizmoHooked; }
    bool& cameraDragActive() { return scene.cameraDragActive; }
    std::atomic<bool>& sourceControlActive() { return scene.sourceControlActive; }
    std::atomic<bool>& useCoarseHead() { return scene.useCoarseHead; }
    auto& dragState() { return scene.dragState; }
    std::atomic<int>& hoveredHandle() { return scene.hoveredHandle; }

    /** The head light's pulse as the last frame set it up; render thread. */
    float levelEnvelope() const { return scene.levelEnvelope; }
    juce::ComboBox& viewSelector() { return scene.viewSelector; }

    // The GL objects of the current context.
    juce::OpenGLContext& openGLContext() { return scene.openGLContext; }
    ShaderProgramSet& shaderPrograms() { return scene.shaderPrograms; }
    std::unique_ptr<BillboardShape>& billboardShape() { return scene.billboardShape; }
    std::unique_ptr<LineShape>& lineShape() { return scene.lineShape; }
    std::unique_ptr<CubeShape>& cubeShape() { return scene.cubeShape; }
    std::unique_ptr<OBJShape>& fineHeadShape() { return scene.fineHeadShape; }
    std::unique_ptr<OBJShape>& coarseHeadShape() { return scene.coarseHeadShape; }
    std::array<std::unique_ptr<OBJShape>, 5>& scaleLabelShapes() { return scene.scaleLabelShapes; }
    std::unique_ptr<QuadShape>& quadShape() { return scene.quadShape; }
    std::unique_ptr<SphereShape>& sphereShape() { return scene.sphereShape; }
    std::unique_ptr<MotionShape>& motionShape() { return scene.motionShape; }
    auto& speaker() { return scene.speaker; }
    sonarith::scene::GridLineSets& gridLineSets() { return scene.gridLineSets; }
    juce::Image& billboardImage() { return scene.billboardImage; }
    juce::OpenGLTexture& billboardTexture() { return scene.billboardTexture; }

    // Calls the scene makes of itself.
    void readControls() { scene.readControls(); }
    void setFrameObserver (std::function<void (juce::OpenGLContext&)> observer)
    {
        scene.setFrameObserver (std::move (observer));
    }
    qev::MotionShapeRenderer* motionPathScene() { return scene.motionPathScene(); }
    void drawFrame (int width, int height, double renderingScale) { scene.drawFrame (width, height, renderingScale); }

private:
    SceneEditor& scene;
};
