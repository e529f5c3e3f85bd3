// The source, room-size, wall gain, filter and HRTF panels: every dial's
// name, unit, colours, place, text box and look in both sizes; the texts the
// dials show; the processor's minimum-distance rule at the end of the user's
// gesture; the quality toggles; the information icon and its tooltip;
// pictures of every panel.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/processor/ProcessorAudioSupport.h"

#include "editor/PanelControls.h"
#include "shared/Palette.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel2.h"
#include "styles/Modified_LookAndFeel4.h"
#include "styles/Modified_LookAndFeel5.h"

#include <functional>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;
    using qev::layout::Box;
    using qev::layout::Size;
    using qev::layout::SizeMode;

    // Expected places go through qev::panel::bounds, so a dial's getBounds() is compared with the
    // layout table's box as that function turns it into a rectangle.
    juce::Rectangle<int> rect (const Box& box) { return qev::panel::bounds (box); }

    /** A dial of a panel, where it sits and how it looks in each size. */
    struct DialRow
    {
        // The component name the dial must carry; it also labels the trace when a row fails.
        const char* name;
        // Reads the dial from the open window through EditorProbe each time it is called, so after
        // a size change it returns whatever the panel holds then.
        std::function<juce::Slider*(Editor&)> dial;
        // Looked up in the processor's valueTreeState: the dial's value must equal this
        // parameter's. The text test also adds three angles when it is "azimuth".
        const char* parameterID;
        // Must equal getTextValueSuffix(). It is empty for the six wall dials, which show bare
        // numbers.
        const char* suffix;
        // Boxes from the layout tables; the test picks one by the current size mode.
        Box regular, highResolution;
        // Expected text box width and height. Wall dials use the same 40 x 15 in both sizes.
        Size regularTextBox, highResolutionTextBox;
        // Returns the LookAndFeel the dial must use in the given mode. The test compares
        // addresses, so it must point at the panel's own member, not a copy.
        std::function<juce::LookAndFeel*(Editor&, SizeMode)> look;
        // Only when true is backgroundColourId checked against qevBlue. Only the wall rows set it.
        bool fillsBackground;
    };

    // Works for any panel type with dialLook and dialLookHiRes members. It takes a pointer to the
    // EditorProbe accessor that returns that panel's unique_ptr.
    template <typename Panel>
    std::function<juce::LookAndFeel*(Editor&, SizeMode)> dialLooks (std::unique_ptr<Panel>& (EditorProbe::*panel)())
    {
        // The member pointer is captured by value, so the returned picker outlives this call and
        // can be used for any editor and mode.
        return [panel] (Editor& e, SizeMode mode) -> juce::LookAndFeel*
        {
            // Dereferences the probe's unique_ptr. The panel must exist in the window passed in.
            auto& p = *(EditorProbe (e).*panel)();
            // The cast gives both branches of the conditional one pointer type, whether or not the
            // two look members share a class.
            return mode == SizeMode::highResolution ? static_cast<juce::LookAndFeel*> (&p.dialLookHiRes) : &p.dialLook;
        };
    }

    // Builds the expected table of all 19 dials: nine source and room-size dials, the reverb gain
    // dial, six walls, two filter dials and the HRTF gain dial.
    std::vector<DialRow> panelDials()
    {
        namespace l = qev::layout;
        // Short names for the layout tables. The spherical and cartesian rows both index
        // rp/hp.dials 0 to 2, because the two source panels share one position layout.
        const auto& rp = l::regularPositionPanel;
        const auto& hp = l::highResolutionPositionPanel;
        const auto& rs = l::regularSizePanel;
        const auto& hs = l::highResolutionSizePanel;
        const auto& rg = l::regularGainPanel;
        const auto& hg = l::highResolutionGainPanel;
        const auto& rf = l::regularFilterPanel;
        const auto& hf = l::highResolutionFilterPanel;
        const auto& rh = l::regularHrtfPanel;
        const auto& hh = l::highResolutionHrtfPanel;
        // Text box sizes: 60 x 20 in the regular size and 85 x 20 in high resolution for ordinary
        // dials, and 40 x 15 in both for walls.
        const Size dial { 60, 20 }, dialHigh { 85, 20 }, wall { 40, 15 };
        // Wall dials take the gain panel's separate wall looks rather than its dialLook pair, so
        // they need their own picker.
        auto walls = [] (Editor& e, SizeMode mode) -> juce::LookAndFeel*
        {
            return mode == SizeMode::highResolution
                    ? static_cast<juce::LookAndFeel*> (&EditorProbe (e).gainPanel()->wallDialLookHiRes)
                    : &EditorProbe (e).gainPanel()->wallDialLook;
        };
        // One look picker per panel, built once and copied into every row of that panel.
        const auto spherical = dialLooks (&EditorProbe::sphericalPanel);
        const auto cartesian = dialLooks (&EditorProbe::cartesianPanel);
        const auto size = dialLooks (&EditorProbe::sizePanel);
        const auto gain = dialLooks (&EditorProbe::gainPanel);
        const auto filter = dialLooks (&EditorProbe::filterPanel);
        const auto hrtf = dialLooks (&EditorProbe::hrtfPanel);

        // The X, Y and Z lambdas cast their dial so that every row's lambda returns juce::Slider*,
        // as the std::function in DialRow expects.
        return {
            { "Azimuth Slider", [] (Editor& e) { return EditorProbe (e).sphericalPanel()->azimuthSlider.get(); },
              "azimuth", " deg", rp.dials[0], hp.dials[0], dial, dialHigh, spherical, false },
            { "Elevation Slider", [] (Editor& e) { return EditorProbe (e).sphericalPanel()->elevationSlider.get(); },
              "elevation", " deg", rp.dials[1], hp.dials[1], dial, dialHigh, spherical, false },
            { "Distance Slider", [] (Editor& e) { return EditorProbe (e).sphericalPanel()->distanceSlider.get(); },
              "distance", " m", rp.dials[2], hp.dials[2], dial, dialHigh, spherical, false },
            { "X Slider", [] (Editor& e) { return (juce::Slider*) EditorProbe (e).cartesianPanel()->xSlider.get(); },
              "x", " m", rp.dials[0], hp.dials[0], dial, dialHigh, cartesian, false },
            { "Y Slider", [] (Editor& e) { return (juce::Slider*) EditorProbe (e).cartesianPanel()->ySlider.get(); },
              "y", " m", rp.dials[1], hp.dials[1], dial, dialHigh, cartesian, false },
            { "Z Slider", [] (Editor& e) { return (juce::Slider*) EditorProbe (e).cartesianPanel()->zSlider.get(); },
              "z", " m", rp.dials[2], hp.dials[2], dial, dialHigh, cartesian, false },
            { "Width Slider", [] (Editor& e) { return EditorProbe (e).sizePanel()->widthSlider.get(); }, "width", " m",
              rs.dials[0], hs.dials[0], dial, dialHigh, size, false },
            { "Length Slider", [] (Editor& e) { return EditorProbe (e).sizePanel()->lengthSlider.get(); }, "length",
              " m", rs.dials[1], hs.dials[1], dial, dialHigh, size, false },
            { "Height Slider", [] (Editor& e) { return EditorProbe (e).sizePanel()->heightSlider.get(); }, "height",
              " m", rs.dials[2], hs.dials[2], dial, dialHigh, size, false },
            { "Reverb Gain Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->roomGainDial.get(); },
              "roomGain", " dB", rg.roomGainDial, hg.roomGainDial, dial, dialHigh, gain, false },
            { "Left Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->leftDial.get(); }, "left", "",
              rg.leftDial, hg.leftDial, wall, wall, walls, true },
            { "Front Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->frontDial.get(); }, "front", "",
              rg.frontDial, hg.frontDial, wall, wall, walls, true },
            { "Ceiling Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->ceilingDial.get(); }, "ceiling", "",
              rg.ceilingDial, hg.ceilingDial, wall, wall, walls, true },
            { "Right Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->rightDial.get(); }, "right", "",
              rg.rightDial, hg.rightDial, wall, wall, walls, true },
            { "Back Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->backDial.get(); }, "back", "",
              rg.backDial, hg.backDial, wall, wall, walls, true },
            { "Floor Dial", [] (Editor& e) { return EditorProbe (e).gainPanel()->floorDial.get(); }, "floor", "",
              rg.floorDial, hg.floorDial, wall, wall, walls, true },
            { "Bypass Slider", [] (Editor& e) { return EditorProbe (e).filterPanel()->highShelfGainSlider.get(); },
              "highShelfGain", " dB", rf.highShelfGainSlider, hf.highShelfGainSlider, dial, dialHigh, filter, false },
            { "Cutoff Slider", [] (Editor& e) { return EditorProbe (e).filterPanel()->cutoffSlider.get(); },
              "cutOff_freq", " Hz", rf.cutoffSlider, hf.cutoffSlider, dial, dialHigh, filter, false },
            { "HRTF Gain Slider", [] (Editor& e) { return EditorProbe (e).hrtfPanel()->hrtfGainSlider.get(); },
              "HRTFGain", " dB", rh.hrtfGainSlider, hh.hrtfGainSlider, dial, dialHigh, hrtf, false },
        };
    }

    /** The bounds of the pixels that have any ink (alpha above 0). */
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        // Starts from an inverted box: left and top at the far edges, right and bottom at -1. The
        // first inked pixel then sets all four, and right still being -1 at the end means no ink
        // at all.
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    // Each pixel with alpha above zero widens the box, so the result is the
                    // tightest box around all ink.
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
        // A fully transparent image gives an empty rectangle. Otherwise right and bottom become
        // exclusive: ink in columns 2 to 14 gives x 2 and getRight() 15, as the icon test expects.
        return right < 0 ? juce::Rectangle<int>()
                         : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    // Adds host writes with settling, a gesture helper and a walk through both sizes to the common
    // editor fixture.
    class EditorPanels : public qev::test::EditorFixture
    {
    protected:
        /** Host changes, set together after a block of their own, then the
            processor's writes and the window's reactions. */
        void setAndSettle (std::initializer_list<std::pair<const char*, float>> values)
        {
            // One process call runs before the writes. The values then all land between blocks and
            // are handled together when everything settles.
            processor_test::nextProcessCall (*processor);
            for (const auto& [id, value] : values)
                processor_test::setAsHost (*processor, id, value);
            // Settling runs the processor's own writes and then the window's posted reactions, so
            // the dials reflect any rule the processor applied.
            settleAll();
        }

        // settleAll reports false when the processor and window do not come to rest, and the
        // expectation turns that into a failure. editor.get() is whatever window is open now.
        void settleAll() { EXPECT_TRUE (qev::test::settleAll (*processor, editor.get())); }

        /** A user's gesture on a dial that ends at `value` (mouse released,
            text typed, wheel step: the framework ends each the same way). */
        static void gesture (juce::Slider& dial, double value)
        {
            // The scoped notification tells the slider's listeners that a drag starts and, when it
            // goes out of scope after setValue, that it ends. The gesture tests rely on the
            // processor reacting to that end.
            juce::Slider::ScopedDragNotification drag (dial);
            // The synchronous notification delivers the value before the drag end, so the
            // processor sees the new value when the gesture closes.
            dial.setValue (value, juce::sendNotificationSync);
        }

        // The text the dial would show for its current value, taken from the formatter and not
        // from the label, so it does not wait on the label repainting.
        static juce::String shownText (juce::Slider& dial) { return dial.getTextFromValue (dial.getValue()); }

        /** The sizes in turn, regular, high resolution and back, each chosen
            with the window's size buttons before check runs. */
        void inEverySize (Editor& e, const std::function<void (SizeMode)>& check)
        {
            // Three passes. The last returns to regular, checking that shrinking back restores the
            // first layout.
            for (auto mode : { SizeMode::regular, SizeMode::highResolution, SizeMode::regular })
            {
                SCOPED_TRACE (qev::test::modeName (mode));
                // The regular branch clicks shrink only when the window is already large, so the
                // first pass runs without any click.
                if (mode == SizeMode::highResolution)
                    click (EditorProbe (e).enlargeButton());
                else if (EditorProbe (e).isHiRes())
                    click (EditorProbe (e).shrinkButton());
                // check runs after the button click has resized the window and its panels.
                check (mode);
            }
        }
    };

    // Checks every row of panelDials() in each pass of inEverySize.
    TEST_F (EditorPanels, EveryDialHasItsNameUnitColoursPlaceTextBoxAndLookInBothSizes)
    {
        auto& e = open();
        // Rows are built once. Their lambdas re-read the panels on each call, so the same rows
        // serve every size.
        const auto rows = panelDials();
        inEverySize (e,
                     [&] (SizeMode mode)
                     {
                         // Chooses which box, text box and look the row must match in this pass.
                         const bool high = mode == SizeMode::highResolution;

                         for (const auto& row : rows)
                         {
                             SCOPED_TRACE (row.name);
                             auto* dial = row.dial (e);
                             // An ASSERT inside the lambda only returns from the lambda, ending
                             // this size's checks rather than the whole test.
                             ASSERT_NE (dial, nullptr);
                             EXPECT_EQ (dial->getName(), row.name);
                             EXPECT_EQ (dial->getTextValueSuffix(), row.suffix);
                             // Every dial is rotary with an editable text box below it.
                             EXPECT_EQ (dial->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                             EXPECT_EQ (dial->getTextBoxPosition(), juce::Slider::TextBoxBelow);
                             EXPECT_TRUE (dial->isTextBoxEditable());
                             // Colours are resolved through findColour, so a colour inherited from
                             // a parent or look also counts.
                             EXPECT_EQ (dial->findColour (juce::Slider::rotarySliderFillColourId),
                                        qev::colours::qevBlue);
                             EXPECT_EQ (dial->findColour (juce::Slider::thumbColourId), qev::colours::qevBlue);
                             EXPECT_EQ (dial->findColour (juce::Slider::textBoxBackgroundColourId),
                                        juce::Colours::transparentBlack);
                             EXPECT_EQ (dial->findColour (juce::Slider::textBoxOutlineColourId),
                                        juce::Colours::transparentBlack);
                             // Only wall dials set the background colour. Other dials are not
                             // checked for it.
                             if (row.fillsBackground)
                             {
                                 EXPECT_EQ (dial->findColour (juce::Slider::backgroundColourId), qev::colours::qevBlue);
                             }

                             // The place must follow the size mode, so a layout that did not move
                             // on resize fails here in the second pass.
                             EXPECT_EQ (dial->getBounds(), rect (high ? row.highResolution : row.regular));
                             const auto textBox = high ? row.highResolutionTextBox : row.regularTextBox;
                             EXPECT_EQ (dial->getTextBoxWidth(), textBox.width);
                             EXPECT_EQ (dial->getTextBoxHeight(), textBox.height);
                             // Address comparison: the dial must use the panel's own look for this
                             // mode.
                             EXPECT_EQ (&dial->getLookAndFeel(), row.look (e, mode));

                             // Bound to its parameter: the dial shows the parameter's
                             // value and range.
                             auto* parameter = processor->valueTreeState.getParameter (row.parameterID);
                             ASSERT_NE (parameter, nullptr);
                             // The parameter stores a 0..1 value; convertFrom0to1 maps it back to
                             // the real value the dial should show, within 1e-4.
                             EXPECT_NEAR (dial->getValue(), parameter->convertFrom0to1 (parameter->getValue()), 1e-4);
                         }
                     });
    }

    // Checks the texts the dials show, including the distance scale applied to the cartesian
    // dials.
    TEST_F (EditorPanels, TheDialsShowTheParametersTextsWithTheirUnits)
    {
        auto& e = open();
        // Scale 2 and x 1.5: the x dial shows 1.5 x 2 = 3 m, formatted with two decimals as "3.00
        // m".
        setAndSettle ({ { "distScaler", 2.0f }, { "x", 1.5f } });
        EXPECT_EQ (shownText (*EditorProbe (e).cartesianPanel()->xSlider), "3.00 m") << "the scaled position";

        // A wall gain, the reverb gain and the cutoff are changed in one block, then their texts
        // are checked.
        setAndSettle ({ { "left", 0.62f }, { "roomGain", -3.5f }, { "cutOff_freq", 8000.0f } });
        // Only the left and floor dials are sampled from the six walls.
        for (auto* wall : { EditorProbe (e).gainPanel()->leftDial.get(), EditorProbe (e).gainPanel()->floorDial.get() })
        {
            const auto text = shownText (*wall);
            // containsAnyOf tests single characters, so any of m, d, B, H, z or a space fails it.
            // A suffix such as " m" is caught by its leading space alone.
            EXPECT_FALSE (text.containsAnyOf ("mdBHz ")) << "walls show no unit: \"" << text << "\"";
        }
        // The left wall at 0.62 must show a text that begins with its value.
        EXPECT_TRUE (shownText (*EditorProbe (e).gainPanel()->leftDial).startsWith ("0.62"));
        EXPECT_TRUE (shownText (*EditorProbe (e).gainPanel()->roomGainDial).endsWith (" dB"));
        EXPECT_TRUE (shownText (*EditorProbe (e).filterPanel()->cutoffSlider).endsWith (" Hz"));
    }

    /** The text as the dial's text box draws it: the framework squeezes a
        text that is too wide down to the label's minimum horizontal scale
        and cuts what still does not fit, ending it with an ellipsis. */
    juce::String drawnText (juce::Label& label, const juce::String& text)
    {
        // Font and border come from the label's own look, so the area is the one the label
        // actually draws into.
        auto& look = label.getLookAndFeel();
        // The font comes from the label's look, which in this window can depend on the size mode.
        const auto font = look.getLabelFont (label);
        // The drawing area is the label's local bounds minus the border its look reports.
        const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
        juce::GlyphArrangement glyphs;
        // Line count is the area height over the font height, at least 1. addFittedText then
        // squeezes to the label's minimum horizontal scale and cuts with an ellipsis as the label
        // would, so any cut changes the glyphs.
        glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              label.getJustificationType(), juce::jmax (1, (int) (area.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());
        juce::String drawn;
        // Joins the arranged glyphs back into a string. An ellipsis or dropped characters then
        // make it differ from the input.
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            drawn += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        return drawn;
    }

    // Checks, in both sizes, that no dial's text box cuts the longest texts it can show.
    TEST_F (EditorPanels, EveryDialShowsItsWholeTextInBothSizes)
    {
        auto& e = open();
        // The spherical tab shows the azimuth dial, and -135 puts a long negative angle on screen
        // for the saved pictures.
        click (EditorProbe (e).sphericalTab());
        setAndSettle ({ { "azimuth", -135.0f } });
        const auto rows = panelDials();
        inEverySize (e,
                     [&] (SizeMode mode)
                     {
                         qev::test::saveScreenshot (snapshot(),
                                                    juce::String ("azimuth-text-") + qev::test::modeName (mode));
                         for (const auto& row : rows)
                         {
                             SCOPED_TRACE (row.name);
                             auto* dial = row.dial (e);
                             ASSERT_NE (dial, nullptr);
                             // The text box is taken as the dial's Label child; if there were
                             // several, the last would be used.
                             juce::Label* textBox = nullptr;
                             for (auto* child : dial->getChildren())
                                 if (auto* label = dynamic_cast<juce::Label*> (child))
                                     textBox = label;
                             ASSERT_NE (textBox, nullptr);

                             // The longest texts the dial shows: its ends, and on the
                             // azimuth dial the negative angles of three digits.
                             std::vector<double> values { dial->getMinimum(), dial->getMaximum() };
                             // Azimuth also tries three-digit angles: -135 and the near-ends
                             // -179.99 and 179.99, both signs.
                             if (juce::String (row.parameterID) == "azimuth")
                                 values.insert (values.end(), { -135.0, -179.99, 179.99 });
                             for (const double value : values)
                             {
                                 const auto text = dial->getTextFromValue (value);
                                 // The drawn glyphs are compared with the trimmed text, since the
                                 // arrangement need not keep outer whitespace.
                                 EXPECT_EQ (drawnText (*textBox, text), text.trim());
                             }
                         }
                     });
    }

    // Checks the processor's minimum-distance rule in five cases, each run in a fresh window with
    // a fresh processor.
    TEST_F (EditorPanels, TheEndOfAGestureKeepsTheScaledSourceAtLeastOneMetreAway)
    {
        // The host's values are kept as they are; the end of the user's
        // gesture has the processor push the source out along its direction
        // (the listener's own place, which has none, moves 1 m ahead).
        struct Case
        {
            // Shown in the trace of a failing case.
            const char* what;
            // The distScaler value set before any position.
            float scale;
            // Host writes made one per block before the gesture. They may leave the source under 1
            // m.
            std::vector<std::pair<const char*, float>> at;
            // Index into the dials array built below.
            int dial; // 0 x, 1 y, 2 z
            // The value the user's gesture on that dial ends at, in metres.
            double to;
            float x, y, z; // once the processor has written
        };
        // Worked numbers: x 0.3 at scale 2 is 0.6 m away, pushed to 1 m scaled, so x becomes 0.5;
        // z dragged to 0.4 at scale 1 becomes 1; z 0.5 dragged to 0 leaves no direction, so z
        // becomes 1.
        const std::vector<Case> cases {
            { "half a metre at scale 1", 1.0f, { { "x", 0.5f }, { "z", 0.0f } }, 0, 0.5, 1.0f, 0.0f, 0.0f },
            { "0.3 m at scale 2", 2.0f, { { "x", 0.3f }, { "z", 0.0f } }, 0, 0.3, 0.5f, 0.0f, 0.0f },
            { "dragged in to 0.4 at scale 1", 1.0f, { { "x", 0.0f }, { "z", 3.0f } }, 2, 0.4, 0.0f, 0.0f, 1.0f },
            { "exactly 1 m stays", 1.0f, { { "z", 1.0f } }, 2, 1.0, 0.0f, 0.0f, 1.0f },
            { "the listener's place moves ahead", 1.0f, { { "z", 0.5f } }, 2, 0.0, 0.0f, 0.0f, 1.0f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // The window is closed before its processor is replaced, so no editor is left on a
            // processor that is being destroyed.
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            auto& e = open();
            // The scale is set first, so the later positions are judged against it.
            setAndSettle ({ { "distScaler", c.scale } });
            // Each host value settles in its own block, and the host's close values are kept until
            // the gesture.
            for (const auto& [id, value] : c.at)
                setAndSettle ({ { id, value } });

            juce::Slider* dials[] = { EditorProbe (e).cartesianPanel()->xSlider.get(),
                                      EditorProbe (e).cartesianPanel()->ySlider.get(),
                                      EditorProbe (e).cartesianPanel()->zSlider.get() };
            // Only the end of this gesture applies the rule. The host writes before it did not.
            gesture (*dials[c.dial], c.to);
            settleAll();
            // The parameters and all three dials must agree after settling, including the two
            // dials the user did not touch.
            EXPECT_NEAR (parameter ("x"), c.x, 1e-5);
            EXPECT_NEAR (parameter ("y"), c.y, 1e-5);
            EXPECT_NEAR (parameter ("z"), c.z, 1e-5);
            EXPECT_NEAR (dials[0]->getValue(), c.x, 1e-5);
            EXPECT_NEAR (dials[1]->getValue(), c.y, 1e-5);
            EXPECT_NEAR (dials[2]->getValue(), c.z, 1e-5);
        }
    }

    // Checks that lowering the distance scale, by a drag or by typing, moves a source that becomes
    // too close.
    TEST_F (EditorPanels, TurningTheDistanceScaleDownPushesTheSourceOut)
    {
        auto& e = open();
        // The source starts 1.5 m straight ahead on z.
        setAndSettle ({ { "x", 0.0f }, { "z", 1.5f } });

        // At scale 0.5 the source 1.5 m ahead is 0.75 m away: the end of the
        // gesture has the processor push it out to 1 m (2 m unscaled).
        gesture (*EditorProbe (e).distanceScalerDial(), 0.5);
        settleAll();
        // The scale keeps the value the user chose. Only the position moves: z becomes 2 because 2
        // x 0.5 = 1 m scaled.
        EXPECT_FLOAT_EQ (parameter ("distScaler"), 0.5f);
        EXPECT_NEAR (parameter ("z"), 2.0f, 1e-5);
        // distance follows z because x and y are 0.
        EXPECT_NEAR (parameter ("distance"), 2.0f, 1e-4);
        EXPECT_NEAR (EditorProbe (e).cartesianPanel()->zSlider->getValue(), 2.0, 1e-5);

        // Typing the scale into the dial's text box ends the same way (the
        // box takes the keyboard focus: the window is on the screen).
        e.addToDesktop (0);
        e.setVisible (true);
        // Back to scale 1 with z at 1.2. Typing 0.5 puts it at 0.6 m, so it must again move to z
        // 2.
        setAndSettle ({ { "distScaler", 1.0f }, { "z", 1.2f } });
        // Immediately invoked lambda: returns the dial's first Label child, or null when it has
        // none.
        auto* textBox = [&]() -> juce::Label*
        {
            for (auto* child : EditorProbe (e).distanceScalerDial()->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        }();
        ASSERT_NE (textBox, nullptr);
        // showEditor opens the label's TextEditor; getCurrentTextEditor stays null if it could not
        // open.
        textBox->showEditor();
        auto* typing = textBox->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        // The text is set without a change notification, so only the return key below commits it,
        // as a user's typing would.
        typing->setText ("0.5", false);
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        settleAll();
        EXPECT_FLOAT_EQ (parameter ("distScaler"), 0.5f);
        EXPECT_NEAR (parameter ("z"), 2.0f, 1e-5);
        // After the typed change, the dial's text is drawn in the distanceScalerActive colour.
        EXPECT_EQ (EditorProbe (e).distanceScalerDial()->findColour (juce::Slider::textBoxTextColourId),
                   qev::colours::distanceScalerActive);
    }

    // Walks the quality toggles through host writes and user clicks.
    TEST_F (EditorPanels, TheQualityTogglesFormOneChoice)
    {
        // A quality turned on, by the host or the user's click, turns the
        // other off (the processor's rule); one turned off changes nothing
        // else; clicking the chosen quality keeps it.
        auto& e = open();
        // The buttons are members of the panel, so this reference reads them directly after each
        // settle.
        auto& hrtf = *EditorProbe (e).hrtfPanel();
        // Before any change the window shows standard quality on and high quality off.
        EXPECT_TRUE (hrtf.standardQualityButton.getToggleState());
        EXPECT_FALSE (hrtf.highQualityButton.getToggleState());

        // Turning high on makes the processor write standardQuality 0, and the window follows.
        setAndSettle ({ { "highQuality", 1.0f } });
        EXPECT_TRUE (hrtf.highQualityButton.getToggleState());
        EXPECT_FALSE (hrtf.standardQualityButton.getToggleState());
        EXPECT_EQ (parameter ("standardQuality"), 0.0f);

        // Turning high off writes nothing else, so both toggles stay off until the host turns
        // standard on.
        setAndSettle ({ { "highQuality", 0.0f } });
        EXPECT_FALSE (hrtf.highQualityButton.getToggleState());
        EXPECT_FALSE (hrtf.standardQualityButton.getToggleState());
        setAndSettle ({ { "standardQuality", 1.0f } });
        EXPECT_TRUE (hrtf.standardQualityButton.getToggleState());
        EXPECT_EQ (parameter ("highQuality"), 0.0f);

        // The HRTF tab is chosen before its buttons are clicked.
        click (EditorProbe (e).hrtfTab());
        click (hrtf.highQualityButton);
        settleAll();
        EXPECT_EQ (parameter ("highQuality"), 1.0f);
        EXPECT_EQ (parameter ("standardQuality"), 0.0f);
        EXPECT_FALSE (hrtf.standardQualityButton.getToggleState());
        click (hrtf.standardQualityButton);
        settleAll();
        EXPECT_EQ (parameter ("standardQuality"), 1.0f);
        EXPECT_EQ (parameter ("highQuality"), 0.0f);
        // A second click on the chosen button must leave both the toggle and the parameter on.
        click (hrtf.standardQualityButton);
        settleAll();
        EXPECT_TRUE (hrtf.standardQualityButton.getToggleState()) << "clicking the chosen quality keeps it";
        EXPECT_EQ (parameter ("standardQuality"), 1.0f);
    }

    // Both values are written before the window exists, so the toggles must take them when the
    // window is built.
    TEST_F (EditorPanels, TheSavedQualityShowsWhenTheWindowOpens)
    {
        setParameter ("standardQuality", 0.0f);
        setParameter ("highQuality", 1.0f);
        auto& e = open();
        EXPECT_TRUE (EditorProbe (e).hrtfPanel()->highQualityButton.getToggleState());
        EXPECT_FALSE (EditorProbe (e).hrtfPanel()->standardQualityButton.getToggleState());
    }

    // Checks the icon's name, place, drawing at three sizes and the saved picture.
    TEST_F (EditorPanels, TheInformationIconDrawsItsGlyphCentredWithTheLetterCutOut)
    {
        // The reference outlives the EditorProbe temporary because the icon is a member of the
        // panel, which the fixture's window keeps.
        auto& icon = EditorProbe (open()).hrtfPanel()->infoIcon;
        EXPECT_EQ (icon.getName(), "Info");
        EXPECT_EQ (icon.getBounds(), rect (qev::layout::regularHrtfPanel.infoIcon));

        // 17 x 17: the ink fills x and y 2..14 (13 px), centred.
        const auto small = icon.createComponentSnapshot (icon.getLocalBounds());
        const auto ink = inkBounds (small);
        EXPECT_EQ (ink.getX(), 2);
        EXPECT_EQ (ink.getY(), 2);
        EXPECT_EQ (ink.getRight(), 15);
        EXPECT_EQ (ink.getBottom(), 15);
        // The pixel at (4, 8) must be within 60 of white.
        EXPECT_TRUE (qev::test::pixelNear (small, 4, 8, juce::Colours::white, 60)) << "the disc is white";

        // Large: the disc is filled, the dot and stem of the i are holes.
        icon.setSize (204, 204);
        const auto large = icon.createComponentSnapshot (icon.getLocalBounds());
        {
            // Saved over the panel's dark grey, as a person sees it.
            juce::Image shown (juce::Image::ARGB, large.getWidth(), large.getHeight(), true);
            // This composite is only for the saved picture. The checks below read the transparent
            // snapshot.
            juce::Graphics g (shown);
            g.fillAll (juce::Colour (0xff1f2126));
            g.drawImageAt (large, 0, 0);
            qev::test::saveScreenshot (shown, "information-icon");
        }
        const auto at
                = [] (float u, float v) { return juce::Point<int> ((int) (2.0f + u * 0.4f), (int) (2.0f + v * 0.4f)); };
        // filled means alpha above 200. The three points inside the disc must be opaque and the
        // three in the letter's dot and stem clear.
        for (auto [u, v, filled] : { std::tuple { 100.0f, 250.0f, true },
                                     { 400.0f, 250.0f, true },
                                     { 250.0f, 60.0f, true },
                                     { 250.0f, 134.0f, false },
                                     { 250.0f, 290.0f, false },
                                     { 240.0f, 360.0f, false } })
        {
            const auto p = at (u, v);
            EXPECT_EQ (large.getPixelAt (p.x, p.y).getAlpha() > 200, filled) << u << "," << v;
        }

        // At 3 x 3 the 2 px inset leaves no room, so the snapshot must have no ink.
        icon.setSize (3, 3);
        EXPECT_TRUE (inkBounds (icon.createComponentSnapshot (icon.getLocalBounds())).isEmpty())
                << "an icon smaller than its inset draws nothing";
    }

    // Checks the quality tooltip's text, its one wide gap and that the tooltip window has no
    // parent.
    TEST_F (EditorPanels, TheTooltipExplainsBothQualities)
    {
        auto& hrtf = *EditorProbe (open()).hrtfPanel();
        const auto tip = hrtf.infoIcon.getTooltip();
        // The exact length fixes the whole text, including its trailing space.
        EXPECT_EQ (tip.length(), 264);
        EXPECT_EQ (tip, qev::HRTFComponent::qualityTooltip);
        EXPECT_TRUE (tip.startsWith ("HIGH Quality: Real-time reflections"));
        EXPECT_TRUE (tip.endsWith ("moving sound sources. "));

        // Exactly one run of spaces longer than one: the 40 between the two.
        int runs = 0;
        for (int i = 0; i < tip.length();)
        {
            int n = 0;
            while (i + n < tip.length() && tip[i + n] == ' ')
                ++n;
            if (n > 1)
            {
                ++runs;
                EXPECT_EQ (n, 40);
            }
            // jmax moves on one character when n is 0, so the scan always makes progress.
            i += juce::jmax (1, n);
        }
        EXPECT_EQ (runs, 1);
        // The tooltip window has no parent component: it is shown on the desktop by itself.
        EXPECT_EQ (hrtf.tooltipWindow.getParentComponent(), nullptr);
    }

    // Checks that closing the window removes a tooltip that is still showing.
    TEST_F (EditorPanels, ClosingTheWindowWhileTheTooltipShowsTakesItDown)
    {
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        click (EditorProbe (e).hrtfTab());
        // Counted after the window is on the desktop, so the baseline includes it.
        const int desktopBefore = juce::Desktop::getInstance().getNumComponents();

        // The tip is shown at the icon and the window closes before the
        // tip's own timer could take it down.
        auto& hrtf = *EditorProbe (e).hrtfPanel();
        // Shows the tip by hand at the icon's centre rather than waiting for a hover.
        hrtf.tooltipWindow.displayTip (hrtf.infoIcon.getScreenBounds().getCentre(), hrtf.infoIcon.getTooltip());
        ASSERT_TRUE (hrtf.tooltipWindow.isOnDesktop());
        // Exactly one more desktop component: the tooltip window.
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore + 1);
        qev::test::saveScreenshot (hrtf.tooltipWindow.createComponentSnapshot (hrtf.tooltipWindow.getLocalBounds()),
                                   "quality-tooltip");

        // The tip draws with the window's look, the process's default while
        // the window lives; closing hands the default back before that look dies.
        const auto* windowLook = &EditorProbe (e).modifiedLookAndFeel();
        EXPECT_EQ (&hrtf.tooltipWindow.getLookAndFeel(), windowLook);
        close();
        // Pumped until the count is one below the baseline: the window and the tip are both gone.
        EXPECT_TRUE (qev::test::pumpUntil (
                [&] { return juce::Desktop::getInstance().getNumComponents() == desktopBefore - 1; }));
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore - 1) << "window and tooltip are gone";
        // After close the default look is no longer the window's look.
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), windowLook);
    }

    // Saves pictures of every panel in both sizes and checks each slot shows a panel and blue
    // value arcs.
    TEST_F (EditorPanels, PicturesOfEveryPanelInBothSizes)
    {
        auto& e = open();
        waitForScene();
        // Values away from the defaults, so the pictures show moved dials and a non-empty filter.
        setAndSettle ({ { "distScaler", 1.5f },
                        { "x", 1.2f },
                        { "z", 2.5f },
                        { "left", 0.3f },
                        { "highShelfGain", -12.0f } });
        struct Shot
        {
            const char* name;
            juce::Button* upper;
            juce::Button* lower;
        };
        // Each shot picks one upper tab and one lower tab, covering every panel across the four
        // pairs.
        const Shot shots[] = { { "spherical-size", &EditorProbe (e).sphericalTab(), &EditorProbe (e).sizeTab() },
                               { "cartesian-room", &EditorProbe (e).cartesianTab(), &EditorProbe (e).roomTab() },
                               { "cartesian-filter", &EditorProbe (e).cartesianTab(), &EditorProbe (e).filterTab() },
                               { "spherical-hrtf", &EditorProbe (e).sphericalTab(), &EditorProbe (e).hrtfTab() } };
        // Only regular then high resolution: the window stays large for the last shots.
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            if (mode == SizeMode::highResolution)
                click (EditorProbe (e).enlargeButton());
            for (const auto& shot : shots)
            {
                SCOPED_TRACE (shot.name);
                click (*shot.upper);
                click (*shot.lower);
                const auto image = snapshot();
                qev::test::saveScreenshot (image, juce::String (shot.name) + "-" + qev::test::modeName (mode));

                // Each slot shows its panel's picture, not the window's bare
                // background, and the dials draw their value arcs in blue.
                const auto& window = qev::layout::window (mode);
                // Each slot's main colour must differ from the bare background.
                for (const auto& slot : { window.upperPanel, window.lowerPanel })
                {
                    const auto fill = qev::test::dominantColour (image, rect (slot));
                    // The bare colour comes from a 4 px strip that starts 8 px left of the scene.
                    const auto bare
                            = qev::test::dominantColour (image, rect (window.scene).withWidth (4).translated (-8, 0));
                    EXPECT_GT (qev::test::channelDistance (fill, bare), 0) << "slot at " << slot.x << "," << slot.y;
                }
                // Counts upper-panel pixels within 24 of qevBlue per channel. More than 100 must
                // be blue.
                int blue = 0;
                const auto upper = rect (window.upperPanel);
                for (int y = upper.getY(); y < upper.getBottom(); ++y)
                    for (int x = upper.getX(); x < upper.getRight(); ++x)
                        if (qev::test::channelDistance (image.getPixelAt (x, y), qev::colours::qevBlue) <= 24)
                            ++blue;
                EXPECT_GT (blue, 100) << "value arcs in the upper panel";
            }
        }
    }
}
