// The treble and bass boost toggles: the window writes only the toggle, and
// the processor writes the toggles' curve into the ten equaliser bands at its
// next poll, window open or closed; a window opening over saved boosts (which
// writes nothing), host changes from any thread, a host closing the window
// from its own thread, and a state restore.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/processor/EqualiserBands.h"
#include "tests/processor/ProcessorAudioSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace
{
    using Curve = qev::boost::Curve;

    /** Ends the run with a message if not disarmed within the patience: for
        a fault that would deadlock the test instead of failing it. */
    class Watchdog
    {
    public:
        explicit Watchdog (const char* what)
            : thread (
                    [this, what]
                    {
                        std::unique_lock<std::mutex> lock (mutex);
                        const auto patience = std::chrono::duration<double> (qev::test::patienceSeconds);
                        if (! disarmed.wait_for (lock, patience, [this] { return done; }))
                        {
                            std::fprintf (stderr, "%s\n", what);
                            std::abort();
                        }
                    })
        {
        }

        ~Watchdog() { disarm(); }

        void disarm()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }
            disarmed.notify_all();
            if (thread.joinable())
                thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable disarmed;
        bool done = false;
        std::thread thread;
    };

    class BoostCurves : public qev::test::EditorFixture
    {
    protected:
        ::testing::AssertionResult bandsAre (const Curve& expected) const
        {
            return processor_test::bandsAre (*processor, expected);
        }

        /** The host sets every band, together, after a block of their own. */
        void setAllBands (float value)
        {
            processor_test::nextProcessCall (*processor);
            for (auto* band : qev::ids::eqBand)
                processor_test::setAsHost (*processor, band, value);
        }

        masterControlComponent& panel() { return *EditorProbe (*editor).masterPanel(); }

        /** A toggle's click notification as a click delivers it: its
            attachment writes the toggle's parameter. */
        static void toggle (juce::Button& button, bool on) { button.setToggleState (on, juce::sendNotificationSync); }

        /** Until the processor's writes and the window's reactions have run. */
        void settleAll() { EXPECT_TRUE (qev::test::settleAll (*processor, editor.get())); }
    };

    TEST_F (BoostCurves, EachTransitionLeavesTheCurveOfTheTogglesAtTheProcessorsNextPoll)
    {
        open();
        auto& treble = panel().trebleBoostButton;
        auto& bass = panel().bassBoostButton;

        // From the default window (both off), one toggle change per row.
        struct Step
        {
            bool treble, bass;
            Curve expected;
        };
        const Step steps[] = {
            { true, false, { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 } }, { true, true, { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 } },
            { false, true, { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 } }, { false, false, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
            { false, true, { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 } }, { true, true, { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 } },
            { true, false, { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 } }, { false, false, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String ("treble ") + (step.treble ? "on" : "off") + ", bass "
                          + (step.bass ? "on" : "off"));
            auto& changed = step.treble != treble.getToggleState() ? treble : bass;
            const auto before = processor_test::bandsOf (*processor);
            toggle (changed, &changed == &treble ? step.treble : step.bass);
            EXPECT_TRUE (bandsAre (before)) << "the window writes the toggle alone";
            runProcessorPolls (1);
            EXPECT_TRUE (bandsAre (step.expected));
            EXPECT_EQ (parameter (qev::ids::trebleBoost), step.treble ? 1.0f : 0.0f);
            EXPECT_EQ (parameter (qev::ids::bassBoost), step.bass ? 1.0f : 0.0f);
        }
    }

    TEST_F (BoostCurves, AUsersClickWritesEachBandInOneGestureWithoutAModalComponent)
    {
        auto& e = open();
        waitForScene();

        // What a host hears of the bands while the click is handled.
        struct Edits : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
            {
                ++changes[index];
                modalSeen = modalSeen || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
            {
                ++gestures[index];
            }
            std::map<int, int> changes, gestures;
            bool modalSeen = false;
        } edits;
        processor->addListener (&edits);
        click (panel().trebleBoostButton);
        runProcessorPolls (3);
        processor->removeListener (&edits);

        EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
        EXPECT_EQ (parameter (qev::ids::trebleBoost), 1.0f);
        EXPECT_TRUE (bandsAre (qev::boost::treble));
        EXPECT_FALSE (edits.modalSeen);
        EXPECT_FALSE (EditorProbe (e).hrtfTab().isCurrentlyBlockedByAnotherModalComponent());
        // Bands 7..10 move (the others hold 0 dB already), each in a gesture of its own.
        const auto& parameters = processor->getParameters();
        for (int band = 0; band < 10; ++band)
        {
            const int index = dynamic_cast<juce::RangedAudioParameter*> (
                                      processor->valueTreeState.getParameter (qev::ids::eqBand[band]))
                                      ->getParameterIndex();
            ASSERT_LT (index, parameters.size());
            EXPECT_EQ (edits.changes[index], qev::boost::treble[(size_t) band] != 0.0f ? 1 : 0) << "band " << band + 1;
            EXPECT_EQ (edits.gestures[index], edits.changes[index]) << "band " << band + 1;
        }
        qev::test::saveScreenshot (snapshot(), "treble-boost-on");
    }

    TEST_F (BoostCurves, OpeningOverSavedBoostsLeavesTheBandsAsTheyAre)
    {
        // The processor wrote the switches' curve (no window was open); the
        // host then moved every band to 7 dB. A window opening on either
        // thread shows the switches and writes no band.
        for (const bool hostThread : { false, true })
        {
            SCOPED_TRACE (hostThread ? "built on the host's thread" : "built on the message thread");
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            setParameter (qev::ids::bassBoost, 1.0f);
            setParameter (qev::ids::trebleBoost, 1.0f);
            ASSERT_TRUE (qev::test::pumpUntil ([&] { return bool (bandsAre (qev::boost::both)); }));
            setAllBands (7.0f);
            runProcessorPolls (5);
            ASSERT_TRUE (bandsAre (Curve { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 }))
                    << "the processor leaves unchanged switches alone";

            hostThread ? openOnHostThread (true) : open();
            EXPECT_TRUE (panel().bassBoostButton.getToggleState());
            EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
            waitForScene();
            settle();
            runReactionTicks (10);
            EXPECT_TRUE (bandsAre (Curve { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 }));

            // A switch that changes afterwards brings its curve.
            processor_test::nextProcessCall (*processor);
            processor_test::setAsHost (*processor, qev::ids::trebleBoost, 0.0f);
            runProcessorPolls (1);
            EXPECT_TRUE (bandsAre (qev::boost::bass));
        }
    }

    TEST_F (BoostCurves, AHostsChangeOfAToggleFromAnyThreadWritesTheCurveOfBoth)
    {
        open();
        settle();
        // On the message thread the bands follow at the processor's next poll.
        processor_test::setAsHost (*processor, qev::ids::bassBoost, 1.0f);
        runProcessorPolls (1);
        EXPECT_TRUE (bandsAre (qev::boost::bass));

        // From another thread too.
        std::thread host ([&] { processor_test::setAsHost (*processor, qev::ids::trebleBoost, 1.0f); });
        host.join();
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return bool (bandsAre (qev::boost::both)); }));
        settle();
        EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
        runProcessorPolls (20);
        EXPECT_TRUE (bandsAre (qev::boost::both)) << "nothing more is written";
    }

    TEST_F (BoostCurves, AHostClosingTheWindowFromItsThreadWaitsForTheToggleChangeToEnd)
    {
        // The host wants the window gone from its own thread (as JUCE's VST3
        // layer deletes a view: under the message manager's lock) while the
        // message thread handles its change of a boost (the toggle's
        // attachment and the window's listeners). The window is deleted only
        // once they have returned; the processor brings the curve after.
        for (bool processorGoesToo : { false, true })
        {
            SCOPED_TRACE (processorGoesToo ? "window and processor" : "window");
            if (processor == nullptr)
                processor = std::make_unique<VstpluginAudioProcessor>();
            processor_test::setAsHost (*processor, qev::ids::trebleBoost, 0.0f);
            processor_test::setAsHost (*processor, qev::ids::bassBoost, 0.0f);
            open();
            settleAll();

            // The host's request for the lock goes into the message queue
            // behind a marker: the handlers below dispatch no message (the
            // marker stays), so they end before the host gets the lock,
            // whenever its request arrives.
            bool markerRan = false;
            juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
            std::atomic<bool> locking { false }, deleted { false };
            auto* window = editor.release();
            juce::Component::SafePointer<juce::Component> watch (window);
            std::thread host (
                    [&]
                    {
                        locking = true;
                        const juce::MessageManagerLock lock;
                        processor->editorBeingDeleted (window);
                        delete window;
                        if (processorGoesToo)
                            processor.reset();
                        deleted = true;
                    });
            while (! locking.load())
                std::this_thread::yield();
            {
                // A handler that ran the message loop would let the host
                // delete the window under it; the host would then wait for
                // the parameter's listener lock the handler holds.
                Watchdog watchdog ("the boost handlers never returned: a message loop ran inside them");
                processor_test::setAsHost (*processor, qev::ids::trebleBoost, 1.0f);
                processor_test::setAsHost (*processor, qev::ids::bassBoost, 1.0f);
            }
            EXPECT_FALSE (markerRan) << "a message ran inside the handlers";
            EXPECT_NE (watch, nullptr) << "the window outlived the handlers";
            EXPECT_FALSE (deleted.load());

            EXPECT_TRUE (qev::test::pumpUntil ([&] { return deleted.load(); }));
            host.join();
            EXPECT_TRUE (markerRan);
            EXPECT_EQ (watch, nullptr);
            if (processor != nullptr)
            {
                runProcessorPolls (1);
                EXPECT_TRUE (bandsAre (qev::boost::both));
            }
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EXPECT_TRUE (EditorProbe::instances().empty());
        }
        EXPECT_TRUE (qev::test::deliverPosted());
    }

    TEST_F (BoostCurves, AStateRestoredOnTheMessageThreadSwitchesTheBoostOnlyOnceTheRestoreIsDone)
    {
        // A VST3 host restores a state on the message thread while the
        // window is open. The restore is no input: the toggle shows what was
        // restored and the bands stand as saved (a curve written in the
        // middle of the restore would be replaced by the bands it has not
        // reached yet, or would replace them).
        open();
        toggle (panel().bassBoostButton, true);
        settleAll();
        ASSERT_TRUE (bandsAre (qev::boost::bass));
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        // The host moves the toggle and the bands (which the restore connects
        // after the toggle); the tree's timer has not written their values.
        toggle (panel().bassBoostButton, false);
        setAllBands (7.0f);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_TRUE (qev::test::pumpUntil ([&] { return bool (bandsAre (qev::boost::bass)); }));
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
        settleAll();
        ASSERT_TRUE (bandsAre (qev::boost::treble));
        close();

        // A host switches bass on with no window open.
        processor_test::setAsHost (*processor, qev::ids::bassBoost, 1.0f);
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return bool (bandsAre (qev::boost::both)); }));

        // Reopened, the window shows both toggles on and keeps their curve.
        open();
        EXPECT_TRUE (panel().trebleBoostButton.getToggleState());
        EXPECT_TRUE (panel().bassBoostButton.getToggleState());
        EXPECT_TRUE (bandsAre (qev::boost::both));
    }
}
