// The scene view on the machine's OpenGL (Mesa llvmpipe under Xvfb), bound to
// free controls: what it has before and after its context, known fills at
// known pixels of its frames (the top view's linear mapping puts scene point
// (x, z) at pixel (275 - 100 x, 275 - 100 z) in a 550 x 550 scene of a room
// 4 m wide and 5 m long), the mirrored source, the head's light, the head
// model switch, the motion path, and a context made anew.
#include "SceneTestWindow.h"
#include "SceneProbe.h"

#include "editor/PluginEditor.h"
#include "tests/editor/EditorProbe.h"
#include "editor/WindowSceneBindings.h"
#include "processor/PluginProcessor.h"
#include "scene/core/CameraNavigation.h"
#include "shared/Palette.h"
#include "tests/shared/ThreadSleeps.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

    using qev::test::SceneTestWindow;
    namespace palette = qev::colours::gl;

    const juce::Rectangle<int> wholeScene { 0, 0, 550, 550 };

    // The top view of the 4 x 5 x 3 room (d = 5.5 / 3: 100 pixels a metre, n = 2).
    juce::Point<int> topViewPixel (float sceneX, float sceneZ)
    {
        return { juce::roundToInt (275.0f - 100.0f * sceneX), juce::roundToInt (275.0f - 100.0f * sceneZ) };
    }

    void expectCameraAtReset (SceneEditor& scene, SceneEditor::CameraPositions which, float w, float l, float h)
    {
        Camera reset;
        reset.projectionType = scene.cameras[which]->projectionType;
        sonarith::scene::CameraReset::place (reset, which, w, l, h);
        const auto& camera = *scene.cameras[which];
        EXPECT_NEAR ((camera.position - reset.position).length(), 0.0f, 1e-5f) << "camera " << which;
        EXPECT_NEAR (camera.orientation.x, reset.orientation.x, 1e-6f) << "camera " << which;
        EXPECT_NEAR (camera.orientation.w, reset.orientation.w, 1e-6f) << "camera " << which;
    }

    /** The top view's known fills: background beside the room, the room's edge
    at x = +2, a dim grid line at x = +1 and the bright centre line x = 0. */
    void expectTopViewFills (const juce::Image& frame)
    {
        EXPECT_TRUE (qev::test::pixelNear (frame, 20, 275, palette::background, 2));
        const auto edge = topViewPixel (2.0f, 0.5f), dim = topViewPixel (1.0f, 0.5f),
                   bright = topViewPixel (0.0f, 1.75f);
        EXPECT_EQ (edge, juce::Point<int> (75, 225));
        EXPECT_TRUE (qev::test::pixelNearAround (frame, edge.x, edge.y, palette::cube, 12));
        EXPECT_TRUE (qev::test::pixelNearAround (frame, dim.x, dim.y, palette::gridDim, 6));
        EXPECT_TRUE (qev::test::pixelNearAround (frame, bright.x, bright.y, palette::grid, 6));
    }

    class SceneView : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window = std::make_unique<SceneTestWindow>();
            ASSERT_TRUE (window->waitForContext());
        }

        void TearDown() override { window.reset(); }

        SceneEditor& scene() { return *window->scene; }
        SceneProbe probe() { return SceneProbe (scene()); }

        juce::Image topView (float x, float y, float z, float scale = 1.0f)
        {
            window->setRoom (4.0f, 5.0f, 3.0f);
            window->setSource (x, y, z, scale);
            scene().setCurrentCamera (SceneEditor::Top);
            return window->nextFrame();
        }

        std::unique_ptr<SceneTestWindow> window;
    };

    //==============================================================================
    TEST (SceneViewLife, BeforeItsContextTheSceneHasNoHandleNoProgramsAndIgnoresPresses)
    {
        juce::Slider width, length, height;
        width.setRange (0, 100, 0);
        length.setRange (0, 100, 0);
        height.setRange (0, 100, 0);
        width.setValue (4.0);
        length.setValue (6.0);
        height.setValue (3.0);
        juce::Component window;
        SceneBindings b;
        b.window = &window;
        b.roomWidthSlider = &width;
        b.roomLengthSlider = &length;
        b.roomHeightSlider = &height;
        SceneEditor scene (b);
        SceneProbe probe (scene);

        EXPECT_EQ (scene.gizmo, nullptr);
        EXPECT_EQ (probe.activeGizmo(), nullptr);
        EXPECT_EQ (probe.shaderPrograms().size(), 0);
        EXPECT_EQ (probe.cubeShape(), nullptr);

        ASSERT_EQ (scene.cameras.size(), 4);
        EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Perspective]);
        EXPECT_EQ (scene.cameras[0]->fieldOfView, 70.0f);
        EXPECT_EQ (scene.cameras[0]->projectionType, Camera::Perspective);
        for (int i = 1; i < 4; ++i)
        {
            EXPECT_EQ (scene.cameras[i]->projectionType, Camera::Orthographic);
            EXPECT_EQ (scene.cameras[i]->fieldOfView, 80.0f);
        }
        // Placed for the room bound at construction: 4 x 6 x 3 puts the side
        // camera at x = 2.2, the front at z = 1.4667, the top at y = 2.2.
        EXPECT_NEAR (scene.cameras[SceneEditor::Side]->position.x, 2.2f, 1e-5f);
        EXPECT_NEAR (scene.cameras[SceneEditor::Front]->position.z, 1.4666667f, 1e-5f);
        EXPECT_NEAR (scene.cameras[SceneEditor::Top]->position.y, 2.2f, 1e-5f);
        EXPECT_EQ (probe.viewSelector().getSelectedId(), 1);
        EXPECT_EQ (probe.viewSelector().getNumItems(), 4);
        EXPECT_EQ (probe.viewSelector().getParentComponent(), nullptr) << "never shown";

        // A press on the window's head switch does nothing yet.
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, 8.0f },
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &window,
                                      &window, juce::Time::getCurrentTime(), { 30.0f, 8.0f },
                                      juce::Time::getCurrentTime(), 1, false);
        scene.mouseDown (press);
        EXPECT_FALSE (probe.useCoarseHead());

        // The hidden selector switches the camera; ids it does not offer change nothing.
        probe.viewSelector().setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Top]);
        probe.viewSelector().setSelectedId (0, juce::sendNotificationSync);
        EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Top]);
    }

    TEST (SceneViewLife, TheWindowBindsItsPanelsDialLevelsAndMotionStateAndIsItsOwner)
    {
        VstpluginAudioProcessor processor;
        std::unique_ptr<VstpluginAudioProcessorEditor> window (
                dynamic_cast<VstpluginAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (window, nullptr);
        auto& scene = *EditorProbe (*window).sceneEditor();
        SceneProbe probe (scene);

        EXPECT_EQ (probe.editor(), window.get());
        EXPECT_EQ (probe.sourceXSlider(), EditorProbe (*window).cartesianPanel()->xSlider.get());
        EXPECT_EQ (probe.sourceYSlider(), EditorProbe (*window).cartesianPanel()->ySlider.get());
        EXPECT_EQ (probe.sourceZSlider(), EditorProbe (*window).cartesianPanel()->zSlider.get());
        EXPECT_EQ (probe.distanceDial(), EditorProbe (*window).distanceScalerDial().get());
        EXPECT_EQ (probe.sphericalSliders()[0], EditorProbe (*window).sphericalPanel()->azimuthSlider.get());
        EXPECT_EQ (probe.sphericalSliders()[2], EditorProbe (*window).sphericalPanel()->distanceSlider.get());
        EXPECT_EQ (probe.outputLevelLeft(), &processor.outputLevelLeft);
        EXPECT_EQ (probe.outputLevelRight(), &processor.outputLevelRight);
        EXPECT_EQ (probe.lowFrequencySample(), &processor.lowFrequencySample);
        EXPECT_TRUE (probe.roomWidthValue().refersToSameSourceAs (
                EditorProbe (*window).sizePanel()->widthSlider->getValueObject()));
        EXPECT_TRUE (probe.roomLengthValue().refersToSameSourceAs (
                EditorProbe (*window).sizePanel()->lengthSlider->getValueObject()));
        EXPECT_TRUE (probe.roomHeightValue().refersToSameSourceAs (
                EditorProbe (*window).sizePanel()->heightSlider->getValueObject()));
        EXPECT_TRUE (probe.distanceScalerValue().refersToSameSourceAs (
                EditorProbe (*window).distanceScalerDial()->getValueObject()));
        EXPECT_TRUE (probe.sourceZValue().refersToSameSourceAs (
                EditorProbe (*window).cartesianPanel()->zSlider->getValueObject()));

        // The motion panel as the scene's copy sees it, and the scene the
        // processor's shown window draws the path on.
        const auto bindings = qev::windowSceneBindings (processor, *window);
        EXPECT_EQ (bindings.window, window.get());
        EXPECT_EQ (bindings.motion, processor.motion.get());
        ASSERT_TRUE (bindings.readMotionPanel != nullptr);
        EditorProbe (*window).motionPanel()->manualPositionMode = false;
        const auto panel = bindings.readMotionPanel();
        EXPECT_TRUE (panel.exists);
        EXPECT_TRUE (panel.linked);
        EXPECT_FALSE (panel.manualPositionMode);
        EXPECT_EQ (panel.selectedPresetId, EditorProbe (*window).motionPanel()->presetSelector.getSelectedId());
        ASSERT_TRUE (bindings.findMotionPathScene != nullptr);
        EXPECT_EQ (bindings.findMotionPathScene(), static_cast<qev::MotionShapeRenderer*> (&scene));

        // The scene's frames find it for the motion path without reading the
        // window's member, which the window's destructor clears before the
        // scene's last frame has ended.
        EXPECT_EQ (probe.motionPathScene(), static_cast<qev::MotionShapeRenderer*> (&scene));
        std::unique_ptr<SceneEditor> held (EditorProbe (*window).sceneEditor().release());
        EXPECT_EQ (SceneProbe (*held).motionPathScene(), static_cast<qev::MotionShapeRenderer*> (held.get()))
                << "while the window's member is cleared";
        EditorProbe (*window).sceneEditor() = std::move (held);

        // The room the window's dials hold places the cameras.
        const float width = EditorProbe (*window).sizePanel()->widthSlider->getValue(),
                    length = EditorProbe (*window).sizePanel()->lengthSlider->getValue();
        const float height = EditorProbe (*window).sizePanel()->heightSlider->getValue();
        ASSERT_GT (width * length * height, 0.0f);
        for (auto which : { SceneEditor::Perspective, SceneEditor::Side, SceneEditor::Front, SceneEditor::Top })
            expectCameraAtReset (scene, which, width, length, height);

        processor.editorBeingDeleted (window.get());
        EXPECT_EQ (probe.motionPathScene(), nullptr) << "no window shown";
        window.reset();
        EXPECT_EQ (bindings.findMotionPathScene(), nullptr) << "no window shown";
    }

    TEST_F (SceneView, ItsContextBringsFiveProgramsEveryMeshTheIconAndTheHandle)
    {
        // The context as the scene asks for it: four samples a pixel.
        GLint samples = 0;
        window->afterNextFrame ([&samples] (juce::OpenGLContext&)
                                { juce::gl::glGetIntegerv (juce::gl::GL_SAMPLES, &samples); });
        EXPECT_EQ (samples, 4);
        EXPECT_TRUE (probe().openGLContext().isAttached());
        const juce::ScopedLock hold (probe().sceneLock());
        EXPECT_EQ (probe().shaderPrograms().size(), 5);
        for (const auto* name : { "unlitShader", "unlitSphereShader", "litShader", "litHeadShader", "billboardShader" })
            EXPECT_NE (probe().shaderPrograms().get (name), nullptr) << name;
        EXPECT_NE (scene().gizmo, nullptr);
        EXPECT_EQ (probe().activeGizmo(), scene().gizmo.get());
        EXPECT_EQ (scene().gizmo->camera, scene().currentCamera);
        EXPECT_FALSE (scene().gizmo->shown) << "the pointer is not over the scene";
        for (const void* shape :
             { (const void*) probe().billboardShape().get(), (const void*) probe().lineShape().get(),
               (const void*) probe().cubeShape().get(), (const void*) probe().fineHeadShape().get(),
               (const void*) probe().coarseHeadShape().get(), (const void*) probe().quadShape().get(),
               (const void*) probe().sphereShape().get(), (const void*) probe().motionShape().get() })
            EXPECT_NE (shape, nullptr);
        for (const auto& label : probe().scaleLabelShapes())
            EXPECT_NE (label, nullptr);
        for (const auto& ring : probe().speaker().rings)
            EXPECT_NE (ring, nullptr);
        EXPECT_TRUE (probe().gridLineSets()[0].isFilled());

        // The loudspeaker icon: white box and cone at the left, the waves at
        // the right, transparent around them.
        const auto& icon = probe().billboardImage();
        ASSERT_EQ (icon.getWidth(), 128);
        ASSERT_EQ (icon.getHeight(), 128);
        EXPECT_EQ (icon.getPixelAt (64 - 20, 64).getARGB(), 0xffffffffu) << "inside the box";
        EXPECT_EQ (icon.getPixelAt (2, 2).getAlpha(), 0) << "a corner";
        EXPECT_EQ (icon.getPixelAt (125, 64).getAlpha(), 0) << "beyond the outer wave";
        EXPECT_NE (probe().billboardTexture().getTextureID(), 0u);
    }

    TEST_F (SceneView, TopViewShowsBackgroundRoomEdgeAndBothGridColoursAtTheirPixels)
    {
        // The source far from the head: the proximity sphere is invisible.
        const auto frame = topView (1.5f, 0.0f, 1.5f);
        qev::test::saveScreenshot (frame, "top-view-room-4x5x3");
        expectTopViewFills (frame);

        // The other edges of the room and the grid at z = -2 (dim, n = 2: only 0 and ±2 are bright).
        EXPECT_TRUE (qev::test::pixelNearAround (frame, 475, 300, palette::cube, 12)) << "x = -2";
        EXPECT_TRUE (qev::test::pixelNearAround (frame, 120, 25, palette::cube, 12)) << "z = +2.5";
        EXPECT_TRUE (qev::test::pixelNearAround (frame, 400, 475, palette::grid, 6)) << "z = -2";
        EXPECT_TRUE (qev::test::pixelNearAround (frame, 400, 375, palette::gridDim, 6)) << "z = -1";
    }

    TEST_F (SceneView, TheLoudspeakerStandsWhereTheMirroredTopViewPutsItAndFollowsTheDistanceScale)
    {
        // Parameter x = +1 is the listener's right: scene x = -1, which the top
        // view shows to the right of the head.
        const juce::Rectangle<int> upperBand { 0, 60, 550, 130 };
        struct Case
        {
            float x;
            juce::Point<int> expected;
        };
        for (const Case c : { Case { 1.0f, topViewPixel (-1.0f, 1.5f) }, Case { -1.0f, topViewPixel (1.0f, 1.5f) } })
        {
            const auto frame = topView (c.x, 0.0f, 1.5f);
            qev::test::saveScreenshot (frame, juce::String ("top-view-source-x-") + (c.x > 0 ? "plus" : "minus") + "1");
            const auto speaker = qev::test::centroidOfBrightPixels (frame, upperBand, 60);
            ASSERT_GT (speaker.pixels, 10) << "x " << c.x;
            EXPECT_LT (speaker.centre.getDistanceFrom (c.expected.toFloat()), 12.0f)
                    << "x " << c.x << ": at " << speaker.centre.toString() << ", expected " << c.expected.toString();
        }

        // Half the position at twice the scale is the same scene.
        const auto scaledOnce = topView (1.0f, 0.0f, 1.5f, 1.0f);
        const auto scaledTwice = topView (0.5f, 0.0f, 0.75f, 2.0f);
        int differing = 0;
        for (int py = 0; py < 550; ++py)
            for (int px = 0; px < 550; ++px)
                if (qev::test::channelDistance (scaledOnce.getPixelAt (px, py), scaledTwice.getPixelAt (px, py)) > 2)
                    ++differing;
        EXPECT_EQ (differing, 0);
    }

} // namespace

