// The motion panel: its menu of paths, the speed and beats dials and their
// swap, the beats texts and snapping, its places, pictures and looks in both
// sizes, the chosen path's drawing through the scene, and the paths' map,
// which opening and closing windows never changes.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "editor/PanelControls.h"
#include "editor/WindowSceneBindings.h"
#include "shared/Palette.h"
#include "tests/processor/ProcessorAudioSupport.h"
#include "tests/scene/SceneProbe.h"

namespace
{
    using qev::layout::SizeMode;
    using Editor = VstpluginAudioProcessorEditor;

    // Turns a layout box into the integer rectangle that the place checks compare components'
    // bounds against.
    juce::Rectangle<int> rect (const qev::layout::Box& box) { return qev::panel::bounds (box); }

    // The menu texts in menu order. Entry i belongs to item id i + 1 and to key i + 1 of the
    // processor's paths map.
    const char* const pathNames[] = {
        // clang-format off
        "Circle Around Head", "Wide Oval",          "Long Oval",         "Front auto-pan near",
        "Front auto-pan far", "Rear auto-pan near", "Rear auto-pan far", "Left auto-pan near",
        "Left auto-pan far",  "Right auto-pan near", "Right auto-pan far", "Square",
        "Angle-pan F/R",      "Angle-pan F/L",      "Angle-pan R/L",     "Angle-pan R/R",
        // clang-format on
    };

