// The window's reactions to parameter changes, and the processor's writer
// with the window open: the two coordinate sets kept in agreement (and
// settling), the source kept in the scaled room and the dials' ranges, the
// read-outs' colour, reactions for a window that is gone, and a motion path
// running on the audio thread with the window open.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "ThreadAllocationCounter.h"
#include "WindowRuleSupport.h"

#include "tests/processor/ProcessorAudioSupport.h"

#include "shared/Palette.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;

    /** Counts the processor's parameter changes, from any thread. */
    struct ChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::atomic<int> changes { 0 };
    };

    class EditorReactions : public qev::test::EditorFixture
    {
    protected:
        /** A new processor at its defaults with its window open. */
        Editor& reopenFresh()
        {
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            return open();
        }

        /** Host changes, set together after a block of their own, then the
            processor's writes and the window's reactions. */
        void setAndSettle (std::initializer_list<std::pair<const char*, float>> values)
        {
            processor_test::nextProcessCall (*processor);
            for (const auto& [id, value] : values)
                processor_test::setAsHost (*processor, id, value);
            settleAll();
        }

        void settleAll() { EXPECT_TRUE (qev::test::settleAll (*processor, editor.get())); }

        /** The changes the processor's parameters tell its listeners of
            during this many more of its polls. */
        int changesDuringPolls (int polls)
        {
            ChangeCounter counter;
            processor->addListener (&counter);
            runProcessorPolls (polls);
            processor->removeListener (&counter);
            return counter.changes.load();
        }

        static juce::Colour textColour (const juce::Slider& s)
        {
            return s.findColour (juce::Slider::textBoxTextColourId);
        }
    };

    TEST_F (EditorReactions, TheCoordinateSetsFollowEachOtherAndSettle)
    {
        struct Case
        {
            const char* what;
            std::vector<std::pair<const char*, float>> before, change;
            float x, y, z, azimuth, elevation, distance;
        };
        const std::vector<Case> cases {
            { "x, y, z = 1, 0, 1", {}, { { "x", 1.0f }, { "y", 0.0f }, { "z", 1.0f } }, 1, 0, 1, 45, 0, 1.4142135f },
            { "azimuth 90 at 2 m",
              {},
              { { "azimuth", 90.0f }, { "elevation", 0.0f }, { "distance", 2.0f } },
              2,
              0,
              0,
              90,
              0,
              2 },
            // Each input is applied on its own: the source is straight up
            // from the first, and its azimuth has no direction to follow.
            { "straight up keeps the azimuth",
              { { "azimuth", 30.0f }, { "elevation", 90.0f } },
              { { "y", 3.0f } },
              0,
              3,
              0,
              30,
              90,
              3 },
            { "through the back keeps +180",
              { { "azimuth", 180.0f } },
              { { "x", -0.00001f }, { "z", -2.0f } },
              -0.00001f,
              0,
              -2,
              180,
              0,
              2 },
            // Ties within one step of the parameters: elevation 89.99 is one
            // step from the pole, where x and z are too small to hold the
            // azimuth; -179.99 is one step from the back, where a change of
            // the elevation alone leaves x at 0, which must not flip it to +180.
            { "one elevation step from the pole keeps the azimuth",
              { { "azimuth", 30.0f }, { "elevation", 0.0f }, { "distance", 2.0f } },
              { { "elevation", 89.99f } },
              0.00017453f,
              2,
              0.00030230f,
              30,
              89.99f,
              2 },
            { "one azimuth step from the back keeps its sign",
              { { "azimuth", -179.99f }, { "elevation", 0.0f }, { "distance", 2.0f } },
              { { "elevation", 89.0f } },
              0,
              1.9996954f,
              -0.0349048f,
              -179.99f,
              89,
              2 },
            { "the listener's place moves 1 m ahead",
              {},
              { { "x", 0.0f }, { "y", 0.0f }, { "z", 0.0f } },
              0,
              0,
              1,
              0,
              0,
              1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto& e = reopenFresh();
            waitForScene();
            for (const auto& [id, value] : c.before)
                setAndSettle ({ { id, value } });
            processor_test::nextProcessCall (*processor);
            for (const auto& [id, value] : c.change)
                processor_test::setAsHost (*processor, id, value);
            settleAll();

            EXPECT_NEAR (parameter ("x"), c.x, 1e-5);
            EXPECT_NEAR (parameter ("y"), c.y, 1e-5);
            EXPECT_NEAR (parameter ("z"), c.z, 1e-5);
            EXPECT_NEAR (parameter ("azimuth"), c.azimuth, 1e-4);
            EXPECT_NEAR (parameter ("elevation"), c.elevation, 1e-4);
            EXPECT_NEAR (parameter ("distance"), c.distance, 1e-4);
            // The dials show what the parameters hold, up to half of the grid
            // on which x is held (a float share of 300 m: 1.8e-5 m).
            EXPECT_NEAR (EditorProbe (e).cartesianPanel()->xSlider->getValue(), parameter ("x"), 1e-5);
            EXPECT_NEAR (EditorProbe (e).sphericalPanel()->azimuthSlider->getValue(), parameter ("azimuth"), 1e-4);

            // The exchange between the two sets has ended: nothing is
            // written for thirty of the processor's polls.
            EXPECT_EQ (changesDuringPolls (30), 0);
        }
    }

    TEST_F (EditorReactions, TheSourceStaysInTheRoomDividedByTheScale)
    {
        auto& e = open();
        setAndSettle ({ { "width", 4.0f }, { "distScaler", 2.0f } });
        setAndSettle ({ { "x", 1.8f } });
        EXPECT_FLOAT_EQ (parameter ("x"), 1.0f) << "the parameter, not only the dial, keeps to the room";
        EXPECT_DOUBLE_EQ (EditorProbe (e).cartesianPanel()->xSlider->getValue(), 1.0);
        EXPECT_DOUBLE_EQ (EditorProbe (e).cartesianPanel()->xSlider->getMinimum(), -1.0);
        EXPECT_DOUBLE_EQ (EditorProbe (e).cartesianPanel()->xSlider->getMaximum(), 1.0);
        // Height 8 and length 18 at scale 2.
        EXPECT_DOUBLE_EQ (EditorProbe (e).cartesianPanel()->ySlider->getMaximum(), 2.0);
        EXPECT_DOUBLE_EQ (EditorProbe (e).cartesianPanel()->zSlider->getMaximum(), 4.5);

        // On the spherical tab the distance runs from 1 m scaled (1/s) to
        // the wall ahead: the source at (1, 0, 2) looks towards the front
        // wall first, 4.5 m away along z.
        click (EditorProbe (e).sphericalTab());
        setAndSettle ({ { "x", 0.0f } });
        auto& distance = *EditorProbe (e).sphericalPanel()->distanceSlider;
        EXPECT_DOUBLE_EQ (distance.getMinimum(), 0.5);
        EXPECT_NEAR (distance.getMaximum(), 4.5, 1e-9);
        EXPECT_FLOAT_EQ (processor->editorDistanceSliderMaximum.load(), 4.5f);
        auto* distanceParameter = processor->valueTreeState.getParameter ("distance");
        EXPECT_EQ (distanceParameter->getText (distanceParameter->convertTo0to1 (30.0f), 0), "9.00")
                << "the distance text reads the window's bound times the scale";

        // A distance beyond the wall is brought back to it.
        setAndSettle ({ { "distance", 10.0f } });
        EXPECT_NEAR (parameter ("distance"), 4.5, 1e-4);
        EXPECT_NEAR (parameter ("z"), 4.5, 1e-4);

        close();
        EXPECT_EQ (processor->editorDistanceSliderMaximum.load(), 0.0f) << "no window, no bound";
    }

    TEST_F (EditorReactions, TheReadoutsTurnRedWhileTheDistancesAreScaled)
    {
        auto& e = open();
        const juce::Colour white (0xfffdfdfd);
        struct Case
        {
            float scale;
            juce::Colour colour;
        };
        for (const auto& c : { Case { 0.99f, qev::colours::distanceScalerActive }, Case { 1.0f, white },
                               Case { 1.01f, qev::colours::distanceScalerActive }, Case { 1.0f, white } })
        {
            SCOPED_TRACE (c.scale);
            setAndSettle ({ { "distScaler", c.scale } });
            for (const juce::Slider* s : { (const juce::Slider*) EditorProbe (e).sphericalPanel()->distanceSlider.get(),
                                           (const juce::Slider*) EditorProbe (e).cartesianPanel()->xSlider.get(),
                                           (const juce::Slider*) EditorProbe (e).cartesianPanel()->ySlider.get(),
                                           (const juce::Slider*) EditorProbe (e).cartesianPanel()->zSlider.get(),
                                           (const juce::Slider*) EditorProbe (e).distanceScalerDial().get() })
                EXPECT_EQ (textColour (*s), c.colour)
                        << s->getName() << " 0x" << textColour (*s).toDisplayString (true);
        }
        // The angles are never scaled.
        EXPECT_NE (textColour (*EditorProbe (e).sphericalPanel()->azimuthSlider), qev::colours::distanceScalerActive);
    }

    TEST_F (EditorReactions, AReactionForAWindowMissingFromTheRegistryDoesNothing)
    {
        // The room's width gives the x dial its range: a window that does not
        // react (gone from the registry) keeps the range it had.
        auto& e = open();
        waitForScene();
        const auto& xDial = *EditorProbe (e).cartesianPanel()->xSlider;
        ASSERT_DOUBLE_EQ (xDial.getMaximum(), 6.0);
        {
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EditorProbe::instances().erase (&e);
        }
        setAndSettle ({ { "width", 4.0f } });
        EXPECT_DOUBLE_EQ (xDial.getMaximum(), 6.0);

        {
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EditorProbe::instances().insert (&e);
        }
        setAndSettle ({ { "width", 5.0f } });
        EXPECT_DOUBLE_EQ (xDial.getMaximum(), 2.5) << "registered again, it reacts";
    }

    TEST_F (EditorReactions, TheCoordinateSetsFollowOneRuleWhetherOrNotTheWindowReacts)
    {
        // The processor writes the set that follows, by one rule: a window
        // that does not react (gone from the registry) changes nothing of
        // it, open or closed. On the motion tab a host's x, y, z change moves
        // the spherical set too (only a motion path's writes leave it).
        auto& e = open();
        click (EditorProbe (e).sphericalTab());
        settle();
        {
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EditorProbe::instances().erase (&e);
        }
        setAndSettle ({ { "azimuth", 90.0f } });
        runProcessorPolls (3);
        EXPECT_NEAR (parameter ("x"), 2.0f, 1e-5);
        EXPECT_NEAR (parameter ("z"), 0.0f, 1e-5);
        setAndSettle ({ { "x", -2.0f } });
        runProcessorPolls (3);
        EXPECT_FLOAT_EQ (parameter ("azimuth"), -90.0f);
        {
            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
            EditorProbe::instances().insert (&e);
        }

        click (EditorProbe (e).motionTab());
        setAndSettle ({ { "x", 1.0f } });
        EXPECT_FLOAT_EQ (parameter ("azimuth"), 90.0f) << "the host's x on the motion tab";
        EXPECT_NEAR (parameter ("distance"), 1.0f, 1e-5);

        // Closed, the processor converts at its next poll: 1 m ahead.
        close();
        processor_test::nextProcessCall (*processor);
        processor_test::setAsHost (*processor, "azimuth", 0.0f);
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return std::abs (parameter ("z") - 1.0f) < 1e-5f; }));
        EXPECT_NEAR (parameter ("x"), 0.0f, 1e-5);
        EXPECT_NEAR (parameter ("z"), 1.0f, 1e-5);
    }

    TEST_F (EditorReactions, AMotionPathRunsTenSecondsWithTheWindowOpenWithoutAllocatingOnTheAudioThread)
    {
        processor = processor_test::makeReadyProcessor (
                { 44100.0, 256, false },
                [] (VstpluginAudioProcessor& p)
                {
                    const std::pair<const char*, float> saved[]
                            = { { "motion", 1.0f },    { "spherical", 0.0f },    { "cartesian", 0.0f },
                                { "motionRun", 1.0f }, { "motionPreset", 1.0f }, { "motionSpeed", 10.0f } };
                    for (const auto& [id, value] : saved)
                        processor_test::setValue (p, id, value);
                });
        auto& e = open();
        waitForScene();
        ASSERT_TRUE (EditorProbe (e).motionPanel()->isVisible());

        // Ten seconds of audio, paced as a host paces it, in forty stretches
        // of a quarter of a second. After each stretch the audio holds still
        // until the x dial shows where the path has put the source.
        constexpr int stretches = 40, blocksPerStretch = 43;
        std::atomic<bool> running { true };
        std::atomic<long> blocks { 0 }, blocksAllowed { 0 }, allocations { -1 }, selfCheck { -1 };
        std::thread audio (
                [&]
                {
                    juce::AudioBuffer<float> block (2, 256);
                    juce::MidiBuffer midi;
                    {
                        // The counter sees an allocation on this thread.
                        qev::test::ScopedThreadAllocationCount probe;
                        auto* p = new int (1);
                        selfCheck = probe.count();
                        delete p;
                    }
                    qev::test::ScopedThreadAllocationCount count;
                    while (running)
                    {
                        if (blocks.load() >= blocksAllowed.load())
                        {
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            continue;
                        }
                        block.clear();
                        block.setSample (0, 0, 0.1f);
                        processor->processBlock (block, midi);
                        ++blocks;
                        // A block every 256 samples.
                        std::this_thread::sleep_for (std::chrono::microseconds (256 * 1000000 / 44100));
                    }
                    allocations = count.count();
                });

        // The dial follows the source while the path moves it.
        auto& xDial = *EditorProbe (e).cartesianPanel()->xSlider;
        std::vector<double> shownX;
        int following = 0;
        for (int stretch = 0; stretch < stretches; ++stretch)
        {
            blocksAllowed += blocksPerStretch;
            if (! qev::test::pumpUntil ([&] { return blocks.load() >= blocksAllowed.load(); }))
            {
                ADD_FAILURE() << "the audio thread stopped at block " << blocks.load();
                break;
            }
            if (qev::test::pumpUntil ([&] { return std::abs (xDial.getValue() - parameter ("x")) < 1.0e-4; }))
                ++following;
            shownX.push_back (xDial.getValue());
        }
        running = false;
        audio.join();

        EXPECT_GE (selfCheck.load(), 1);
        EXPECT_EQ (allocations.load(), 0) << "operator new on the audio thread with the window open";
        EXPECT_GT (blocks.load(), 1500);
        EXPECT_EQ (following, stretches) << "the x dial caught up with the source after every stretch";
        ASSERT_FALSE (shownX.empty());
        const auto [lowest, highest] = std::minmax_element (shownX.begin(), shownX.end());
        EXPECT_GT (*highest - *lowest, 1.0) << "the x dial moved with the source";
        EXPECT_TRUE (EditorProbe (e).motionPanel()->isVisible());
    }
}