//==============================================================================
class SceneViewHead : public SceneView
{
protected:
    // The default perspective view from behind the head; the source behind
    // the camera lights the head's back, which the camera sees.
    juce::Image perspectiveView()
    {
        window->setRoom (4.0f, 5.0f, 3.0f);
        window->setSource (0.0f, 0.0f, -1.5f);
        scene().setCurrentCamera (SceneEditor::Perspective);
        return window->nextFrame();
    }

    const juce::Rectangle<int> headArea { 175, 250, 200, 225 };

    struct Change
    {
        int drawn = 0;     // pixels of the first frame that are not background
        int differing = 0; // pixels more than 2 apart in some channel
        int brighter = 0, darker = 0;
        double meanIncrease = 0.0; // of the mean of red, green and blue over the drawn pixels
    };

    static Change compare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
    {
        Change change;
        double increase = 0.0;
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px)
            {
                const auto a = before.getPixelAt (px, py), b = after.getPixelAt (px, py);
                if (qev::test::channelDistance (a, b) > 2)
                    ++change.differing;
                if (qev::test::channelDistance (a, palette::background) <= 6)
                    continue;
                ++change.drawn;
                const double delta
                        = (b.getRed() + b.getGreen() + b.getBlue() - a.getRed() - a.getGreen() - a.getBlue()) / 3.0;
                increase += delta;
                change.brighter += delta > 2.0 ? 1 : 0;
                change.darker += delta < -2.0 ? 1 : 0;
            }
        change.meanIncrease = change.drawn > 0 ? increase / change.drawn : 0.0;
        return change;
    }
};