    /** The text box a slider shows its value in. */
    juce::Label* valueBox (juce::Slider& slider)
    {
        // Returns the first Label child of the slider, which is its value text box, or nullptr if
        // the slider has no Label child.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    // Editor fixture with helpers to open the window in a given size, pick the motion tab and type
    // into a dial's text box.
    class MotionPanel : public qev::test::EditorFixture
    {
    protected:
        // Dereferences the fixture's editor, so it may be called only while a window is open.
        qev::motionComponent& panel() { return *EditorProbe (*editor).motionPanel(); }

        // Both size flags are set, one on and one off, before open(). This way the window is built
        // in the requested mode.
        void openInMode (SizeMode mode)
        {
            const bool high = mode == SizeMode::highResolution;
            setParameter ("regularSize", high ? 1.0f : 0.0f);
            setParameter ("HiResSize", high ? 0.0f : 1.0f);
            open();
        }

        /** The motion tab, as a user chooses it. */
        void showMotionTab()
        {
            // This ASSERT inside a helper aborts only the helper, not the calling test. Callers go
            // on even if the tab did not appear.
            click (EditorProbe (*editor).motionTab());
            ASSERT_TRUE (panel().isVisible());
        }

        /** A value typed into a dial's text box and confirmed. */
        void type (juce::Slider& dial, const juce::String& text)
        {
            // Setting the label's text with a synchronous notification acts like a user confirming
            // typed text. settle() then lets the follow-on updates run before the caller checks
            // the parameter.
            auto* box = valueBox (dial);
            ASSERT_NE (box, nullptr);
            box->setText (text, juce::sendNotificationSync);
            settle();
        }
    };

    //==============================================================================
    TEST_F (MotionPanel, TheMenuListsThePublishedPathsInIndexOrder)
    {
        open();
        auto& p = panel();
        const auto& motion = *processor->motion;

        // The menu has exactly 16 entries, matching pathNames, so the loop below can index it.
        ASSERT_EQ (p.presetSelector.getNumItems(), 16);
        for (int i = 0; i < 16; ++i)
        {
            // Item ids are 1-based: the item at index i has id i + 1.
            EXPECT_EQ (p.presetSelector.getItemId (i), i + 1);
            EXPECT_EQ (p.presetSelector.getItemText (i), pathNames[i]) << "item " << i + 1;
        }
        // The panel's names are compared with the processor's published names, so the menu is
        // built from the names the processor publishes.
        EXPECT_EQ (p.menuNames, motion.presetNames);
        EXPECT_EQ (p.nextItemId, 16);

        // Item i is the path the motion step runs for "motionPreset" i.
        ASSERT_EQ (motion.presetMap.size(), 16u);
        // The map is keyed 1 to 16, and each key maps to the path named at index key - 1. A
        // missing key makes at() throw, which fails the test.
        for (int i = 1; i <= 16; ++i)
            EXPECT_EQ (motion.presetMap.at (i)->name, pathNames[i - 1]);

        // The parameter's default selects the first path.
        EXPECT_EQ (p.presetSelector.getSelectedId(), 1) << "the parameter's default";
        EXPECT_EQ (p.chosenPresetId(), 1);
        EXPECT_EQ (p.presetSelector.getText(), "Circle Around Head");
    }

    TEST_F (MotionPanel, ChoosingAPathSetsTheParameterAndTheHostsValueShowsInTheMenu)
    {
        open();
        auto& p = panel();

        // A choice from the menu arrives as the framework's asynchronous change.
        p.presetSelector.setSelectedId (5, juce::sendNotificationAsync);
        // An asynchronous selection posts a message. Only after deliverPosted() runs it does the
        // parameter change.
        EXPECT_TRUE (qev::test::deliverPosted());
        EXPECT_EQ (parameter ("motionPreset"), 5.0f);
        EXPECT_EQ (p.presetSelector.getText(), "Front auto-pan far");
        EXPECT_EQ (p.chosenPresetId(), 5);

        // The other direction: the host sets the parameter, and settle() lets the menu catch up
        // before the checks.
        setParameter ("motionPreset", 12.0f);
        settle();
        EXPECT_EQ (p.presetSelector.getSelectedId(), 12);
        EXPECT_EQ (p.presetSelector.getText(), "Square");
        EXPECT_EQ (p.chosenPresetId(), 12);
    }

    TEST_F (MotionPanel, ARestoredPathShowsWhenTheWindowOpens)
    {
        // Covers a middle index, the last one and the default. Each value is set before open() so
        // the new window must read it when it is built.
        for (int index : { 12, 16, 1 })
        {
            setParameter ("motionPreset", (float) index);
            open();
            auto& p = panel();
            EXPECT_EQ (p.presetSelector.getSelectedId(), index);
            EXPECT_EQ (p.presetSelector.getText(), pathNames[index - 1]);
            EXPECT_EQ (p.chosenPresetId(), index);
            close();
        }
    }

    //==============================================================================
    TEST (MotionBeatsDial, TextsOfTheCycleLengths)
    {
        // Values below one bar show as fractions. Whole bars show as "1 Bar" or "N Bars". Any
        // other value shows its number followed by lower-case " bars", for example 0.3 gives "0.3
        // bars".
        const std::pair<double, const char*> texts[] = {
            // clang-format off
            { 0.25, "1/4" },   { 0.5, "1/2" },     { 0.75, "3/4" },    { 1.0, "1 Bar" },   { 2.0, "2 Bars" },
            { 3.0, "3 Bars" }, { 4.0, "4 Bars" },  { 5.0, "5 Bars" },  { 6.0, "6 Bars" },  { 7.0, "7 Bars" },
            { 8.0, "8 Bars" }, { 1.25, "1.25 bars" }, { 1.5, "1.5 bars" }, { 7.75, "7.75 bars" }, { 0.3, "0.3 bars" },
            // clang-format on
        };
        qev::motionBeatsDial dial;
        for (const auto& [value, text] : texts)
            EXPECT_EQ (dial.getTextFromValue (value), text) << value;
    }

    TEST (MotionBeatsDial, ReadsTheNumberAtTheStartOfTheText)
    {
        // Only the leading number of the text is read: "1/4" and "1/2" stop at the slash and give
        // 1, a leading space is skipped, and text with no number gives 0.
        const std::pair<const char*, double> values[] = {
            { "3", 3.0 },     { "1/4", 1.0 }, { "1/2", 1.0 },  { "2 Bars", 2.0 },
            { "0.75", 0.75 }, { " 5", 5.0 },  { "bars", 0.0 },
        };
        qev::motionBeatsDial dial;
        for (const auto& [text, value] : values)
            EXPECT_EQ (dial.getValueFromText (text), value) << text;
    }

    TEST (MotionBeatsDial, AboveOneBarOnlyWholeBarsRemain)
    {
        // Values up to one bar stay as they are. Above one bar they rise to the next whole bar:
        // 1.25 gives 2, 4.5 gives 5 and 7.25 gives 8, while 2.0 and 8.0 are already whole and
        // stay.
        const std::pair<double, double> snaps[] = {
            // clang-format off
            { 0.25, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 }, { 1.0, 1.0 },  { 1.25, 2.0 }, { 1.5, 2.0 }, { 1.75, 2.0 },
            { 2.0, 2.0 },   { 2.25, 3.0 }, { 4.5, 5.0 },  { 7.25, 8.0 }, { 8.0, 8.0 },
            // clang-format on
        };
        for (const auto& [value, snapped] : snaps)
            EXPECT_EQ (qev::motionBeatsDial::snappedToWholeBars (value), snapped) << value;
    }

    TEST_F (MotionPanel, AHostsBeatValueStandsAsSentWithThePanelOpen)
    {
        // Only the user's own turn of the dial is snapped to whole bars (see
        // the typed values below): a value set from outside the window stands
        // as it is, the dial shows it, and nothing writes it back.
        open();
        // Each host value, snapped or not, must stay exactly as sent. The dial's value and text
        // must show it without writing anything back.
        auto& p = panel();
        for (const float value : { 1.25f, 2.25f, 0.75f, 1.0f, 7.5f, 0.25f, 6.0f })
        {
            // settleAll lets both the processor and the editor finish their updates before the
            // checks, so any write-back would show up by then.
            setParameter ("motionBeatSpeed", value);
            ASSERT_TRUE (qev::test::settleAll (*processor, editor.get()));
            EXPECT_EQ (parameter ("motionBeatSpeed"), value);
            EXPECT_EQ (p.beatsDial.getValue(), (double) value);
            // The text box shows the dial's own formatting of the value, for example "1.25 bars"
            // for 1.25.
            EXPECT_EQ (p.beatsDial.getTextFromValue (p.beatsDial.getValue()), valueBox (p.beatsDial)->getText())
                    << value;
        }
        EXPECT_EQ (valueBox (p.beatsDial)->getText(), "6 Bars");
    }

    TEST_F (MotionPanel, TheBeatsDialTakesTheLeadingNumberOfTypedText)
    {
        open();
        auto& p = panel();
        // Typed text goes through the leading-number reading and then through the whole-bar snap.
        // "3/4" becomes 3 bars, not three quarters, and "1.5" is snapped up to 2.
        const std::pair<const char*, float> typed[] = {
            { "2", 2.0f }, { "1/2", 1.0f }, { "0.5", 0.5f }, { "3/4", 3.0f }, { "1.5", 2.0f },
        };
        for (const auto& [text, value] : typed)
        {
            type (p.beatsDial, text);
            EXPECT_EQ (parameter ("motionBeatSpeed"), value) << text;
            EXPECT_EQ (valueBox (p.beatsDial)->getText(), p.beatsDial.getTextFromValue (value)) << text;
        }
        // After "1.5" left the value at 2, typing "1/2" reads as 1, which shows as "1 Bar".
        type (p.beatsDial, "1/2");
        EXPECT_EQ (valueBox (p.beatsDial)->getText(), "1 Bar");
    }

    TEST_F (MotionPanel, TheSpeedAndSizeDialsShowTheirUnits)
    {
        open();
        auto& p = panel();
        // Only the start and end of the texts are checked, so the number of decimal places is left
        // open.
        setParameter ("motionSpeed", 12.0f);
        setParameter ("motionScaler", 75.0f);
        settle();
        EXPECT_TRUE (valueBox (*p.speedSlider)->getText().startsWith ("12")) << valueBox (*p.speedSlider)->getText();
        EXPECT_TRUE (valueBox (*p.speedSlider)->getText().endsWith (" Sec"));
        EXPECT_TRUE (valueBox (*p.scalerSlider)->getText().startsWith ("75")) << valueBox (*p.scalerSlider)->getText();
        EXPECT_TRUE (valueBox (*p.scalerSlider)->getText().endsWith (" %"));

        type (*p.speedSlider, "7");
        // Typing a plain number into the speed box writes it to "motionSpeed" as it stands.
        EXPECT_EQ (parameter ("motionSpeed"), 7.0f);
        type (*p.scalerSlider, "20");
        EXPECT_EQ (parameter ("motionScaler"), 20.0f);
    }

    //==============================================================================
    TEST_F (MotionPanel, SyncAndFreeSwapTheSpeedAndBeatsDials)
    {
        open();
        auto& p = panel();
        showMotionTab();
        EXPECT_TRUE (p.speedSlider->isVisible());
        EXPECT_FALSE (p.beatsDial.isVisible());
        // The two dials share one place. Only their visibility decides which one the user sees.
        EXPECT_EQ (p.beatsDial.getBounds(), p.speedSlider->getBounds()) << "one place for both";

        click (p.syncButton);
        // settleAll lets the parameter changes and the dial swap finish before the checks.
        ASSERT_TRUE (qev::test::settleAll (*processor, editor.get()));
        EXPECT_TRUE (p.syncButton.getToggleState());
        EXPECT_FALSE (p.freeButton.getToggleState()) << "one choice";
        EXPECT_TRUE (p.beatsDial.isVisible());
        EXPECT_FALSE (p.speedSlider->isVisible());
        EXPECT_EQ (parameter ("motionSync"), 1.0f);
        EXPECT_EQ (parameter ("motionFree"), 0.0f);

        // Clicking sync again while it is on leaves it on, so the beats dial stays visible.
        click (p.syncButton);
        EXPECT_TRUE (p.syncButton.getToggleState()) << "a radio toggle that is on stays on";
        EXPECT_TRUE (p.beatsDial.isVisible());

        // Switching back to free reverses everything: the toggles, the visible dial and both
        // parameters.
        click (p.freeButton);
        ASSERT_TRUE (qev::test::settleAll (*processor, editor.get()));
        EXPECT_TRUE (p.freeButton.getToggleState());
        EXPECT_FALSE (p.syncButton.getToggleState());
        EXPECT_TRUE (p.speedSlider->isVisible());
        EXPECT_FALSE (p.beatsDial.isVisible());
        EXPECT_EQ (parameter ("motionSync"), 0.0f);
        EXPECT_EQ (parameter ("motionFree"), 1.0f);

        // The run and flip toggles carry their parameters and nothing else.
        click (p.runButton);
        // Run and flip are independent toggles. Switching them on must not change which dial
        // shows.
        click (p.flipButton);
        EXPECT_EQ (parameter ("motionRun"), 1.0f);
        EXPECT_EQ (parameter ("motionFlip"), 1.0f);
        EXPECT_TRUE (p.speedSlider->isVisible());
        // Run toggles off on a second click, unlike the radio pair.
        click (p.runButton);
        EXPECT_EQ (parameter ("motionRun"), 0.0f);
    }

    TEST_F (MotionPanel, ARestoredTimingShowsItsDial)
    {
        // (motionFree, motionSync) as saved; both on stay on, and the sync
        // toggle decides which dial shows.
        struct Case
        {
            float free, sync;
            bool beatsShown;
            float freeAfter, syncAfter;
        };
        // With both flags on, nothing corrects them and the beats dial shows. With both off, the
        // speed dial shows. The sync flag alone decides the dial, and the saved values stay
        // untouched.
        const Case cases[] = {
            { 0.0f, 1.0f, true, 0.0f, 1.0f },
            { 1.0f, 1.0f, true, 1.0f, 1.0f },
            { 1.0f, 0.0f, false, 1.0f, 0.0f },
            { 0.0f, 0.0f, false, 0.0f, 0.0f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "free " << c.free << " sync " << c.sync);
            setParameter ("motionFree", c.free);
            setParameter ("motionSync", c.sync);
            open();
            auto& p = panel();
            // The two dials are always checked as opposites, so exactly one of them is visible.
            EXPECT_EQ (p.beatsDial.isVisible(), c.beatsShown);
            EXPECT_EQ (p.speedSlider->isVisible(), ! c.beatsShown);
            EXPECT_EQ (parameter ("motionFree"), c.freeAfter);
            EXPECT_EQ (parameter ("motionSync"), c.syncAfter);
            close();
        }
    }

    TEST_F (MotionPanel, TheHostTurningSyncOffBringsTheSpeedDialBack)
    {
        setParameter ("motionFree", 0.0f);
        setParameter ("motionSync", 1.0f);
        open();
        auto& p = panel();
        ASSERT_TRUE (p.beatsDial.isVisible());

        // Free stays off: the motion runs free all the same, so its dial shows.
        setParameter ("motionSync", 0.0f);
        // These checks follow setParameter directly, with no settling, so the toggle and the swap
        // must happen within that call.
        EXPECT_FALSE (p.syncButton.getToggleState());
        EXPECT_TRUE (p.speedSlider->isVisible());
        EXPECT_FALSE (p.beatsDial.isVisible());
    }

    //==============================================================================
    TEST_F (MotionPanel, ControlsPicturesAndLooksInBothSizes)
    {
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            SCOPED_TRACE (qev::test::modeName (mode));
            openInMode (mode);
            auto& p = panel();
            const auto& l = qev::layout::motionPanel (mode);
            const bool high = mode == SizeMode::highResolution;
            EXPECT_EQ (p.isHiRes, high);
            EXPECT_EQ (p.getBounds().getWidth(), l.panel.width);

            // Image buttons take their picture's size at their place.
            const std::tuple<juce::ImageButton*, qev::layout::Box, qev::artwork::Subject> toggles[] = {
                { &p.runButton, l.runButton, qev::artwork::Subject::run },
                { &p.flipButton, l.flipButton, qev::artwork::Subject::flip },
                { &p.freeButton, l.freeButton, qev::artwork::Subject::freeRunning },
                { &p.syncButton, l.syncButton, qev::artwork::Subject::tempoSync },
            };
            // Each image button sits at its layout box's position but takes its normal picture's
            // size. Its normal, over and down images must be the artwork for its subject in this
            // mode.
            for (const auto& [button, box, subject] : toggles)
            {
                const auto pictures = qev::artwork::buttonImages (subject, mode);
                ASSERT_TRUE (pictures.normal.isValid());
                EXPECT_EQ (button->getPosition(), rect (box).getPosition());
                EXPECT_EQ (button->getBounds().getWidth(), pictures.normal.getWidth());
                EXPECT_EQ (button->getBounds().getHeight(), pictures.normal.getHeight());
                EXPECT_EQ (button->getNormalImage(), pictures.normal);
                EXPECT_EQ (button->getOverImage(), pictures.over);
                EXPECT_EQ (button->getDownImage(), pictures.down);
            }
            // Free and sync each keep their own radio id (a click keeps
            // the one that is on on); run toggles.
            EXPECT_NE (p.freeButton.getRadioGroupId(), 0);
            // Free and sync each have a non-zero radio group, and the two groups differ. Run has
            // no group, so it toggles freely.
            EXPECT_NE (p.syncButton.getRadioGroupId(), 0);
            EXPECT_NE (p.freeButton.getRadioGroupId(), p.syncButton.getRadioGroupId());
            EXPECT_EQ (p.runButton.getRadioGroupId(), 0);
            // These literal widths check the high-resolution pictures without going through the
            // artwork tables.
            if (high)
            {
                EXPECT_EQ (p.freeButton.getBounds().getWidth(), 81);
                EXPECT_EQ (p.syncButton.getBounds().getWidth(), 80);
            }

            EXPECT_EQ (p.presetSelector.getBounds(), rect (l.presetSelector));
            EXPECT_EQ (&p.presetSelector.getLookAndFeel(), &p.selectorLookAndFeel);
            // The closed menu uses this dark fill, and its popup uses yellow.
            EXPECT_EQ (p.presetSelector.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff231f20));
            EXPECT_EQ (p.presetSelector.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::yellow);

            // All three dials share one style per size: the high-resolution one or the regular
            // one.
            juce::LookAndFeel& dialLook
                    = high ? static_cast<juce::LookAndFeel&> (p.hiResDialLookAndFeel) : p.dialLookAndFeel;
            // The beats dial has an empty name, while the other two have the names shown here.
            const std::tuple<juce::Slider*, qev::layout::Box, const char*> dials[] = {
                { p.speedSlider.get(), l.speedSlider, "Speed Slider" },
                { &p.beatsDial, l.beatsDial, "" },
                { p.scalerSlider.get(), l.scalerSlider, "Scaler Slider" },
            };
            for (const auto& [dial, box, name] : dials)
            {
                SCOPED_TRACE (dial->getName());
                EXPECT_EQ (dial->getName(), name);
                EXPECT_EQ (dial->getBounds(), rect (box));
                EXPECT_EQ (&dial->getLookAndFeel(), &dialLook);
                EXPECT_EQ (dial->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                EXPECT_EQ (dial->getTextBoxPosition(), juce::Slider::TextBoxBelow);
                EXPECT_TRUE (dial->isTextBoxEditable());
                EXPECT_EQ (dial->getTextBoxWidth(), l.textBox.width);
                EXPECT_EQ (dial->getTextBoxHeight(), l.textBox.height);
                EXPECT_EQ (dial->findColour (juce::Slider::rotarySliderFillColourId), qev::colours::qevBlue);
                EXPECT_EQ (dial->findColour (juce::Slider::thumbColourId), qev::colours::qevBlue);
                EXPECT_EQ (dial->findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
            }

            // The ranges are the parameters'.
            EXPECT_EQ (p.speedSlider->getRange(), juce::Range<double> (1.0, 30.0));
            // The beats dial steps in quarters from 0.25 to 8, giving 32 possible values, which
            // matches the texts tested above.
            EXPECT_EQ (p.beatsDial.getRange(), juce::Range<double> (0.25, 8.0));
            EXPECT_EQ (p.beatsDial.getInterval(), 0.25);
            EXPECT_EQ (p.scalerSlider->getRange(), juce::Range<double> (1.0, 100.0));
            // Closing lets the next mode's size parameters take effect at the next open().
            close();
        }
    }

    TEST_F (MotionPanel, ASizeRoundTripBringsBackTheRegularPlacesPicturesAndLooks)
    {
        auto& e = open();
        auto& p = panel();
        showMotionTab();
        click (EditorProbe (e).enlargeButton());
        // The enlarge button puts the panel into high resolution and gives the dials the
        // high-resolution style.
        ASSERT_TRUE (p.isHiRes);
        EXPECT_EQ (&p.scalerSlider->getLookAndFeel(), &p.hiResDialLookAndFeel);

        click (EditorProbe (e).shrinkButton());
        // After shrinking, the places, the picture and the dial styles must match the regular
        // tables again.
        const auto& l = qev::layout::regularMotionPanel;
        EXPECT_FALSE (p.isHiRes);
        EXPECT_EQ (p.freeButton.getBounds(), rect (l.freeButton));
        EXPECT_EQ (p.syncButton.getBounds(), rect (l.syncButton));
        EXPECT_EQ (p.runButton.getBounds(), rect (l.runButton));
        EXPECT_EQ (p.beatsDial.getBounds(), rect (l.beatsDial));
        EXPECT_EQ (p.freeButton.getNormalImage(),
                   qev::artwork::buttonImages (qev::artwork::Subject::freeRunning, SizeMode::regular).normal);
        // The beats dial is a member and the other two are held through pointers, so all three are
        // gathered as Slider pointers for one loop.
        for (auto* dial : { p.speedSlider.get(), (juce::Slider*) &p.beatsDial, p.scalerSlider.get() })
        {
            EXPECT_EQ (&dial->getLookAndFeel(), &p.dialLookAndFeel);
            EXPECT_EQ (dial->getTextBoxWidth(), l.textBox.width);
        }
    }

    /** The motion tab in both sizes, free-running and then tempo-locked: the
        toggles that are on show their pressed picture (brand blue), and the
        panel's background lies under the controls. */
    TEST_F (MotionPanel, ScreenshotsOfTheMotionTab)
    {
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            SCOPED_TRACE (qev::test::modeName (mode));
            // Run is switched on so its button shows its pressed, blue picture in both passes.
            setParameter ("motionRun", 1.0f);
            openInMode (mode);
            auto& p = panel();
            showMotionTab();
            // The snapshot waits until the scene has drawn, so the panel's pixels are settled.
            waitForScene();

            const auto origin = p.getPosition();
            // Moves a child's panel-relative bounds into window coordinates, which the snapshot
            // uses.
            auto windowBox = [&] (juce::Component& c) { return c.getBounds() + origin; };
            // A dominant colour within a channel distance of 8 of the brand blue counts as a
            // pressed picture.
            auto isBlue = [] (juce::Colour c) { return qev::test::channelDistance (c, qev::colours::qevBlue) <= 8; };

            for (bool synced : { false, true })
            {
                // The first pass is free-running. The second switches to sync, which must swap
                // which of the two radio toggles looks pressed.
                if (synced)
                {
                    click (p.syncButton);
                    ASSERT_TRUE (qev::test::settleAll (*processor, editor.get()));
                }
                const auto image = snapshot();
                qev::test::saveScreenshot (image,
                                           juce::String ("motion-tab-") + qev::test::modeName (mode)
                                                   + (synced ? "-sync" : "-free"));
                // Flip is off, so it must not look pressed. Exactly one of free and sync looks
                // pressed in each pass.
                EXPECT_TRUE (isBlue (qev::test::dominantColour (image, windowBox (p.runButton))));
                EXPECT_FALSE (isBlue (qev::test::dominantColour (image, windowBox (p.flipButton))));
                EXPECT_EQ (isBlue (qev::test::dominantColour (image, windowBox (p.freeButton))), ! synced);
                EXPECT_EQ (isBlue (qev::test::dominantColour (image, windowBox (p.syncButton))), synced);

                // The menu's dark fill, just inside its outline above the text.
                const auto menu = windowBox (p.presetSelector);
                // The sample is taken at the menu's horizontal centre, 2 pixels below its top
                // edge, with a tolerance of 6.
                EXPECT_TRUE (
                        qev::test::pixelNear (image, menu.getCentreX(), menu.getY() + 2, juce::Colour (0xff231f20), 6));

                // A corner of the panel with no control on it shows the
                // background picture, stretched to the panel.
                const auto background = qev::artwork::image (qev::artwork::Subject::motionBackground,
                                                             qev::artwork::State::single, mode);
                // The window pixel 6 pixels into the panel's corner is compared with the picture's
                // own pixel at (6, 6). The tolerance of 12 allows for the stretch to the panel's
                // size.
                ASSERT_TRUE (background.isValid());
                EXPECT_TRUE (
                        qev::test::pixelNear (image, origin.x + 6, origin.y + 6, background.getPixelAt (6, 6), 12));
            }
            close();
            // The second pass left sync on, so free-running is restored before the next mode
            // opens.
            setParameter ("motionSync", 0.0f);
            setParameter ("motionFree", 1.0f);
        }
    }