namespace
{
    /** Where a host's automation comes from. */
    enum class AutomationThread
    {
        message,
        background
    };

    /** Every parameter a host may automate, by ID. */
    std::vector<juce::String> randomlyAutomated (VstpluginAudioProcessor& p)
    {
        std::vector<juce::String> list;
        for (auto* parameter : p.getParameters())
            list.push_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);
        return list;
    }

    TEST_F (EditorReactions, RandomAutomationOfEveryParameterWithTheWindowOpenSettles)
    {
        // A host's random automation of every parameter at once (room, scale,
        // boosts, bands and both coordinate sets against the room's bounds)
        // must leave the message loop free between changes, and once it
        // stops, the processor's writes must come to an end.
        struct Case
        {
            const char* what;
            AutomationThread thread;
            int tab; // 0 cartesian, 1 spherical, 2 motion
        };
        const Case cases[] = {
            { "message thread, cartesian tab", AutomationThread::message, 0 },
            { "message thread, spherical tab", AutomationThread::message, 1 },
            { "message thread, motion tab", AutomationThread::message, 2 },
            { "another thread, cartesian tab", AutomationThread::background, 0 },
            { "another thread, spherical tab", AutomationThread::background, 1 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto& e = reopenFresh();
            waitForScene();
            juce::Button* const tabs[] = { &EditorProbe (e).cartesianTab(), &EditorProbe (e).sphericalTab(),
                                           &EditorProbe (e).motionTab() };
            click (*tabs[c.tab]);

            const auto parameters = randomlyAutomated (*processor);
            juce::Random random (1234 + c.tab);
            auto automateOnce = [&]
            {
                for (const auto& id : parameters)
                    processor_test::setNormalisedAsHost (*processor, id.toRawUTF8(), random.nextFloat());
            };

            // The message loop keeps its turns: a message posted after each
            // round is delivered, while the reaction queue turns at least once.
            const auto& queue = EditorProbe (e).reactionQueue();
            int roundsHeard = 0;
            const int rounds = 60;
            for (int round = 0; round < rounds; ++round)
            {
                if (c.thread == AutomationThread::message)
                    automateOnce();
                else
                    std::thread (automateOnce).join();
                juce::MessageManager::callAsync ([&roundsHeard] { ++roundsHeard; });
                const int ticks = queue.timerTicks();
                if (! qev::test::pumpUntil ([&] { return roundsHeard > round && queue.timerTicks() > ticks; }))
                    break;
            }
            EXPECT_EQ (roundsHeard, rounds);

            settleAll();
            EXPECT_EQ (changesDuringPolls (40), 0) << "the processor still writes parameters";
        }
    }
}

