// The window as it opens: its size, panels, tabs and view in both size
// modes, the scene's place, every child's bounds, and the switch between the
// two sizes there and back.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "editor/PanelControls.h"
#include "shared/Palette.h"
#include "tests/processor/ProcessorAudioSupport.h"

#include <functional>
#include <map>

namespace
{
    using qev::layout::Box;
    using qev::layout::SizeMode;
    using qev::layout::WindowLayout;
    using Editor = VstpluginAudioProcessorEditor;

    // Turns a layout box into the pixel rectangle that panel::bounds gives, so expected places
    // compare directly with getBounds.
    juce::Rectangle<int> rect (const Box& box) { return qev::panel::bounds (box); }

    /** A child of the window and where the layout puts it. */
    struct ChildPlace
    {
        const char* name;
        // Returns the child as a plain Component so that every entry, whatever the child's type,
        // fits one std::function signature.
        std::function<juce::Component*(Editor&)> child;
        // A pointer to a WindowLayout member, so one table serves both size modes: layout.*place
        // picks the box from that mode's layout.
        Box WindowLayout::*place;
    };

    const std::vector<ChildPlace>& windowChildren()
    {
        // Built once on first call. The spherical, cartesian and motion panels share the
        // upperPanel box, and the size, hrtf, gain and filter panels share the lowerPanel box, so
        // each group must sit at exactly the same bounds.
        static const std::vector<ChildPlace> children {
            { "toolbar", [] (Editor& e) { return (juce::Component*) EditorProbe (e).toolbar().get(); },
              &WindowLayout::toolbar },
            { "masterPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).masterPanel().get(); },
              &WindowLayout::masterPanel },
            { "sphericalPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).sphericalPanel().get(); },
              &WindowLayout::upperPanel },
            { "cartesianPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).cartesianPanel().get(); },
              &WindowLayout::upperPanel },
            { "motionPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).motionPanel().get(); },
              &WindowLayout::upperPanel },
            { "sphericalTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).sphericalTab(); },
              &WindowLayout::sphericalTab },
            { "cartesianTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).cartesianTab(); },
              &WindowLayout::cartesianTab },
            { "motionTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).motionTab(); },
              &WindowLayout::motionTab },
            { "sizePanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).sizePanel().get(); },
              &WindowLayout::lowerPanel },
            { "hrtfPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).hrtfPanel().get(); },
              &WindowLayout::lowerPanel },
            { "gainPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).gainPanel().get(); },
              &WindowLayout::lowerPanel },
            { "filterPanel", [] (Editor& e) { return (juce::Component*) EditorProbe (e).filterPanel().get(); },
              &WindowLayout::lowerPanel },
            { "roomPresetSelector", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).roomPresetSelector(); },
              &WindowLayout::roomPresetSelector },
            { "hrtfTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).hrtfTab(); },
              &WindowLayout::hrtfTab },
            { "sizeTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).sizeTab(); },
              &WindowLayout::sizeTab },
            { "roomTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).roomTab(); },
              &WindowLayout::roomTab },
            { "filterTab", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).filterTab(); },
              &WindowLayout::filterTab },
            { "sceneEditor", [] (Editor& e) { return (juce::Component*) EditorProbe (e).sceneEditor().get(); },
              &WindowLayout::scene },
            { "threeDViewButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).threeDViewButton(); },
              &WindowLayout::threeDViewButton },
            { "sideViewButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).sideViewButton(); },
              &WindowLayout::sideViewButton },
            { "frontViewButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).frontViewButton(); },
              &WindowLayout::frontViewButton },
            { "topViewButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).topViewButton(); },
              &WindowLayout::topViewButton },
            { "zoomInButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).zoomInButton(); },
              &WindowLayout::zoomInButton },
            { "resetViewButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).resetViewButton(); },
              &WindowLayout::resetViewButton },
            { "zoomOutButton", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).zoomOutButton(); },
              &WindowLayout::zoomOutButton },
            { "versionLabel", [] (Editor& e) { return (juce::Component*) &EditorProbe (e).versionLabel(); },
              &WindowLayout::versionLabel },
            { "distanceScalerDial",
              [] (Editor& e) { return (juce::Component*) EditorProbe (e).distanceScalerDial().get(); },
              &WindowLayout::distanceScalerDial },
        };
        return children;
    }

    /** Every component below the window with its bounds, and every image
        button's three pictures, keyed by a path of component indices. */
    struct WindowRecord
    {
        // Keys join index and name at each level, such as "/3:toolbar/0:", so unnamed siblings
        // still get distinct keys.
        std::map<juce::String, juce::Rectangle<int>> bounds;
        // The normal, over and down images, in that order.
        std::map<juce::String, std::array<juce::Image, 3>> pictures;
    };

    // Depth-first over every descendant; the component passed in is not recorded itself, only what
    // lies below it.
    void record (juce::Component& component, const juce::String& path, WindowRecord& into)
    {
        for (int i = 0; i < component.getNumChildComponents(); ++i)
        {
            auto* child = component.getChildComponent (i);
            const auto childPath = path + "/" + juce::String (i) + ":" + child->getName();
            into.bounds[childPath] = child->getBounds();
            // Only image buttons get pictures recorded; other components contribute only their
            // bounds.
            if (auto* button = dynamic_cast<juce::ImageButton*> (child))
                into.pictures[childPath] = { button->getNormalImage(), button->getOverImage(), button->getDownImage() };
            record (*child, childPath, into);
        }
    }

    // Adds helpers for opening in a chosen size mode and for checking everything that mode
    // decides.
    class EditorWindow : public qev::test::EditorFixture
    {
    protected:
        void openInMode (SizeMode mode)
        {
            // The two parameters are set before open, so the window is built in the mode from the
            // start: high resolution with regularSize at 1 and HiResSize at 0, regular with the
            // reverse.
            const bool high = mode == SizeMode::highResolution;
            setParameter ("regularSize", high ? 1.0f : 0.0f);
            setParameter ("HiResSize", high ? 0.0f : 1.0f);
            open();
        }

        void expectMode (SizeMode mode)
        {
            // The expected sizes come from the layout for the mode rather than from literals, so
            // the check follows any change to the layout.
            const auto& l = qev::layout::window (mode);
            const bool high = mode == SizeMode::highResolution;
            EXPECT_EQ (editor->getWidth(), l.window.width);
            EXPECT_EQ (editor->getHeight(), l.window.height);
            EXPECT_EQ (EditorProbe (*editor).isHiRes(), high);
            // Each panel's and the toolbar's isHiRes flag must agree with the mode, as must the
            // window's own flag.
            for (bool panelFlag :
                 { EditorProbe (*editor).sphericalPanel()->isHiRes, EditorProbe (*editor).cartesianPanel()->isHiRes,
                   EditorProbe (*editor).motionPanel()->isHiRes, EditorProbe (*editor).hrtfPanel()->isHiRes,
                   EditorProbe (*editor).sizePanel()->isHiRes, EditorProbe (*editor).gainPanel()->isHiRes,
                   EditorProbe (*editor).filterPanel()->isHiRes, EditorProbe (*editor).masterPanel()->isHiRes,
                   EditorProbe (*editor).toolbar()->isHiRes })
                EXPECT_EQ (panelFlag, high);
            // The enlarge button is visible only in the regular size.
            EXPECT_EQ (EditorProbe (*editor).enlargeButton().isVisible(), ! high);
            EXPECT_EQ (EditorProbe (*editor).distanceScalerDial()->getTextBoxWidth(), l.distanceScalerTextBox.width);
            EXPECT_EQ (EditorProbe (*editor).distanceScalerDial()->getTextBoxHeight(), l.distanceScalerTextBox.height);
        }
    };

    // A window opened on default parameters: regular size, the default panels and tabs, the
    // perspective camera, and the scene added only after the delayed initialiser runs.
    TEST_F (EditorWindow, OpensWithTheDefaultsInTheRegularSize)
    {
        auto& e = open();
        expectMode (SizeMode::regular);
        EXPECT_TRUE (EditorProbe (e).isFullyConstructed());
        {
            // The instance registry is read under its own mutex; a count of 1 means this window is
            // registered exactly once.
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EXPECT_EQ (EditorProbe::instances().count (&e), 1u);
        }
        // The window's modified look and feel is the process-wide default while the window is
        // open.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &EditorProbe (e).modifiedLookAndFeel());

        // Upper slot: the cartesian panel; lower slot: the size panel under
        // the preset menu; the perspective view.
        EXPECT_FALSE (EditorProbe (e).sphericalPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).cartesianPanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).motionPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).sizePanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).roomPresetSelector().isVisible());
        EXPECT_FALSE (EditorProbe (e).hrtfPanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).gainPanel()->isVisible());
        EXPECT_FALSE (EditorProbe (e).filterPanel()->isVisible());
        EXPECT_TRUE (EditorProbe (e).cartesianTab().getToggleState());
        EXPECT_TRUE (EditorProbe (e).sizeTab().getToggleState());
        EXPECT_TRUE (EditorProbe (e).threeDViewButton().getToggleState());
        // The preset menu starts on item id 1, shown as "factory".
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), 1);
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getText(), "factory");
        // An ASSERT, so the cameras index below never reads past a shorter list.
        ASSERT_EQ (EditorProbe (e).sceneEditor()->cameras.size(), 4);
        EXPECT_EQ (EditorProbe (e).sceneEditor()->currentCamera,
                   EditorProbe (e).sceneEditor()->cameras[SceneEditor::Perspective]);
        EXPECT_TRUE (EditorProbe (e).motionPanel()->manualPositionMode);
        // The motion panel is wired to this window's scene and to the size panel's width and
        // length sliders.
        EXPECT_EQ (EditorProbe (e).motionPanel()->scene, EditorProbe (e).sceneEditor().get());
        EXPECT_EQ (EditorProbe (e).motionPanel()->widthSliderRef, EditorProbe (e).sizePanel()->widthSlider.get());
        EXPECT_EQ (EditorProbe (e).motionPanel()->lengthSliderRef, EditorProbe (e).sizePanel()->lengthSlider.get());

        // Before the first tick the scene is not in the window and its place
        // shows the scene's clear colour.
        const auto scene = qev::layout::regularWindow.scene;
        // The scene already has its bounds but no parent yet, so its area paints the background
        // colour; the tolerance of 0 demands that exact colour.
        EXPECT_EQ (EditorProbe (e).sceneEditor()->getParentComponent(), nullptr);
        EXPECT_EQ (EditorProbe (e).sceneEditor()->getBounds(), rect (scene));
        const auto before = snapshot();
        EXPECT_TRUE (qev::test::pixelNear (before, (int) scene.centreX(), (int) scene.centreY(),
                                           qev::colours::gl::background, 0));
        // Checked two pixels inside the corner as well as at the centre, so the whole scene area
        // is expected to show the background, not just its middle.
        EXPECT_TRUE (qev::test::pixelNear (before, scene.x + 2, scene.y + 2, qev::colours::gl::background, 0));

        // The delayed initialiser's 100 ms timer adds it.
        waitForScene();
        // Added last, so it is the final child and sits above the other children.
        EXPECT_EQ (e.getIndexOfChildComponent (EditorProbe (e).sceneEditor().get()), e.getNumChildComponents() - 1);
        EXPECT_TRUE (EditorProbe (e).sceneEditor()->isVisible());
        // A literal cross-check of the regular layout's scene box: 478 by 478 pixels at (410, 69).
        EXPECT_EQ (EditorProbe (e).sceneEditor()->getBounds(), juce::Rectangle<int> (410, 69, 478, 478));
        const auto after = snapshot();
        qev::test::saveScreenshot (after, "window-regular");
        EXPECT_TRUE (qev::test::pixelNear (after, (int) scene.centreX(), (int) scene.centreY(),
                                           qev::colours::gl::background, 0));
        // The toggles that are on show their pressed picture (brand blue in
        // the artwork), the others their normal picture.
        const auto& l = qev::layout::regularWindow;
        // Each pair is a button's box and whether it should look pressed: the dominant colour of
        // that area must lie within a channel distance of 8 of the brand blue exactly when the
        // button is on.
        for (auto [box, on] : { std::pair { l.cartesianTab, true },
                                { l.sizeTab, true },
                                { l.threeDViewButton, true },
                                { l.sphericalTab, false },
                                { l.hrtfTab, false },
                                { l.topViewButton, false } })
        {
            const auto fill = qev::test::dominantColour (after, rect (box));
            EXPECT_EQ (qev::test::channelDistance (fill, qev::colours::qevBlue) <= 8, on)
                    << box.x << "," << box.y << " shows 0x" << fill.toDisplayString (true);
        }
    }

    // High resolution asked for through the parameters before opening; opening must leave both
    // parameters as they were set.
    TEST_F (EditorWindow, ASavedRegularSizeSwitchOpensInHighResolution)
    {
        openInMode (SizeMode::highResolution);
        expectMode (SizeMode::highResolution);
        // Literal size of the high-resolution window, cross-checking the layout values that
        // expectMode reads.
        EXPECT_EQ (editor->getWidth(), 1727);
        EXPECT_EQ (editor->getHeight(), 936);
        EXPECT_EQ (parameter ("regularSize"), 1.0f);
        EXPECT_EQ (parameter ("HiResSize"), 0.0f);

        waitForScene();
        const auto scene = qev::layout::highResolutionWindow.scene;
        EXPECT_EQ (EditorProbe (*editor).sceneEditor()->getBounds(), rect (scene));
        const auto image = snapshot();
        qev::test::saveScreenshot (image, "window-high-resolution");
        EXPECT_TRUE (qev::test::pixelNear (image, (int) scene.centreX(), (int) scene.centreY(),
                                           qev::colours::gl::background, 0));
    }

    // Every child in the table, plus one control of each panel, must match its box in that mode's
    // layout.
    TEST_F (EditorWindow, EveryChildSitsAtItsPlaceInBothSizes)
    {
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            // Labels any failure with the mode it happened in.
            SCOPED_TRACE (qev::test::modeName (mode));
            openInMode (mode);
            waitForScene();
            const auto& l = qev::layout::window (mode);
            for (const auto& child : windowChildren())
            {
                auto* component = child.child (*editor);
                // An ASSERT, so a missing child stops the test before it is dereferenced.
                ASSERT_NE (component, nullptr) << child.name;
                EXPECT_EQ (component->getBounds(), rect (l.*child.place)) << child.name;
            }

            // Each size button has its place only in its own mode; the other
            // one is hidden (enlarge) or lies outside the window (shrink).
            if (mode == SizeMode::regular)
            {
                EXPECT_EQ (EditorProbe (*editor).enlargeButton().getBounds(), rect (l.enlargeButton));
                EXPECT_FALSE (editor->getLocalBounds().intersects (EditorProbe (*editor).shrinkButton().getBounds()));
            }
            else
            {
                EXPECT_EQ (EditorProbe (*editor).shrinkButton().getBounds(), rect (l.shrinkButton));
                EXPECT_FALSE (EditorProbe (*editor).enlargeButton().isVisible());
            }

            // The panels' own controls of that mode.
            const auto& position = qev::layout::positionPanel (mode);
            // One control per panel is checked against that panel's own layout for the mode:
            // dials[0] is the azimuth dial and dials[2] the z and height dials.
            EXPECT_EQ (EditorProbe (*editor).sphericalPanel()->azimuthSlider->getBounds(), rect (position.dials[0]));
            EXPECT_EQ (EditorProbe (*editor).cartesianPanel()->zSlider->getBounds(), rect (position.dials[2]));
            EXPECT_EQ (EditorProbe (*editor).sizePanel()->heightSlider->getBounds(),
                       rect (qev::layout::sizePanel (mode).dials[2]));
            EXPECT_EQ (EditorProbe (*editor).gainPanel()->floorDial->getBounds(),
                       rect (qev::layout::gainPanel (mode).floorDial));
            EXPECT_EQ (EditorProbe (*editor).filterPanel()->cutoffSlider->getBounds(),
                       rect (qev::layout::filterPanel (mode).cutoffSlider));
            EXPECT_EQ (EditorProbe (*editor).hrtfPanel()->standardQualityButton.getBounds(),
                       rect (qev::layout::hrtfPanel (mode).standardQualityButton));
            EXPECT_EQ (EditorProbe (*editor).motionPanel()->presetSelector.getBounds(),
                       rect (qev::layout::motionPanel (mode).presetSelector));
            EXPECT_EQ (EditorProbe (*editor).toolbar()->helpButton.getBounds(),
                       rect (qev::layout::toolbar (mode).helpButton));
            EXPECT_EQ (EditorProbe (*editor).sphericalPanel()->azimuthSlider->getTextBoxWidth(),
                       position.textBox.width);
            // Closed so that the next mode's open builds a fresh window rather than reusing this
            // one.
            close();
        }
    }

    // Switching to high resolution and back must leave every component's bounds and every image
    // button's pictures as they were first recorded.
    TEST_F (EditorWindow, ASizeRoundTripRestoresEveryRegularPlaceAndPicture)
    {
        auto& e = open();
        waitForScene();
        WindowRecord regular;
        record (e, {}, regular);
        // The recorded path of the shrink button among the window's direct children, found by its
        // index prefix "/<index>:". Only that entry is excluded below, because its place differs
        // between the modes.
        const auto shrinkPath = [&]
        {
            for (const auto& [path, bounds] : regular.bounds)
                if (path.startsWith ("/" + juce::String (e.getIndexOfChildComponent (&EditorProbe (e).shrinkButton()))
                                     + ":"))
                    return path;
            return juce::String();
        }();

        // The host's switch to high resolution turns the other size button
        // off (the processor's rule), and the user's click on it switches back.
        processor_test::setAsHost (*processor, "regularSize", 1.0f);
        // The host's value switches the window at once; settleAll then runs what was posted and
        // the processor's polls, and checking the mode again confirms nothing switched it back.
        expectMode (SizeMode::highResolution);
        ASSERT_TRUE (qev::test::settleAll (*processor, &e));
        EXPECT_EQ (parameter ("HiResSize"), 0.0f) << "the host's value turns the other size button off";
        expectMode (SizeMode::highResolution);
        qev::test::saveScreenshot (snapshot(), "round-trip-high-resolution");

        // The user's click on shrink goes through the message loop and switches straight back to
        // the regular size.
        click (EditorProbe (e).shrinkButton());
        expectMode (SizeMode::regular);
        ASSERT_TRUE (qev::test::settleAll (*processor, &e));
        expectMode (SizeMode::regular);
        EXPECT_EQ (parameter ("regularSize"), 0.0f);
        EXPECT_EQ (parameter ("HiResSize"), 1.0f);

        WindowRecord back;
        record (e, {}, back);
        // The round trip must neither add nor remove components.
        ASSERT_EQ (back.bounds.size(), regular.bounds.size());
        for (const auto& [path, bounds] : regular.bounds)
        {
            if (path == shrinkPath)
                continue;
            // A path missing from back would read as an empty rectangle here and fail.
            EXPECT_EQ (back.bounds[path], bounds) << path;
        }
        for (const auto& [path, pictures] : regular.pictures)
        {
            if (path == shrinkPath)
                continue;
            // juce::Image equality compares the shared pixel data, so the very same pictures must
            // be back, not equal-looking copies.
            for (size_t state = 0; state < 3; ++state)
                EXPECT_EQ (back.pictures[path][state], pictures[state]) << path << " picture " << state;
        }
        // After the switch back, the shrink button again lies outside the window.
        EXPECT_FALSE (e.getLocalBounds().intersects (EditorProbe (e).shrinkButton().getBounds()));
        qev::test::saveScreenshot (snapshot(), "round-trip-regular");
    }

    TEST_F (EditorWindow, HandsItsDecodedThumbsToTheStyles)
    {
        // Empty thumbs are handed over first, so whatever is found afterwards must come from this
        // open.
        qev::styles::handOverThumbs ({});
        open();
        const auto handed = qev::styles::handedOverThumbs();
        const auto decoded = qev::artwork::sliderThumbs();
        ASSERT_TRUE (handed.flat.isValid());
        ASSERT_TRUE (handed.upright.isValid());
        // The pictures the artwork decoded once, shared rather than copied.
        EXPECT_EQ (handed.flat.getPixelData(), decoded.flat.getPixelData());
        EXPECT_EQ (handed.upright.getPixelData(), decoded.upright.getPixelData());
    }

    TEST_F (EditorWindow, ClickingEnlargeEndsInHighResolution)
    {
        auto& e = open();
        // The click switches the window immediately; settleAll then gives the processor's polls
        // the chance to turn HiResSize off.
        click (EditorProbe (e).enlargeButton());
        expectMode (SizeMode::highResolution);
        // The other side of the switch goes off at the processor's next polls.
        ASSERT_TRUE (qev::test::settleAll (*processor, &e));
        expectMode (SizeMode::highResolution);
        EXPECT_EQ (parameter ("regularSize"), 1.0f);
        EXPECT_EQ (parameter ("HiResSize"), 0.0f);
        // Afterwards the two size buttons show the switch: enlarge on, shrink off.
        EXPECT_TRUE (EditorProbe (e).enlargeButton().getToggleState());
        EXPECT_FALSE (EditorProbe (e).shrinkButton().getToggleState());
    }

    TEST_F (EditorWindow, TheHostTurningRegularSizeOffInHighResolutionKeepsHighResolution)
    {
        openInMode (SizeMode::highResolution);
        // The host turns regularSize off after the window has opened in high resolution; checked
        // at once, before any settling, the window stays in high resolution.
        setParameter ("regularSize", 0.0f);
        expectMode (SizeMode::highResolution);
    }
}
