// The treble and bass boost toggles: the curves their carrier writes into
// the ten equaliser bands, the restore when the window opens, host changes
// that arrive while a curve is being written, a window that closes in the
// middle, and the processor's own follow-up once the window is closed.

#include "EditorTestFixture.h"

#include "tests/processor/EqualiserBands.h"
#include "tests/processor/ProcessorAudioSupport.h"

#include <chrono>

namespace
{
    using Curve = qev::boost::Curve;
    using Clock = std::chrono::steady_clock;

    class BoostCurves : public qev::test::EditorFixture
    {
    protected:
        ::testing::AssertionResult bandsAre (const Curve& expected) const
        {
            return processor_test::bandsAre (*processor, expected);
        }

        void setAllBands (float value)
        {
            for (auto* band : qev::ids::eqBand)
                setParameter (band, value);
        }

        masterControlComponent& panel() { return *editor->masterPanel; }

        /** A toggle's click notification as a click or a host change
            delivers it; returns how long the handler ran, in ms. */
        double toggle (juce::Button& button, bool on)
        {
            const auto start = Clock::now();
            button.setToggleState (on, juce::sendNotificationSync);
            return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        }
    };

    TEST_F (BoostCurves, EachTransitionLeavesTheCurveOfTheTogglesWhenTheClickReturns)
    {
        open();
        auto& treble = panel().trebleBoostButton;
        auto& bass = panel().bassBoostButton;

        // From the default window (both off), one toggle change per row.
        struct Step
        {
            bool treble, bass;
            Curve expected;
            int loops;
        };
        const Step steps[] = {
            { true, false, { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 }, 1 }, { true, true, { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 }, 2 },
            { false, true, { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 }, 1 }, { false, false, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 1 },
            { false, true, { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 }, 1 }, { true, true, { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 }, 2 },
            { true, false, { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 }, 1 }, { false, false, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 1 },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String ("treble ") + (step.treble ? "on" : "off") + ", bass "
                          + (step.bass ? "on" : "off"));
            auto& changed = step.treble != treble.getToggleState() ? treble : bass;
            const double ms = toggle (changed, &changed == &treble ? step.treble : step.bass);
            EXPECT_TRUE (bandsAre (step.expected));
            EXPECT_EQ (parameter (qev::ids::trebleBoost), step.treble ? 1.0f : 0.0f);
            EXPECT_EQ (parameter (qev::ids::bassBoost), step.bass ? 1.0f : 0.0f);

            // Each curve takes one period of the carrier's 100 ms timer.
            EXPECT_GE (ms, 90.0 * step.loops);
            EXPECT_LT (ms, 100.0 * step.loops + 300.0);
        }
    }

    TEST_F (BoostCurves, AUsersClickWritesTheCurveAndBlocksTheWindowMeanwhile)
    {
        auto& e = open();
        qev::test::pump (150);
        // While the carrier's loop runs, the rest of the window takes no input.
        bool blockedDuringLoop = false;
        juce::Timer::callAfterDelay (
                50, [&] { blockedDuringLoop = e.hrtfTab.isCurrentlyBlockedByAnotherModalComponent(); });
        click (panel().trebleBoostButton);
        EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
        EXPECT_EQ (parameter (qev::ids::trebleBoost), 1.0f);
        EXPECT_TRUE (bandsAre (qev::boost::treble));
        EXPECT_TRUE (blockedDuringLoop);
        EXPECT_FALSE (e.hrtfTab.isCurrentlyBlockedByAnotherModalComponent());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        qev::test::saveScreenshot (snapshot(), "treble-boost-on");
    }

    TEST_F (BoostCurves, OpeningWithABoostSavedOnRewritesTheBands)
    {
        // The processor already wrote the bass curve for the saved switch
        // (no window was open); the host then moved every band to 7 dB.
        setParameter (qev::ids::bassBoost, 1.0f);
        ASSERT_TRUE (processor_test::pumpUntil ([&] { return bool (bandsAre (qev::boost::bass)); }, 2000));
        setAllBands (7.0f);
        qev::test::pump (50);
        ASSERT_TRUE (bandsAre (Curve { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 }))
                << "the processor leaves unchanged switches alone";

        open();
        EXPECT_TRUE (panel().bassBoostButton.getToggleState());
        EXPECT_FALSE (panel().trebleBoostButton.getToggleState());
        EXPECT_TRUE (bandsAre (qev::boost::bass));
    }

    TEST_F (BoostCurves, AHostChangeDuringALoopEndsWithTheCurveOfTheTogglesAsTheyAreNow)
    {
        // A host's change of the other toggle lands 50 ms into the first
        // loop; the bands must end as the toggles end, whatever was being
        // written when the change came.
        struct Case
        {
            const char* name;
            bool trebleBefore, bassBefore;
            bool clickTreble; // else the bass toggle is clicked
            bool clickTo;
            const char* hostChanges;
            float hostValue;
            Curve expected;
        };
        const Case cases[] = {
            { "treble switched on during the bass loop", false, false, false, true, "trebleBoost", 1.0f,
              qev::boost::both },
            { "bass switched off during the treble loop of both", true, false, false, true, "bassBoost", 0.0f,
              qev::boost::treble },
            { "treble switched off during the treble loop of both", false, true, true, true, "trebleBoost", 0.0f,
              qev::boost::bass },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            close();
            setParameter (qev::ids::trebleBoost, c.trebleBefore ? 1.0f : 0.0f);
            setParameter (qev::ids::bassBoost, c.bassBefore ? 1.0f : 0.0f);
            open();
            auto& clicked = c.clickTreble ? panel().trebleBoostButton : panel().bassBoostButton;

            bool hostChangeLanded = false;
            juce::Timer::callAfterDelay (50,
                                         [&]
                                         {
                                             hostChangeLanded = true;
                                             setParameter (c.hostChanges, c.hostValue);
                                         });
            toggle (clicked, c.clickTo);
            ASSERT_TRUE (hostChangeLanded) << "the host's change arrived after the loops";

            const bool trebleNow = panel().trebleBoostButton.getToggleState();
            const bool bassNow = panel().bassBoostButton.getToggleState();
            EXPECT_EQ (trebleNow, parameter (qev::ids::trebleBoost) > 0.5f);
            EXPECT_EQ (bassNow, parameter (qev::ids::bassBoost) > 0.5f);
            EXPECT_TRUE (bandsAre (qev::boost::curveFor (trebleNow, bassNow)));
            EXPECT_TRUE (bandsAre (c.expected));

            // Nothing more is written afterwards.
            qev::test::pump (300);
            EXPECT_TRUE (bandsAre (c.expected));
        }
    }

    TEST_F (BoostCurves, AWindowOrProcessorGoneDuringALoopStopsTheUpdate)
    {
        for (bool processorGoesToo : { false, true })
        {
            SCOPED_TRACE (processorGoesToo ? "window and processor" : "window");
            if (processor == nullptr)
                processor = std::make_unique<VstpluginAudioProcessor>();
            setParameter (qev::ids::trebleBoost, 0.0f);
            setParameter (qev::ids::bassBoost, 0.0f);
            open();
            // Both on: two loops; the host closes the window in the first.
            panel().trebleBoostButton.setToggleState (true, juce::sendNotificationSync);
            Clock::time_point closedAt;
            juce::Timer::callAfterDelay (50,
                                         [&, processorGoesToo]
                                         {
                                             close();
                                             if (processorGoesToo)
                                                 processor.reset();
                                             closedAt = Clock::now();
                                         });
            juce::Component::SafePointer<juce::Button> bass (&panel().bassBoostButton);
            bass->setToggleState (true, juce::sendNotificationSync);
            const auto returnedAt = Clock::now();

            EXPECT_EQ (bass, nullptr);
            ASSERT_EQ (editor, nullptr);
            // The second loop (100 ms) never ran.
            const double afterClose = std::chrono::duration<double, std::milli> (returnedAt - closedAt).count();
            EXPECT_LT (afterClose, 95.0);
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
            {
                std::lock_guard<std::mutex> lock (VstpluginAudioProcessorEditor::instancesMutex);
                EXPECT_TRUE (VstpluginAudioProcessorEditor::instances.empty());
            }

            // A processor left without a window writes the switches' curve.
            if (! processorGoesToo)
            {
                EXPECT_TRUE (processor_test::pumpUntil ([&] { return bool (bandsAre (qev::boost::both)); }, 2000));
            }
        }
        qev::test::pump (50);
    }

    TEST_F (BoostCurves, AStateRestoredOnTheMessageThreadSwitchesTheBoostOnlyOnceTheRestoreIsDone)
    {
        // A VST3 host restores a state on the message thread while the
        // window is open. The toggle's curve runs the message loop; run in
        // the middle of the restore, the tree's timer would write values into
        // trees the restore has not connected yet (a logged assertion here).
        open();
        toggle (panel().bassBoostButton, true);
        ASSERT_TRUE (bandsAre (qev::boost::bass));
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        // The host moves the toggle and the bands (which the restore connects
        // after the toggle); the tree's timer has not written their values.
        toggle (panel().bassBoostButton, false);
        setAllBands (7.0f);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_TRUE (processor_test::pumpUntil ([&] { return bool (bandsAre (qev::boost::bass)); }, 2000));
        EXPECT_TRUE (panel().bassBoostButton.getToggleState());
        EXPECT_EQ (parameter (qev::ids::bassBoost), 1.0f);

        // Every parameter's value is in the tree a host saves next.
        const auto tree = processor->valueTreeState.copyState();
        for (auto* p : processor->getParameters())
        {
            const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;
            const auto child = tree.getChildWithProperty ("id", id);
            EXPECT_TRUE (child.hasProperty ("value")) << id;
        }
    }

    TEST_F (BoostCurves, WithTheWindowClosedTheProcessorFollowsTheToggles)
    {
        open();
        toggle (panel().trebleBoostButton, true);
        ASSERT_TRUE (bandsAre (qev::boost::treble));
        close();

        // A host switches bass on with no window open.
        setParameter (qev::ids::bassBoost, 1.0f);
        EXPECT_TRUE (processor_test::pumpUntil ([&] { return bool (bandsAre (qev::boost::both)); }, 2000));

        // Reopened, the window shows both toggles on and keeps their curve.
        open();
        EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
        EXPECT_TRUE (panel().bassBoostButton.getToggleState());
        EXPECT_TRUE (bandsAre (qev::boost::both));
    }

    TEST (EqualizerCarrier, IsATenBandPanelThatNeverJoinsTheDesktop)
    {
        VstpluginAudioProcessor processor;
        EqualizerComponent carrier (processor, processor.valueTreeState);
        EXPECT_EQ (carrier.getWidth(), 1000);
        EXPECT_EQ (carrier.getHeight(), 400);
        EXPECT_TRUE (carrier.isAlwaysOnTop());
        EXPECT_TRUE (carrier.isOpaque());
        const char* texts[] = { "32", "65", "125", "250", "500", "1000", "2000", "4000", "8000", "16000" };
        for (int k = 0; k < EqualizerComponent::bandCount; ++k)
        {
            const auto& slider = *carrier.bandSliders[(size_t) k];
            EXPECT_EQ (slider.getName(), "gainSlider" + juce::String (k + 1));
            EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (16 + 100 * k, 40, 48, 400 - 94));
            EXPECT_EQ (slider.getMinimum(), -20.0);
            EXPECT_EQ (slider.getMaximum(), 20.0);
            EXPECT_EQ (carrier.bandLabels[(size_t) k]->getText(), texts[k]);
            EXPECT_EQ (carrier.bandLabels[(size_t) k]->getBounds(), juce::Rectangle<int> (16 + 100 * k, 360, 48, 24));
        }
        EXPECT_EQ (carrier.titleLabel.getText(), "Output Equalization (dB)");
        EXPECT_EQ (carrier.closeButton.getBounds(), juce::Rectangle<int> (960, 0, 40, 40));

        // A curve goes out during one loop; the carrier stays off the desktop.
        carrier.setCurve (qev::boost::both);
        EqualizerComponent::deliverCurve (carrier);
        EXPECT_FALSE (carrier.isOnDesktop());
        EXPECT_FALSE (carrier.isCurrentlyModal (false));
        for (size_t band = 0; band < 10; ++band)
        {
            EXPECT_FALSE (carrier.bandSliders[band]->isEnabled());
            EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue (qev::ids::eqBand[band])->load(),
                             qev::boost::both[band]);
        }
        const auto image = carrier.createComponentSnapshot (carrier.getLocalBounds());
        qev::test::saveScreenshot (image, "equaliser-carrier");
        EXPECT_TRUE (qev::test::pixelNear (image, 500, 20, juce::Colours::darkslategrey));
    }
}