    //==============================================================================
    /** What the scene's frame draws of the motion panel: the panel as the
        window's scene reads it, and the processor's published path, drawn
        into a recorder of the strips it hands to drawMotionShape. */
    class MotionPathDrawing : public MotionPanel
    {
    protected:
        // Replaces the fixture's processor with one that has already run at 48000 Hz in 256-sample
        // blocks, so the path has the room and scale it needs.
        void SetUp() override
        {
            // A processor that has run, so that the motion step has stored
            // the room, the scale and the chosen index.
            processor = processor_test::makeReadyProcessor ({ 48000.0, 256, false });
        }

        /** A frame's worth of blocks: whatever the host block's place in the
            frame, the motion step runs once. */
        void runAFrame()
        {
            // Two silent stereo blocks of 256 samples each are passed through processBlock.
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            for (int i = 0; i < 2; ++i)
            {
                block.clear();
                processor->processBlock (block, midi);
            }
        }

        // Keeps each strip handed to drawMotionShape, in call order. The count and the last strip
        // show what a call drew.
        struct PathRecorder : qev::MotionShapeRenderer
        {
            void drawMotionShape (const std::vector<juce::Point<float>>& points) override { strips.push_back (points); }
            std::vector<std::vector<juce::Point<float>>> strips;
        };