TEST_F (SceneViewHead, TheHeadBrightensWithTheOutputLevel)
{
    // The frames move the light's envelope towards the level (falling to 0
    // within half a second, rising to 1 within a tenth); the pictures are
    // taken once it is there.
    const auto envelopeReaches = [this] (float target) {
        return qev::test::runMessageLoopUntil ([this, target] { return window->lastLevelEnvelope() == target; }, 30000);
    };
    window->levelLeft = -100.0f;
    window->levelRight = -100.0f;
    perspectiveView();
    ASSERT_TRUE (envelopeReaches (0.0f));
    const auto quiet = perspectiveView();

    window->levelLeft = -30.0f;
    window->levelRight = 0.0f;
    ASSERT_TRUE (envelopeReaches (1.0f));
    const auto loud = perspectiveView();
    qev::test::saveScreenshot (quiet, "head-quiet");
    qev::test::saveScreenshot (loud, "head-loud");

    // The light at the source (behind the camera) is 1.35 times as strong:
    // the head's pixels brighten where they are not already at full
    // brightness, and none darkens.
    const auto change = compare (quiet, loud, headArea);
    ASSERT_GT (change.drawn, 2000) << "the head fills the middle of the view";
    EXPECT_GT (change.brighter, change.drawn / 3);
    EXPECT_EQ (change.darker, 0);
    EXPECT_GT (change.meanIncrease, 5.0);
}

