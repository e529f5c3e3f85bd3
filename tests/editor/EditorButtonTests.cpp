// The window's buttons: the tabs of both slots, the motion tab's effects,
// the view buttons and the scene's cameras, zoom and reset, and the logo.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/scene/SceneProbe.h"

#include <map>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;

    class EditorButtons : public qev::test::EditorFixture
    {
    protected:
        void SetUp() override
        {
            open();
            waitForScene();
        }

        /** Until the processor's writes and the window's reactions have run. */
        bool settleAll() { return qev::test::settleAll (*processor, editor.get()); }
    };

    /** A tab, the parameter it is bound to, and which panel each slot shows
        after a click on it (from the default window: cartesian and size). */
    struct TabCase
    {
        const char* tab;
        juce::ImageButton& (EditorProbe::*button)();
        const char* parameterId;
        const char* upperShown;
        const char* lowerShown;
    };

    const TabCase tabCases[] = {
        { "spherical", &EditorProbe::sphericalTab, "spherical", "spherical", "size" },
        { "cartesian", &EditorProbe::cartesianTab, "cartesian", "cartesian", "size" },
        { "motion", &EditorProbe::motionTab, "motion", "motion", "size" },
        { "size", &EditorProbe::sizeTab, "sizeButton", "cartesian", "size" },
        { "hrtf", &EditorProbe::hrtfTab, "hrtfButton", "cartesian", "hrtf" },
        { "room", &EditorProbe::roomTab, "roomButton", "cartesian", "gain" },
        { "filter", &EditorProbe::filterTab, "filterButton", "cartesian", "filter" },
    };

    std::map<juce::String, juce::Component*> slotPanels (Editor& e)
    {
        return { { "spherical", EditorProbe (e).sphericalPanel().get() },
                 { "cartesian", EditorProbe (e).cartesianPanel().get() },
                 // clang-format off
                 { "motion", EditorProbe (e).motionPanel().get() },       { "size", EditorProbe (e).sizePanel().get() },
                 { "hrtf", EditorProbe (e).hrtfPanel().get() },           { "gain", EditorProbe (e).gainPanel().get() },
                 { "filter", EditorProbe (e).filterPanel().get() } };
        // clang-format on
    }

    TEST_F (EditorButtons, EachTabShowsItsPanelAndHidesTheOthersOfItsSlot)
    {
        for (const auto& c : tabCases)
        {
            SCOPED_TRACE (c.tab);
            close();
            setParameter ("spherical", 0.0f);
            setParameter ("cartesian", 1.0f);
            setParameter ("motion", 0.0f);
            setParameter ("sizeButton", 1.0f);
            for (auto* id : { "hrtfButton", "roomButton", "filterButton" })
                setParameter (id, 0.0f);
            auto& e = open();

            // A click on a tab that is already on shows its panel again.
            for (int clicks = 0; clicks < 2; ++clicks)
            {
                click ((EditorProbe (e).*c.button)());
                EXPECT_TRUE ((EditorProbe (e).*c.button)().getToggleState());
                EXPECT_EQ (parameter (c.parameterId), 1.0f);
                for (const auto& [name, panel] : slotPanels (e))
                    EXPECT_EQ (panel->isVisible(), name == c.upperShown || name == c.lowerShown) << name;
                EXPECT_EQ (EditorProbe (e).roomPresetSelector().isVisible(), juce::String (c.lowerShown) == "size");
            }
        }
    }

    TEST_F (EditorButtons, ASavedTabIsShownWhenTheWindowOpens)
    {
        close();
        setParameter ("spherical", 1.0f);
        setParameter ("cartesian", 0.0f);
        setParameter ("filterButton", 1.0f);
        setParameter ("sizeButton", 0.0f);
        auto& e = open();
        EXPECT_TRUE (EditorProbe (e).sphericalPanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).cartesianPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).filterPanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).sizePanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).roomPresetSelector().isVisible());
    }

    /** The motion tab's effects, whether or not the top view was already
        chosen before it: the processor's rule chooses the top view, standard
        quality and scale 1 (written at its next polls), the window shows them
        and chooses the top camera. A click on the tab while it is on chooses
        them anew. */
    TEST_F (EditorButtons, TheMotionTabChoosesTheTopViewStandardQualityAndScaleOne)
    {
        for (bool topAlreadyOn : { false, true })
        {
            SCOPED_TRACE (topAlreadyOn ? "top view already on" : "perspective view before");
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            setParameter ("distScaler", 2.0f);
            setParameter (topAlreadyOn ? "top" : "threeD", 1.0f);
            setParameter ("highQuality", 1.0f);
            auto& e = open();
            ASSERT_TRUE (settleAll());
            auto& scene = *EditorProbe (e).sceneEditor();
            ASSERT_EQ (EditorProbe (e).topViewButton().getToggleState(), topAlreadyOn);
            ASSERT_TRUE (EditorProbe (e).hrtfPanel()->highQualityButton.getToggleState());
            // The scene's own selector may have moved the camera elsewhere.
            scene.setCurrentCamera (SceneEditor::Front);
            scene.gizmo = std::make_unique<TranslateGizmo>();
            ASSERT_EQ (EditorProbe (e).distanceScalerDial()->getValue(), 2.0);

            click (EditorProbe (e).motionTab());
            // The window's own part, at once.
            EXPECT_TRUE (EditorProbe (e).motionPanel()->isVisible());
            EXPECT_FALSE (EditorProbe (e).sphericalPanel()->isVisible());
            EXPECT_FALSE (EditorProbe (e).cartesianPanel()->isVisible());
            EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Top]);
            EXPECT_EQ (scene.gizmo->camera, scene.currentCamera);
            EXPECT_FALSE (EditorProbe (e).hrtfPanel()->highQualityButton.isEnabled());
            for (auto* view : { &EditorProbe (e).threeDViewButton(), &EditorProbe (e).sideViewButton(),
                                &EditorProbe (e).frontViewButton() })
                EXPECT_FALSE (view->isEnabled());
            EXPECT_TRUE (EditorProbe (e).topViewButton().isEnabled());
            EXPECT_FALSE (EditorProbe (e).motionPanel()->manualPositionMode);

            // The processor's part, shown by the window.
            ASSERT_TRUE (settleAll());
            for (const auto& [id, value] : std::map<std::string, float> { { "motion", 1.0f },
                                                                          { "cartesian", 0.0f },
                                                                          { "top", 1.0f },
                                                                          { "threeD", 0.0f },
                                                                          { "standardQuality", 1.0f },
                                                                          { "highQuality", 0.0f },
                                                                          { "distScaler", 1.0f } })
                EXPECT_EQ (parameter (id.c_str()), value) << id;
            EXPECT_TRUE (EditorProbe (e).topViewButton().getToggleState());
            EXPECT_FALSE (EditorProbe (e).threeDViewButton().getToggleState());
            EXPECT_TRUE (EditorProbe (e).hrtfPanel()->standardQualityButton.getToggleState());
            EXPECT_FALSE (EditorProbe (e).hrtfPanel()->highQualityButton.getToggleState());
            EXPECT_EQ (EditorProbe (e).distanceScalerDial()->getValue(), 1.0);
            EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Top]);

            // A click on the tab while it is on chooses them anew.
            setParameter ("highQuality", 1.0f);
            ASSERT_TRUE (settleAll());
            click (EditorProbe (e).motionTab());
            ASSERT_TRUE (settleAll());
            EXPECT_EQ (parameter ("standardQuality"), 1.0f);
            EXPECT_EQ (parameter ("highQuality"), 0.0f);

            // Leaving through the spherical tab keeps the view, the quality
            // and the scale, and makes the buttons usable again.
            click (EditorProbe (e).sphericalTab());
            ASSERT_TRUE (settleAll());
            EXPECT_TRUE (EditorProbe (e).sphericalPanel()->isVisible());
            EXPECT_FALSE (EditorProbe (e).motionPanel()->isVisible());
            EXPECT_EQ (parameter ("motion"), 0.0f);
            EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Top]);
            EXPECT_TRUE (EditorProbe (e).hrtfPanel()->standardQualityButton.getToggleState());
            EXPECT_TRUE (EditorProbe (e).hrtfPanel()->highQualityButton.isEnabled());
            for (auto* view : { &EditorProbe (e).threeDViewButton(), &EditorProbe (e).sideViewButton(),
                                &EditorProbe (e).frontViewButton() })
                EXPECT_TRUE (view->isEnabled());
            EXPECT_TRUE (EditorProbe (e).motionPanel()->manualPositionMode);
            EXPECT_EQ (EditorProbe (e).distanceScalerDial()->getValue(), 1.0);
        }
    }

    struct ViewCase
    {
        const char* name;
        juce::ImageButton& (EditorProbe::*button)();
        const char* parameterId;
        SceneEditor::CameraPositions camera;
    };

    const ViewCase viewCases[] = {
        { "side", &EditorProbe::sideViewButton, "side", SceneEditor::Side },
        { "front", &EditorProbe::frontViewButton, "frontButton", SceneEditor::Front },
        { "top", &EditorProbe::topViewButton, "top", SceneEditor::Top },
        { "perspective", &EditorProbe::threeDViewButton, "threeD", SceneEditor::Perspective },
    };

    TEST_F (EditorButtons, EachViewButtonChoosesItsCameraForTheSceneAndTheHandle)
    {
        auto& e = *editor;
        auto& scene = *EditorProbe (e).sceneEditor();
        scene.gizmo = std::make_unique<TranslateGizmo>();
        for (const auto& c : viewCases)
        {
            SCOPED_TRACE (c.name);
            click ((EditorProbe (e).*c.button)());
            ASSERT_TRUE (settleAll());
            EXPECT_EQ (scene.currentCamera, scene.cameras[c.camera]);
            EXPECT_EQ (scene.gizmo->camera, scene.cameras[c.camera]);
            for (const auto& other : viewCases)
                EXPECT_EQ (parameter (other.parameterId), other.camera == c.camera ? 1.0f : 0.0f) << other.name;
            EXPECT_EQ (SceneProbe (scene).viewSelector().getSelectedId(), 1)
                    << "the scene's own selector is left alone";
        }
    }

    TEST_F (EditorButtons, AButtonTurnedOffByItsRadioGroupChangesNothing)
    {
        auto& e = *editor;
        auto& scene = *EditorProbe (e).sceneEditor();

        // The framework notifies the button it turns off before the one it
        // turns on; here that notification arrives on its own.
        scene.currentCamera = scene.cameras[SceneEditor::Front];
        ASSERT_FALSE (EditorProbe (e).sideViewButton().getToggleState());
        e.buttonClicked (&EditorProbe (e).sideViewButton());
        EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Front]);

        ASSERT_FALSE (EditorProbe (e).sphericalTab().getToggleState());
        e.buttonClicked (&EditorProbe (e).sphericalTab());
        EXPECT_FALSE (EditorProbe (e).sphericalPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).cartesianPanel()->isVisible());

        ASSERT_FALSE (EditorProbe (e).motionTab().getToggleState());
        e.buttonClicked (&EditorProbe (e).motionTab());
        EXPECT_FALSE (EditorProbe (e).motionPanel()->isVisible());
        EXPECT_EQ (scene.currentCamera, scene.cameras[SceneEditor::Front]);

        ASSERT_FALSE (EditorProbe (e).hrtfTab().getToggleState());
        e.buttonClicked (&EditorProbe (e).hrtfTab());
        EXPECT_FALSE (EditorProbe (e).hrtfPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).sizePanel()->isVisible());
    }

    TEST_F (EditorButtons, ZoomActsOnTheCurrentCameraAndResetOnTheOneInUse)
    {
        auto& e = *editor;
        auto& scene = *EditorProbe (e).sceneEditor();
        auto* perspective = scene.cameras[SceneEditor::Perspective];
        auto* side = scene.cameras[SceneEditor::Side];
        const auto perspectiveStart = perspective->position, sideStart = side->position;

        // Two steps in and one out: one step of 2 units along the view.
        click (EditorProbe (e).zoomInButton());
        click (EditorProbe (e).zoomInButton());
        click (EditorProbe (e).zoomOutButton());
        const auto moved = perspective->position - perspectiveStart;
        EXPECT_NEAR (moved.length(), 2.0f, 1.0e-4f);
        EXPECT_NEAR (moved.dot (perspective->getForward()), 2.0f, 1.0e-4f);
        EXPECT_FALSE (EditorProbe (e).zoomInButton().getToggleState()) << "zoom and reset are plain buttons";

        // The side view steps out to the next of its levels and is reset
        // alone; the perspective camera keeps its step.
        click (EditorProbe (e).sideViewButton());
        click (EditorProbe (e).zoomOutButton());
        EXPECT_GT (side->position.x, sideStart.x);
        click (EditorProbe (e).resetViewButton());
        EXPECT_FLOAT_EQ (side->position.x, sideStart.x);
        EXPECT_NEAR ((perspective->position - perspectiveStart).length(), 2.0f, 1.0e-4f);

        // A current camera that is none of the four: reset does nothing.
        Camera stray;
        stray.position = { 1.0f, 2.0f, 3.0f };
        scene.currentCamera = &stray;
        click (EditorProbe (e).resetViewButton());
        EXPECT_EQ (stray.position.x, 1.0f);
        EXPECT_EQ (stray.position.z, 3.0f);
        EXPECT_NEAR ((perspective->position - perspectiveStart).length(), 2.0f, 1.0e-4f);
        scene.currentCamera = side;
    }

    TEST_F (EditorButtons, TheLogoOpensTheMakersHomePageThroughTheLauncher)
    {
        const auto before = qev::test::launchedUrls().size();
        click (EditorProbe (*editor).toolbar()->logoButton);
        const auto urls = qev::test::launchedUrls();
        ASSERT_EQ (urls.size(), before + 1);
        EXPECT_EQ (urls[before], toolbarComponent::homePage);
    }
}