        /** The frame's path step on `recorder`; whether a path was drawn.
            Under the scene's lock: the window's own scene draws the same
            path (and fills its drawing cache) in its frames meanwhile. */
        bool drawChosenPath (VstpluginAudioProcessorEditor& window)
        {
            // Holding the scene's lock keeps the window's own frames from drawing the path at the
            // same time.
            const juce::ScopedLock noFrame (SceneProbe (*EditorProbe (window).sceneEditor()).sceneLock());
            // When the panel does not want a path, the motion's drawing is never called, so the
            // recorder gains no strips.
            if (! qev::windowSceneBindings (*processor, window).readMotionPanel().pathWanted())
                return false;
            return processor->motion->drawChosenPath (&recorder);
        }

        PathRecorder recorder;
    };

    // On the cartesian tab, a chosen path draws nothing. On the motion tab it draws, and a new
    // menu choice changes the drawing at the next frame. On the spherical tab nothing is drawn
    // again. The strip count adds up across calls: 3, then 3 + 1.
    TEST_F (MotionPathDrawing, TheChosenPathIsDrawnOnlyOnTheMotionTab)
    {
        auto& e = open();
        auto& p = panel();

        // The cartesian tab is shown: the source is placed by hand.
        setParameter ("motionPreset", 5.0f);
        // Running a frame means the motion step has taken up path 5 before the draw is tried.
        runAFrame();
        EXPECT_FALSE (drawChosenPath (e));
        EXPECT_EQ ((int) recorder.strips.size(), 0);

        showMotionTab();
        runAFrame();
        ASSERT_TRUE (drawChosenPath (e));

        // "Front auto-pan far" in the default room (12 m x 18 m) at size 50 %:
        // a segment across at 0.75 x 9 m and a tick at each end.
        EXPECT_EQ ((int) recorder.strips.size(), 3);
        // The right-hand tick is a vertical strip at x 3.0, from y 6.85 down to 6.65.
        const std::vector<juce::Point<float>> rightTick { { 3.0f, 6.85f }, { 3.0f, 6.65f } };
        ASSERT_EQ (recorder.strips.back().size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_NEAR (recorder.strips.back()[i].x, rightTick[i].x, 1e-5f);
            EXPECT_NEAR (recorder.strips.back()[i].y, rightTick[i].y, 1e-5f);
        }

        // Another path from the menu; the motion step picks it up.
        p.presetSelector.setSelectedId (1, juce::sendNotificationAsync);
        // The asynchronous menu change must be delivered before the next frame reads the new
        // choice.
        EXPECT_TRUE (qev::test::deliverPosted());
        runAFrame();
        ASSERT_TRUE (drawChosenPath (e));
        // The circle adds one strip to the 3 already recorded.
        EXPECT_EQ ((int) recorder.strips.size(), 4);
        // The circle is a closed ring of 91 points whose first and last points are equal.
        ASSERT_EQ (recorder.strips.back().size(), 91u) << "the circle";
        EXPECT_EQ (recorder.strips.back().front(), recorder.strips.back().back());
        EXPECT_NEAR (recorder.strips.back().front().x, 3.5f, 1e-5f) << "radius (6 - 1) x 0.5 + 1";

        // Back to the spherical tab: nothing drawn.
        click (EditorProbe (e).sphericalTab());
        // The spherical tab turns the path off, so the count stays at 4.
        EXPECT_FALSE (drawChosenPath (e));
        EXPECT_EQ ((int) recorder.strips.size(), 4);
    }