TEST_F (SceneViewHead, APressOnTheWindowAt30By8SwitchesTheHeadModelAndAt29By8DoesNot)
{
    const auto fine = perspectiveView();
    ASSERT_FALSE (probe().useCoarseHead());
    ASSERT_EQ (compare (fine, perspectiveView(), headArea).differing, 0) << "frames repeat exactly";

    // Just outside the switch: nothing.
    window->click ({ 29, 8 });
    EXPECT_FALSE (probe().useCoarseHead());
    EXPECT_EQ (compare (fine, perspectiveView(), headArea).differing, 0);

    // Its corners switch, once per press: the coarse model's facets shade
    // the head differently.
    window->click ({ 30, 8 });
    EXPECT_TRUE (probe().useCoarseHead());
    const auto coarse = perspectiveView();
    qev::test::saveScreenshot (fine, "head-fine");
    qev::test::saveScreenshot (coarse, "head-coarse");
    EXPECT_GT (compare (fine, coarse, headArea).differing, 200);

    window->click ({ 93, 34 });
    EXPECT_FALSE (probe().useCoarseHead());
    EXPECT_EQ (compare (fine, perspectiveView(), headArea).differing, 0);
    window->click ({ 94, 34 });
    EXPECT_FALSE (probe().useCoarseHead());
}

