// The master panel: its controls in both sizes, the published levels on
// the meters, the peak read-outs' hold and refresh, and the meters' and
// read-outs' own styles.

#include "EditorProbe.h"
#include "EditorTestFixture.h"

#include "editor/PanelControls.h"

namespace
{
    using qev::layout::SizeMode;

    // Turns a layout box into the integer rectangle that the bounds checks below compare
    // components against, using the same qev::panel::bounds conversion for every expected
    // rectangle.
    juce::Rectangle<int> rect (const qev::layout::Box& box) { return qev::panel::bounds (box); }

    // The colour a meter's bar is expected to show near its bottom; the pixel checks compare
    // against it with a tolerance rather than exactly.
    const juce::Colour meterGreen { 0xff329731 };

    // Editor fixture that can also set the four levels the processor publishes, so a test controls
    // what the meters and read-outs must show.
    class MasterPanel : public qev::test::EditorFixture
    {
    protected:
        // Writes the processor's input and output level fields directly, in decibels. The tests
        // call this before open(), so the new window's first reads already see these values.
        void publishLevels (float inLeft, float inRight, float outLeft, float outRight)
        {
            processor->inputLevelLeft = inLeft;
            processor->inputLevelRight = inRight;
            processor->outputLevelLeft = outLeft;
            processor->outputLevelRight = outRight;
        }
    };