    TEST_F (MotionPathDrawing, EachMissingLinkLeavesThePathUndrawn)
    {
        auto& e = open();
        auto& p = panel();
        showMotionTab();
        runAFrame();
        ASSERT_TRUE (drawChosenPath (e));
        const int drawn = (int) recorder.strips.size();

        // The width slider and scene links are atomics. Each is nulled on its own and restored
        // afterwards, so every other link stays in place when the next one is tried.
        auto* width = p.widthSliderRef.load();
        p.widthSliderRef = nullptr;
        EXPECT_FALSE (drawChosenPath (e));
        p.widthSliderRef = width;

        auto* scene = p.scene.load();
        p.scene = nullptr;
        EXPECT_FALSE (drawChosenPath (e));
        p.scene = scene;

        // Nothing chosen in the menu.
        p.presetSelector.setSelectedId (0, juce::sendNotificationSync);
        // Selecting id 0 leaves nothing chosen, which also stops the drawing.
        EXPECT_EQ (p.chosenPresetId(), 0);
        EXPECT_FALSE (drawChosenPath (e));

        // None of the refused draws added a strip, so the count is still the one from the single
        // successful draw.
        EXPECT_EQ ((int) recorder.strips.size(), drawn);
    }

    //==============================================================================
    /** What the paths' map is made of: any write to it (an entry assigned
        again, a rehash, names refilled) shows here. */
    struct MapRecord
    {
        // Records the bucket count, each entry's and path's address for keys 1 to 16, the address
        // of the names' buffer and a copy of the names. Together these change if the map is
        // written to in any way, even with equal contents.
        size_t buckets = 0;
        std::vector<const void*> entries;
        std::vector<const qev::motionPreset*> paths;
        const std::string* names = nullptr;
        std::vector<std::string> nameTexts;