//==============================================================================
struct Recreation
{
    const char* name;
    std::function<void (SceneTestWindow&)> close, open;
};

TEST_F (SceneView, AContextMadeAnewRebuildsEverythingAndResetsTheCameras)
{
    const Recreation ways[] = {
        { "hidden and shown", [] (SceneTestWindow& w) { w.scene->setVisible (false); },
          [] (SceneTestWindow& w) { w.scene->setVisible (true); } },
        { "detached and attached", [] (SceneTestWindow& w) { SceneProbe (*w.scene).openGLContext().detach(); },
          [] (SceneTestWindow& w) { SceneProbe (*w.scene).openGLContext().attachTo (*w.scene); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        expectTopViewFills (topView (1.5f, 0.0f, 1.5f));

        // Move every camera away from its reset place.
        for (auto which : { SceneEditor::Perspective, SceneEditor::Side, SceneEditor::Front, SceneEditor::Top })
        {
            scene().setCurrentCamera (which);
            scene().zoomIn();
        }

        way.close (*window);
        // Closed: every GL object went with its context.
        EXPECT_EQ (probe().shaderPrograms().size(), 0);
        EXPECT_EQ (scene().gizmo, nullptr);
        EXPECT_EQ (probe().activeGizmo(), nullptr);
        EXPECT_EQ (probe().cubeShape(), nullptr);
        EXPECT_EQ (probe().fineHeadShape(), nullptr);
        EXPECT_EQ (probe().motionShape(), nullptr);
        EXPECT_EQ (probe().speaker().rings[4], nullptr);
        EXPECT_EQ (probe().billboardTexture().getTextureID(), 0u);

        way.open (*window);
        const int before = window->framesEnded();
        const auto frame = topView (1.5f, 0.0f, 1.5f);
        ASSERT_GT (window->framesEnded(), before);
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_EQ (probe().shaderPrograms().size(), 5);
            EXPECT_NE (scene().gizmo, nullptr);
            for (auto which : { SceneEditor::Perspective, SceneEditor::Side, SceneEditor::Front, SceneEditor::Top })
                expectCameraAtReset (scene(), which, 4.0f, 5.0f, 3.0f);
        }
        qev::test::saveScreenshot (
                frame, juce::String ("top-view-after-context-") + (way.name[0] == 'h' ? "shown" : "attached"));
        expectTopViewFills (frame);
        EXPECT_GT (qev::test::centroidOfBrightPixels (frame, { 0, 60, 550, 130 }, 60).pixels, 10) << "the loudspeaker";
    }
}

TEST_F (SceneView, FramesReadTheCopyOfTheControlsNotTheControls)
{
    // Frames run on their own thread; they see the window's controls only
    // through the copy the message thread makes.
    const auto left = topView (-1.0f, 0.0f, 1.5f);
    const juce::Rectangle<int> upperBand { 0, 60, 550, 130 };
    const auto before = qev::test::centroidOfBrightPixels (left, upperBand, 60);
    ASSERT_GT (before.pixels, 10);

    window->setSource (1.0f, 0.0f, 1.5f);
    const auto stale = window->nextFrame (false, false);
    const auto still = qev::test::centroidOfBrightPixels (stale, upperBand, 60);
    EXPECT_LT (still.centre.getDistanceFrom (before.centre), 2.0f) << "not copied yet";

    const auto copied = qev::test::centroidOfBrightPixels (window->nextFrame(), upperBand, 60);
    EXPECT_GT (copied.centre.getDistanceFrom (before.centre), 150.0f) << "copied";
}

TEST_F (SceneView, AFrameWithoutASizeOnlyClears)
{
    for (auto size : { juce::Point<int> (0, 550), juce::Point<int> (550, 0), juce::Point<int> (-3, -3) })
    {
        const auto frame = window->afterNextFrame ([this, size] (juce::OpenGLContext&)
                                                   { probe().drawFrame (size.x, size.y, 1.0); });
        ASSERT_TRUE (frame.isValid());
        EXPECT_TRUE (qev::test::pixelNear (frame, 275, 275, palette::background, 2)) << size.toString();
        EXPECT_EQ (qev::test::brightnessOfDrawnPixels (frame, wholeScene).pixels, 0) << size.toString();
    }
    // Frames carry on as before.
    expectTopViewFills (topView (1.5f, 0.0f, 1.5f));
}

TEST_F (SceneView, ASourceAtTheListenerOrAtScaleZeroDrawsNoLoudspeaker)
{
    // Neither has a direction to face; the rest of the frame is drawn.
    for (auto scale : { 1.0f, 0.0f })
    {
        const auto frame = topView (scale > 0.0f ? 0.0f : 1.0f, 0.0f, scale > 0.0f ? 0.0f : 1.5f, scale);
        qev::test::saveScreenshot (frame, "top-view-no-direction-scale-" + juce::String (scale));
        expectTopViewFills (frame);
        EXPECT_EQ (qev::test::centroidOfBrightPixels (frame, { 0, 0, 550, 200 }, 60).pixels, 0) << "scale " << scale;
    }
}

//==============================================================================
TEST_F (SceneView, WallMarkersShowInThePerspectiveViewWhileAPositionSliderIsPressed)
{
    auto markerPixels = [] (const juce::Image& frame)
    {
        int count = 0;
        for (int py = 0; py < frame.getHeight(); ++py)
            for (int px = 0; px < frame.getWidth(); ++px)
            {
                const auto c = frame.getPixelAt (px, py);
                if (qev::test::channelDistance (c, palette::xArrow) <= 12
                    || qev::test::channelDistance (c, palette::yArrow) <= 12)
                    ++count;
            }
        return count;
    };
    window->setSource (0.5f, 0.25f, 2.0f);
    const juce::Point<int> onTheXSlider { 275, 20 };

    for (auto view : { SceneEditor::Perspective, SceneEditor::Top })
    {
        SCOPED_TRACE (view == SceneEditor::Perspective ? "perspective" : "top");
        scene().setCurrentCamera (view);
        EXPECT_EQ (markerPixels (window->nextFrame()), 0);

        window->press (onTheXSlider, true);
        qev::test::deliverPostedMessages();
        EXPECT_TRUE (probe().sourceControlActive());
        const auto pressed = window->nextFrame();
        if (view == SceneEditor::Perspective)
        {
            qev::test::saveScreenshot (pressed, "perspective-wall-markers");
            EXPECT_GT (markerPixels (pressed), 40) << "the floor's and the ceiling's (the walls' lie outside the view)";
        }
        else
        {
            EXPECT_EQ (markerPixels (pressed), 0) << "never in the orthographic views";
        }

        window->press (onTheXSlider, false);
        qev::test::deliverPostedMessages();
        EXPECT_FALSE (probe().sourceControlActive());
        EXPECT_EQ (markerPixels (window->nextFrame()), 0);
    }
}

//==============================================================================
class SceneViewMotionPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<VstpluginAudioProcessor>();
        auto& motion = *processor->motion;
        motion.fillPresetMap();
        motion.presetIndex = 1; // the circle: radius (min (W, L) / 2 - 1) scale + 1 = 1.5 m
        motion.roomWidth = 4.0f;
        motion.roomLength = 5.0f;
        motion.scale = 0.5f;

        window = std::make_unique<SceneTestWindow> (550, 550,
                                                    [this] (SceneBindings& b)
                                                    {
                                                        b.motion = processor->motion.get();
                                                        b.findMotionPathScene = [this]() -> qev::MotionShapeRenderer*
                                                        { return shownScene; };
                                                    });
        shownScene = window->scene.get();
        ASSERT_TRUE (window->waitForContext());
        window->scene->setCurrentCamera (SceneEditor::Top);
    }

    void TearDown() override
    {
        window.reset();
        processor.reset();
    }

    /** The circle's top, left and bottom points in the top view (the label's
        arrow lies along its right half). */
    int circlePointsDrawn (const juce::Image& frame)
    {
        int drawn = 0;
        for (auto p : { topViewPixel (0.0f, 1.5f), topViewPixel (1.5f, 0.0f), topViewPixel (0.0f, -1.5f) })
            drawn += qev::test::pixelNearAround (frame, p.x, p.y, palette::motion::line, 10) ? 1 : 0;
        return drawn;
    }

    std::unique_ptr<VstpluginAudioProcessor> processor;
    std::unique_ptr<SceneTestWindow> window;
    std::atomic<qev::MotionShapeRenderer*> shownScene { nullptr };
};