namespace
{
    TEST_F (EditorReactions, AnEdgeTheParameterCannotHoldExactlyIsWrittenOnce)
    {
        // x keeps its plain value as a float, 18 micrometres apart near the
        // middle of its ±150 m. In a small room at a large distance scale
        // the half width (the dial's end, where a host's x is clamped) can
        // lie between two of them: the parameter then holds a value just
        // beyond it. The processor must take the value held as the one it
        // wrote, or it writes the same value at every poll, without end.
        auto& x = *processor->valueTreeState.getParameter ("x");
        const double scale = 10.0;
        float width = 0.0f;
        for (int hundredths = 200; hundredths <= 3000 && width == 0.0f; ++hundredths)
        {
            const float w = (float) hundredths / 100.0f;
            const double half = (double) w / scale * 0.5;
            const float kept = x.convertFrom0to1 (x.convertTo0to1 ((float) half));
            const float heldBack = x.convertFrom0to1 (x.convertTo0to1 (kept));
            if ((double) kept > half && std::abs (half - (double) heldBack) > 1.0e-5)
                width = w;
        }
        ASSERT_GT (width, 0.0f) << "no room width whose half x cannot hold";

        open();
        waitForScene();
        setAndSettle ({ { "width", width }, { "distScaler", (float) scale } });
        setAndSettle ({ { "x", 100.0f } });

        EXPECT_EQ (changesDuringPolls (30), 0) << "width " << width << ": x is written again and again";
        EXPECT_NEAR (parameter ("x"), width / scale * 0.5, 1e-4);
    }
}