        // Takes a snapshot of the processor's published map and names at construction.
        explicit MapRecord (const motionProcessor& motion)
            : buckets (motion.presetMap.bucket_count()), names (motion.presetNames.data()),
              nameTexts (motion.presetNames)
        {
            for (int i = 1; i <= 16; ++i)
            {
                const auto found = motion.presetMap.find (i);
                // A missing key is recorded as nullptr, so a key that disappears or appears also
                // changes the record.
                entries.push_back (found == motion.presetMap.end() ? nullptr : &*found);
                paths.push_back (found == motion.presetMap.end() ? nullptr : found->second.get());
            }
        }

        // Two records are equal only when every part matches: the bucket count, the addresses and
        // the name texts.
        bool operator== (const MapRecord& other) const
        {
            return buckets == other.buckets && entries == other.entries && paths == other.paths && names == other.names
                    && nameTexts == other.nameTexts;
        }
    };

    // Opens a window, builds a second motion panel, then destroys it and closes the window, three
    // times. After each round the processor's map must be identical in every recorded part to its
    // state before any window.
    TEST_F (MotionPanel, WindowsComingAndGoingNeverChangeThePublishedMap)
    {
        const auto& motion = *processor->motion;
        // The map must already be published before any window exists.
        ASSERT_TRUE (motion.presetMapReady.load()) << "published when the processor was made";
        const MapRecord before (motion);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ (before.paths[(size_t) i], motion.presets[(size_t) i].get());

        for (int round = 0; round < 3; ++round)
        {
            open();
            // A second panel built directly from the processor must fill its menu with the same
            // names as the window's panel.
            auto second = std::make_unique<qev::motionComponent> (*processor, processor->valueTreeState);
            EXPECT_EQ (second->menuNames, panel().menuNames);
            second.reset();
            close();
            // The map is compared after both the extra panel and the window are gone, and the
            // round number is reported on failure.
            EXPECT_TRUE (MapRecord (motion) == before) << "round " << round;
        }
    }
}