TEST_F (SceneViewMotionPath, DrawnOnlyOnTheMotionTabWithAPathChosenAndEveryLinkInPlace)
{
    const SceneBindings::MotionPanelState motionTab { true, true, false, 1 };
    struct Case
    {
        const char* name;
        SceneBindings::MotionPanelState panel;
        int presetIndex;
        bool sceneFound;
        int expectedPoints;
    };
    const Case cases[] = {
        { "motion tab, circle chosen", motionTab, 1, true, 3 },
        { "a position tab", { true, true, true, 1 }, 1, true, 0 },
        { "no motion panel", { false, true, false, 1 }, 1, true, 0 },
        { "panel not linked yet", { true, false, false, 1 }, 1, true, 0 },
        { "nothing chosen in the menu", { true, true, false, 0 }, 1, true, 0 },
        { "no path selected", motionTab, 0, true, 0 },
        { "an index without a path", motionTab, 17, true, 0 },
        { "no window shown", motionTab, 1, false, 0 },
        { "motion tab again", motionTab, 1, true, 3 },
    };
    for (const auto& c : cases)
    {
        window->motionPanel = c.panel;
        processor->motion->presetIndex = c.presetIndex;
        shownScene = c.sceneFound ? window->scene.get() : nullptr;
        const auto frame = window->nextFrame();
        if (c.expectedPoints > 0)
            qev::test::saveScreenshot (frame, "top-view-motion-circle");
        EXPECT_EQ (circlePointsDrawn (frame), c.expectedPoints) << c.name;
        // The rest of the frame is drawn either way.
        expectTopViewFills (frame);
    }
}