    // Each case publishes four levels and expects each meter's value and the two read-outs' texts.
    // The meters clamp to their range: in the first case an output of 3.0 shows 0.0 and -100 shows
    // -50. Each read-out shows the louder of its pair: -20.04 over -35 reads "-20", and the
    // outputs -49.995 and -7.25 read "-7.3".
    TEST_F (MasterPanel, ThePublishedLevelsReachTheMetersAndTheReadOuts)
    {
        // One published set of levels and what it should produce: the four meter values and the
        // input and output read-out texts.
        struct Case
        {
            float inLeft, inRight, outLeft, outRight;
            // The expected meter values differ from the published floats where clamping applies.
            // In the silent case the input meters expect -49.99 and the output meters -50.0.
            double inLeftMeter, inRightMeter, outLeftMeter, outRightMeter;
            const char* inText;
            const char* outText;
        };
        const Case cases[] = {
            { -20.04f, -35.0f, 3.0f, -100.0f, -20.04, -35.0, 0.0, -50.0, "-20", "0" },
            { -100.0f, -100.0f, -100.0f, -100.0f, -49.99, -49.99, -50.0, -50.0, "-Inf", "-Inf" },
            { -12.34f, -12.36f, -49.995f, -7.25f, -12.34, -12.36, -49.995, -7.25, "-12.3", "-7.3" },
        };
        // Every case goes through the full close, publish, open and wait sequence, so no case
        // inherits a read-out hold from an earlier one.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.inLeft) + " " + juce::String (c.outLeft));
            // Each case in a fresh window: a read-out holds the highest level
            // since its last refresh.
            close();
            // Publishing before open() makes the fresh window start from these levels, with no
            // earlier peak to hold.
            publishLevels (c.inLeft, c.inRight, c.outLeft, c.outRight);
            auto& panel = *EditorProbe (open()).masterPanel();
            // The meters follow at the next 100 ms tick, a read-out at its
            // next refresh (once a second).
            qev::test::pumpUntil (
                    [&]
                    {
                        // Uses the same 1e-4 tolerance as the EXPECT_NEAR checks below, so the
                        // wait ends exactly when those checks would pass.
                        const auto at = [] (const qev::Meters& meter, double level)
                        { return std::abs (meter.getValue() - level) < 1.0e-4; };
                        // All six conditions must hold at once. If the wait ends without them, the
                        // separate checks below report which meter or read-out differs.
                        return at (panel.inputMeterLeft, c.inLeftMeter) && at (panel.inputMeterRight, c.inRightMeter)
                                && at (panel.outputMeterLeft, c.outLeftMeter)
                                && at (panel.outputMeterRight, c.outRightMeter)
                                && panel.inputPeakDisplay->getButtonText() == c.inText
                                && panel.outputPeakDisplay->getButtonText() == c.outText;
                    });
            // Repeats each condition as its own assertion, so a failure names the control that
            // missed its value.
            EXPECT_NEAR (panel.inputMeterLeft.getValue(), c.inLeftMeter, 1.0e-4);
            EXPECT_NEAR (panel.inputMeterRight.getValue(), c.inRightMeter, 1.0e-4);
            EXPECT_NEAR (panel.outputMeterLeft.getValue(), c.outLeftMeter, 1.0e-4);
            EXPECT_NEAR (panel.outputMeterRight.getValue(), c.outRightMeter, 1.0e-4);
            EXPECT_EQ (panel.inputPeakDisplay->getButtonText(), c.inText);
            EXPECT_EQ (panel.outputPeakDisplay->getButtonText(), c.outText);
        }
    }

    // Draws the panel in each size and checks pixels. Three meters with levels above the floor
    // show green near their bottom, and the silent one shows none. The meter at -1 dB also reaches
    // red at its top.
    TEST_F (MasterPanel, MetersShowTheirLevelsInBothSizes)
    {
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            SCOPED_TRACE (qev::test::modeName (mode));
            // The size parameters are read when a window opens, so the previous window is closed
            // before they change.
            close();
            const bool high = mode == SizeMode::highResolution;
            // The two size flags are set opposite to each other, so the window opens in exactly
            // the mode under test.
            setParameter ("regularSize", high ? 1.0f : 0.0f);
            setParameter ("HiResSize", high ? 0.0f : 1.0f);
            // Output right at -100 lies below the meter floor, which makes it the silent meter.
            // The other three levels lie inside the range.
            publishLevels (-6.0f, -24.0f, -1.0f, -100.0f);
            auto& e = open();
            qev::test::pumpUntil (
                    [&]
                    {
                        // The read-outs show the louder level of each pair, -1 for the outputs and
                        // -6 for the inputs, once they have refreshed. Waiting for this text is
                        // the sign that the panel has taken up the published levels.
                        return EditorProbe (e).masterPanel()->outputPeakDisplay->getButtonText() == "-1"
                                && EditorProbe (e).masterPanel()->inputPeakDisplay->getButtonText() == "-6";
                    });
            // The snapshot covers the whole window, so panel-relative layout boxes must be shifted
            // by the panel's origin before sampling pixels.
            const auto image = snapshot();
            qev::test::saveScreenshot (image, juce::String ("master-levels-") + qev::test::modeName (mode));

            // Near the bottom every meter with a level above the floor shows
            // its green bar; the silent one shows none.
            const auto& l = qev::layout::masterPanel (mode);
            // Layout boxes are relative to the panel, and the panel's position in the window gives
            // the offset for pixel coordinates.
            const auto origin = EditorProbe (e).masterPanel()->getPosition();
            // Samples the horizontal centre of a meter, 10 pixels above its bottom edge. For
            // example, a meter at x 10 with width 4 is sampled at origin.x + 12.
            const auto probe = [&] (const qev::layout::Box& meter)
            { return juce::Point<int> (origin.x + meter.x + meter.width / 2, origin.y + meter.bottom() - 10); };
            // These are the three meters whose published levels lie above the floor.
            for (const auto& meter : { l.inputMeterLeft, l.inputMeterRight, l.outputMeterLeft })
            {
                const auto at = probe (meter);
                EXPECT_TRUE (qev::test::pixelNear (image, at.x, at.y, meterGreen));
            }
            // A channel distance over 40 means the silent meter's sample is clearly not the green
            // of a lit bar.
            const auto silent = probe (l.outputMeterRight);
            EXPECT_GT (qev::test::channelDistance (image.getPixelAt (silent.x, silent.y), meterGreen), 40);

            // The loud output meter reaches red at its top.
            const auto top = juce::Point<int> (origin.x + l.outputMeterLeft.x + l.outputMeterLeft.width / 2,
                                               origin.y + l.outputMeterLeft.y + 14);
            // The sample point is the centre of the loud output meter, 14 pixels below its top. At
            // -1 dB the bar reaches that high.
            const auto topColour = image.getPixelAt (top.x, top.y);
            // Red must dominate and green stay low, so the top of the bar counts as red. Each
            // failure prints the colour's hex form.
            EXPECT_GT (topColour.getRed(), 150) << "0x" << topColour.toDisplayString (true);
            EXPECT_LT (topColour.getGreen(), 120) << "0x" << topColour.toDisplayString (true);
        }
    }

    // Checks every control's bounds against the layout tables for each size. It starts regular,
    // switches through the size parameter, then returns through the shrink button, which checks
    // both routes.
    TEST_F (MasterPanel, ControlsSitAtTheirPlacesInBothSizesAndTheSwitchMovesThem)
    {
        auto& e = open();
        auto& panel = *EditorProbe (e).masterPanel();
        // The panel's own bounds come from the window layout. Each child's bounds come from the
        // master panel layout, which is relative to the panel.
        const auto expectPlaces = [&] (SizeMode mode)
        {
            const auto& l = qev::layout::masterPanel (mode);
            const bool high = mode == SizeMode::highResolution;
            // The panel's own flag must agree with the mode being checked.
            EXPECT_EQ (panel.isHiRes, high);
            EXPECT_EQ (panel.getBounds(), rect (qev::layout::window (mode).masterPanel));
            EXPECT_EQ (panel.masterGainDial->getBounds(), rect (l.masterGainDial));
            EXPECT_EQ (panel.inputBalanceSlider->getBounds(), rect (l.inputBalanceSlider));
            EXPECT_EQ (panel.inputMeterLeft.getBounds(), rect (l.inputMeterLeft));
            EXPECT_EQ (panel.inputMeterRight.getBounds(), rect (l.inputMeterRight));
            EXPECT_EQ (panel.outputMeterLeft.getBounds(), rect (l.outputMeterLeft));
            EXPECT_EQ (panel.outputMeterRight.getBounds(), rect (l.outputMeterRight));
            EXPECT_EQ (panel.inputPeakDisplay->getBounds(), rect (l.inputPeakDisplay));
            EXPECT_EQ (panel.outputPeakDisplay->getBounds(), rect (l.outputPeakDisplay));
            // The toggles keep their place; in high resolution they take the
            // size of their pictures, set after the bounds.
            for (auto* toggle : { &panel.trebleBoostButton, &panel.bassBoostButton })
            {
                // Picks the layout box that matches the toggle under test.
                const auto& box = toggle == &panel.trebleBoostButton ? l.trebleBoostButton : l.bassBoostButton;
                EXPECT_EQ (toggle->getPosition(), juce::Point<int> (box.x, box.y));
                // In high resolution a toggle's size follows its picture, not its layout box. Only
                // the position comes from the box.
                EXPECT_EQ (toggle->getWidth(), high ? l.boostPicture.width : box.width);
                EXPECT_EQ (toggle->getHeight(), high ? l.boostPicture.height : box.height);
                // The normal image has the picture's width in both modes, so each mode also swaps
                // the pictures.
                EXPECT_EQ (toggle->getNormalImage().getWidth(), l.boostPicture.width);
            }
            EXPECT_EQ (panel.masterGainDial->getTextBoxWidth(), l.masterGainTextBox.width);
            EXPECT_EQ (panel.masterGainDial->getTextBoxHeight(), l.masterGainTextBox.height);
            // The dial uses its high-resolution style only in that mode.
            EXPECT_EQ (&panel.masterGainDial->getLookAndFeel(),
                       high ? static_cast<juce::LookAndFeel*> (&panel.dialLookHiRes) : &panel.dialLook);
            // In regular size the balance slider shares the dial's style. In high resolution it
            // has a style of its own.
            EXPECT_EQ (&panel.inputBalanceSlider->getLookAndFeel(),
                       high ? static_cast<juce::LookAndFeel*> (&panel.balanceLookHiRes) : &panel.dialLook);
        };

        // A window opened with default parameters is expected to be in regular size.
        expectPlaces (SizeMode::regular);
        // Setting "regularSize" to 1 switches the open window to high resolution, with no
        // reopening.
        setParameter ("regularSize", 1.0f);
        // These literal values check the high-resolution place and text box width without going
        // through the layout tables.
        EXPECT_EQ (panel.inputPeakDisplay->getPosition(), juce::Point<int> (6, 265));
        EXPECT_EQ (panel.masterGainDial->getTextBoxWidth(), 85);
        expectPlaces (SizeMode::highResolution);
        // Clicking the shrink button must restore every regular place, look and picture.
        click (EditorProbe (e).shrinkButton());
        expectPlaces (SizeMode::regular);
    }

    // Shows that both controls follow their parameters in both directions: from the parameter to
    // the control and from the control to the parameter.
    TEST_F (MasterPanel, TheDialAndTheBalanceSliderAreBoundToTheirParameters)
    {
        // The parameters are set before open(), so the controls must take these values when they
        // are created.
        setParameter ("master_gain", -12.5f);
        setParameter ("input_balance", 0.25f);
        auto& panel = *EditorProbe (open()).masterPanel();
        // The component names stay as they are, even where they differ from the member names.
        EXPECT_EQ (panel.masterGainDial->getName(), "mastergaindial");
        EXPECT_EQ (panel.inputBalanceSlider->getName(), "stereoblendslider");
        EXPECT_DOUBLE_EQ (panel.masterGainDial->getValue(), -12.5);
        EXPECT_DOUBLE_EQ (panel.inputBalanceSlider->getValue(), 0.25);
        // The dial shows two decimals followed by " dB".
        EXPECT_EQ (panel.masterGainDial->getTextFromValue (-12.5), "-12.50 dB");

        // A synchronous notification makes the dial's change reach the parameter within this call.
        panel.masterGainDial->setValue (3.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameter ("master_gain"), 3.0f);
        // The check follows at once, with no message pumping, so the slider must follow the
        // parameter within setParameter.
        setParameter ("input_balance", -1.0f);
        EXPECT_DOUBLE_EQ (panel.inputBalanceSlider->getValue(), -1.0);
    }

    //==============================================================================
    /** Two meters and the read-out over them, outside any window, ticked by
        hand (their timer stopped) so that every step is exact. */
    class PeakReadOut : public ::testing::Test
    {
    protected:
        // Builds two meters and their read-out outside any window. Each step then happens only
        // through tick().
        void SetUp() override
        {
            // Both meters start at -30. The second is then lowered to -40, which leaves the first
            // as the louder one.
            for (auto* meter : { &first, &second })
                meter->setValue (-30.0, juce::dontSendNotification);
            second.setValue (-40.0, juce::dontSendNotification);
            // The read-out is created after the meter values are set, so its first text already
            // shows the louder one, -30.
            display = std::make_unique<qev::PeakDisplay> (first, second);
            // With the timer stopped, only explicit timerCallback() calls advance the read-out.
            // This makes the tick counts in the tests exact.
            display->stopTimer();
        }

        /** One tick with the first meter at `level`; returns the text shown. */
        juce::String tick (double level)
        {
            // Only the first meter moves. The second stays at -40, or at the level a test sets, so
            // the first decides the read-out whenever it is louder.
            first.setValue (level, juce::dontSendNotification);
            display->timerCallback();
            return display->getButtonText();
        }

        // The read-out is built over these two meters. It is declared after them, so it is
        // destroyed before them.
        qev::Meters first, second;
        std::unique_ptr<qev::PeakDisplay> display;
    };

    // Before any tick the read-out already shows the louder meter. Its tick counter is zero, its
    // text is white and its fill is fully transparent.
    TEST_F (PeakReadOut, ShowsTheLouderMeterAtOnce)
    {
        EXPECT_EQ (display->getButtonText(), "-30");
        EXPECT_EQ (display->tickCount, 0);
        EXPECT_EQ (display->findColour (juce::TextButton::textColourOnId), juce::Colours::white);
        EXPECT_EQ (display->findColour (juce::TextButton::buttonColourId).getAlpha(), 0);
    }

    // The read-out refreshes every tenth tick (ticks 0, 10, 20). At each refresh it shows the
    // highest level since the previous one. The -6 peak at tick 5 appears at tick 10 and stays
    // until tick 20. At tick 20 only -30 was seen during ticks 10 to 19.
    TEST_F (PeakReadOut, AShortPeakShowsAtTheNextRefreshAndIsGoneASecondLater)
    {
        // Tick by tick: a peak of -6 dB for one tick between two refreshes.
        struct Tick
        {
            double level;
            const char* shown;
        };
        // Each entry is the level the first meter has on that tick and the text expected after it.
        // The entries run from tick 0 to tick 20.
        std::vector<Tick> ticks;
        ticks.push_back ({ -30.0, "-30" }); // tick 0 refreshes
        for (int i = 1; i < 5; ++i)
            ticks.push_back ({ -30.0, "-30" });
        // Between refreshes the peak is only held, so the text stays at -30.
        ticks.push_back ({ -6.0, "-30" }); // tick 5: the peak, held
        for (int i = 6; i < 10; ++i)
            ticks.push_back ({ -30.0, "-30" });
        // Tick 10 is the next refresh, and it shows the held -6.
        ticks.push_back ({ -30.0, "-6" }); // tick 10 shows it
        for (int i = 11; i < 20; ++i)
            ticks.push_back ({ -30.0, "-6" });
        ticks.push_back ({ -30.0, "-30" }); // tick 20: forgotten
        // Failures name the tick through the index.
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_EQ (tick (ticks[i].level), ticks[i].shown) << "tick " << i;
    }

    // When both meters sit at the floor, the read-out shows "-Inf" on every tick, not only at
    // refreshes. When the level rises, the new value waits for a refresh.
    TEST_F (PeakReadOut, SilenceReadsMinusInfOnEveryTick)
    {
        // The second meter is also put at the floor, so neither meter is above it.
        second.setValue (-49.99, juce::dontSendNotification);
        // The 25 ticks span the refreshes at ticks 0, 10 and 20.
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ (tick (-49.99), "-Inf") << "tick " << i;
        // The first level after the silence shows at the next refresh.
        for (int i = 25; i < 30; ++i)
            tick (-18.0);
        // This is tick 30, the next refresh, so the -18 from ticks 25 to 29 shows now.
        EXPECT_EQ (tick (-18.0), "-18");
    }

    // A level above the meter's top of 0 is clamped, so the read-out shows "0". The refresh at
    // tick 0 shows that level and also starts the hold that tick 10 shows.
    TEST_F (PeakReadOut, ALevelAtTheTopReadsZero)
    {
        // Tick 0 is a refresh, so the clamped 3.0 shows at once as "0".
        EXPECT_EQ (tick (3.0), "0") << "the meter stops at its top";
        for (int i = 1; i < 10; ++i)
            tick (-30.0);
        // This is tick 10. The hold began with tick 0's level of 0, so "0" shows even though ticks
        // 1 to 9 were at -30.
        EXPECT_EQ (tick (-30.0), "0") << "the level at a refresh starts the next hold";
        for (int i = 11; i < 20; ++i)
            tick (-30.0);
        // Tick 20 shows -30, because the hold that began at tick 10 saw only -30.
        EXPECT_EQ (tick (-30.0), "-30");
    }

    // After five ticks, a click resets the tick counter and the text colour. The next tick is then
    // a refresh that shows the -12 held from tick 4, and that text stays on the tick after.
    TEST_F (PeakReadOut, AClickRefreshesAtTheNextTick)
    {
        for (int i = 0; i < 4; ++i)
            tick (-30.0);
        // Tick 4 is not a refresh, so -12 is only held and -30 still shows.
        EXPECT_EQ (tick (-12.0), "-30");
        display->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        // The click arrives asynchronously. deliverPosted() runs the posted message and reports
        // whether there was one to deliver.
        display->triggerClick();
        EXPECT_TRUE (qev::test::deliverPosted());
        // The click resets the counter to zero and restores the white text that was set to black
        // just above.
        EXPECT_EQ (display->tickCount, 0);
        EXPECT_EQ (display->findColour (juce::TextButton::textColourOnId), juce::Colours::white);
        // With the counter at zero, this tick counts as a refresh, so the held -12 shows.
        EXPECT_EQ (tick (-30.0), "-12") << "the held peak shows at once";
        EXPECT_EQ (tick (-30.0), "-12");
    }

    // Rounds to one decimal with halves away from zero: -12.25 gives "-12.3" and -7.35 gives
    // "-7.4". A trailing ".0" is dropped, so -20.04 gives "-20". A negative value that rounds to
    // zero keeps its sign: -0.04 gives "-0".
    TEST_F (PeakReadOut, RoundsToATenthWithHalvesAwayFromZero)
    {
        struct Case
        {
            double decibels;
            const char* text;
        };
        for (const auto& c : { Case { -20.04, "-20" }, Case { -12.25, "-12.3" }, Case { -3.0, "-3" },
                               Case { -0.04, "-0" }, Case { -7.35, "-7.4" }, Case { 0.0, "0" } })
            EXPECT_EQ (qev::PeakDisplay::levelText (c.decibels), c.text) << c.decibels;
    }

    // Checks that meters and read-outs each install a style of their own and remove it before
    // destruction. The count of logged framework assertions must be the same after the scope as
    // before it.
    TEST (MeterStyles, MetersAndReadOutsInstallTheirOwnStyleAndLetGoOfIt)
    {
        // This baseline lets the check at the end count only the assertions raised inside the
        // scope.
        const auto assertionsBefore = qev::test::loggedAssertions().size();
        {
            qev::Meters left, right;
            qev::PeakDisplay readOut (left, right);
            // Each of the three components must have a Meters_LookAndFeel installed as its style.
            for (juce::Component* component :
                 { (juce::Component*) &left, (juce::Component*) &right, (juce::Component*) &readOut })
                EXPECT_NE (dynamic_cast<juce::Meters_LookAndFeel*> (&component->getLookAndFeel()), nullptr);
            EXPECT_NE (&left.getLookAndFeel(), &right.getLookAndFeel()) << "each owns its own";
            // A meter spans -50 to 0 dB with an interval of 0, so its value is continuous and not
            // stepped.
            EXPECT_EQ (left.getMinimum(), -50.0);
            EXPECT_EQ (left.getMaximum(), 0.0);
            EXPECT_EQ (left.getInterval(), 0.0);

            // Drawn once, then destroyed: a style destroyed while still
            // installed would be reported as a framework assertion.
            left.setBounds (0, 0, 4, 160);
            // The meter is given a level and bounds so its snapshot draws a real bar with the
            // style.
            left.setValue (-10.0, juce::dontSendNotification);
            readOut.setBounds (0, 0, 100, 160);
            // Taking snapshots makes each component paint with its installed style before the
            // scope ends and destroys it.
            EXPECT_TRUE (left.createComponentSnapshot (left.getLocalBounds()).isValid());
            EXPECT_TRUE (readOut.createComponentSnapshot (readOut.getLocalBounds()).isValid());
        }
        // Destroying the meters and the read-out must not raise any new assertion.
        EXPECT_EQ (qev::test::loggedAssertions().size(), assertionsBefore);
    }
}
