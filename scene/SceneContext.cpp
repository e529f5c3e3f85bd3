// The scene view's GL objects over the life of its OpenGL context: made on
// the render thread when a context is created, released when it closes
// (message thread, the closing context current). Every object is released
// in its own context: a newer context hands out the same buffer and program
// numbers again, so objects kept past their context would delete another
// context's names or draw nothing.
#include "scene/SceneEditor.h"

#include <SceneData.h>

namespace
{
    // The speaker's rings: major radius, minor radius, ring segments; six
    // tube segments each. The first is degenerate and draws nothing visible.
    struct RingSize
    {
        float majorRadius, minorRadius;
        int ringSegments;
    };

    constexpr RingSize speakerRings[5] = {
        { 0.0f, 0.0f, 32 },     { 0.04f, 0.006f, 32 },  { 0.07f, 0.008f, 24 },
        { 0.086f, 0.012f, 24 }, { 0.133f, 0.019f, 64 },
    };
    constexpr int ringTubeSegments = 6;

    const char* const scaleLabelTexts[5] = { SceneData::label_1m_obj, SceneData::label_2m_obj, SceneData::label_3m_obj,
                                             SceneData::label_4m_obj, SceneData::label_5m_obj };
} // namespace

void SceneEditor::newOpenGLContextCreated()
{
    // The programs, meshes and texture are the render thread's alone: they
    // are made without the scene lock, so that the message thread never
    // waits for them.

    // Nothing of an earlier context is left (it was released when that
    // context closed); the programs and texture are cleared all the same.
    shaderPrograms.clear();
    billboardTexture.release();
    shaderPrograms.createSceneShaders();
    buildMeshes();

    drawLoudspeakerIcon();
    billboardTexture.loadImage (billboardImage);

    initGrid();

    auto handle = std::make_unique<TranslateGizmo> (openGLContext, nullptr, shaderPrograms.get (unlitShaderName));
    {
        const juce::ScopedLock hold (sceneLock);
        handle->camera = currentCamera;
        handle->setShown (mouseInside);
        hoveredHandle = -1;
        gizmo = std::move (handle);
        activeGizmo = gizmo.get();
    }

    for (auto position : { Perspective, Side, Front, Top })
        resetCameraPosition (position);
}

void SceneEditor::openGLContextClosing()
{
    const juce::ScopedLock hold (sceneLock);
    releaseGLObjects();
}

void SceneEditor::buildMeshes()
{
    billboardShape = std::make_unique<BillboardShape> (openGLContext);
    lineShape = std::make_unique<LineShape> (openGLContext);
    quadShape = std::make_unique<QuadShape> (openGLContext);
    cubeShape = std::make_unique<CubeShape> (openGLContext);
    sphereShape = std::make_unique<SphereShape> (openGLContext, 30, 30);
    fineHeadShape = std::make_unique<OBJShape> (openGLContext, SceneData::head_scaled_obj);
    coarseHeadShape = std::make_unique<OBJShape> (openGLContext, SceneData::head_obj);
    for (size_t i = 0; i < scaleLabelShapes.size(); ++i)
        scaleLabelShapes[i] = std::make_unique<OBJShape> (openGLContext, scaleLabelTexts[i]);
    motionShape = std::make_unique<MotionShape> (openGLContext);
    for (size_t i = 0; i < speaker.rings.size(); ++i)
        speaker.rings[i]
                = std::make_unique<TorusShape> (openGLContext, speakerRings[i].majorRadius, speakerRings[i].minorRadius,
                                                ringTubeSegments, speakerRings[i].ringSegments);
}

void SceneEditor::releaseGLObjects()
{
    activeGizmo = nullptr;
    gizmo.reset();

    for (auto ring = speaker.rings.rbegin(); ring != speaker.rings.rend(); ++ring)
        ring->reset();
    motionShape.reset();
    sphereShape.reset();
    quadShape.reset();
    for (auto label = scaleLabelShapes.rbegin(); label != scaleLabelShapes.rend(); ++label)
        label->reset();
    coarseHeadShape.reset();
    fineHeadShape.reset();
    cubeShape.reset();
    lineShape.reset();
    billboardShape.reset();

    shaderPrograms.clear();
    billboardTexture.release();
}

void SceneEditor::drawLoudspeakerIcon()
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // A box with its cone, and two waves in front of it.
    juce::Path icon;
    icon.startNewSubPath (-0.5f, -0.5f);
    icon.lineTo (-0.5f, 0.5f);
    icon.lineTo (0.5f, 0.5f);
    icon.lineTo (1.0f, 1.2f);
    icon.lineTo (1.0f, -1.2f);
    icon.lineTo (0.5f, -0.5f);
    icon.closeSubPath();
    icon.addCentredArc (0.0f, 0.0f, 1.3f, 1.7f, 0.0f, pi / 3.0f, 2.0f * pi / 3.0f, true);
    icon.closeSubPath();
    icon.addCentredArc (0.0f, 0.0f, 1.7f, 2.0f, 0.0f, pi / 3.0f, 2.0f * pi / 3.0f, true);
    icon.closeSubPath();

    constexpr int size = 128;
    icon.applyTransform (
            icon.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true, juce::Justification::centred));

    billboardImage = juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (billboardImage);
    g.setColour (juce::Colours::white);
    g.fillPath (icon);
}