//==============================================================================
TEST_F (SceneView, FramesComeAtMostAbout30ASecondEachSetUpUnderTheSceneLock)
{
    // Ten frames drawn continuously, each at least 33 ms after the one
    // before: a busy machine only spaces them further apart.
    window->nextFrame();
    const int before = window->framesEnded();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (window->waitForFrames (10)) << "drawn continuously";
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    const int frames = window->framesEnded() - before;
    EXPECT_LE (frames, (int) (elapsed / 33.0) + 1) << frames << " frames in " << elapsed << " ms";

    // A frame sets itself up under the lock: while the message thread holds
    // it (as a drag step does), the render thread comes to wait on it, and
    // no frame starts; only one already drawing may end.
    {
        const juce::ScopedLock hold (probe().sceneLock());
        const int held = window->framesEnded();
        static_assert (sizeof (juce::CriticalSection) == sizeof (pthread_mutex_t)); // its futex word first
        const void* lockWord = &probe().sceneLock();
        const bool waiting
                = qev::test::waitUntil ([&] { return qev::test::sleepsOn (window->renderThread(), lockWord); });
        EXPECT_TRUE (waiting) << "the render thread waits for the scene lock";
        EXPECT_LE (window->framesEnded(), held + 1);
    }
    EXPECT_TRUE (window->nextFrame().isValid());
}
