// The window and the processor under one rule: a host's change of one
// coordinate set gives the other the same values with the window open or
// closed; after a restore the user's first change of any control does what
// it does without a restore; and a change made just before a restore derives
// nothing after it, whichever thread made either.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/processor/ProcessorAudioSupport.h"
#include "tests/processor/ProcessorProbe.h"

#include "processor/ParameterIDs.h"
#include "tests/support/RestoredStates.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;
    using Values = std::vector<std::pair<const char*, float>>;
    namespace ids = qev::ids;

    using qev::test::allValues;
    using qev::test::differences;
    using qev::test::settleAll;
    using qev::test::Snapshot;
    using Writes = qev::test::ParameterWrites;

    /** Values a host sets in turn, each through the processor's gate. */
    void hostSets (VstpluginAudioProcessor& p, const Values& values)
    {
        for (const auto& [id, v] : values)
            processor_test::setAsHost (p, id, v);
    }

    juce::MemoryBlock savedState (VstpluginAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** A state as a host saved it: these values set one by one through a
        restore of their own (the defaults for the others), so that the sets
        keep whatever disagreement they have. */
    juce::MemoryBlock savedAsAHostSavedIt (const Values& values)
    {
        VstpluginAudioProcessor source;
        const auto block = processor_test::stateHolding (values);
        source.setStateInformation (block.getData(), (int) block.getSize());
        return savedState (source);
    }

    juce::MemoryBlock savedCaseAsAHostSavedIt (const std::map<std::string, double>& values)
    {
        Values list;
        for (const auto& [id, v] : values)
            list.emplace_back (id.c_str(), (float) v);
        return savedAsAHostSavedIt (list);
    }

    /** What a fresh instance holds once it has restored the state. */
    Snapshot restoredByAFreshInstance (const juce::MemoryBlock& state)
    {
        VstpluginAudioProcessor fresh;
        fresh.setStateInformation (state.getData(), (int) state.getSize());
        return allValues (fresh);
    }

    class CoordinateSetsWindow : public qev::test::EditorFixture
    {
    };

    TEST_F (CoordinateSetsWindow, AHostsChangeOfOneSetGivesTheOtherTheSameValuesWindowOpenOrClosed)
    {
        // Changes in turn, each settled before the next; after each, the
        // values of the other set with the window open and closed, and no
        // write to a parameter the change does not move. (A distance beyond
        // the walls holds the point in the room, and the spherical set
        // follows the point there: its angles move too.)
        struct Step
        {
            Values change;
            std::vector<const char*> unmoved;
            std::vector<const char*> otherSet;
        };
        const std::vector<const char*> cartesian { "x", "y", "z" }, spherical { "azimuth", "elevation", "distance" };
        const std::vector<Step> steps {
            { { { "azimuth", 37.5f } }, { "y", "elevation", "distance" }, cartesian },
            { { { "elevation", 11.11f } }, { "azimuth", "distance" }, cartesian },
            { { { "distance", 3.3f } }, { "azimuth", "elevation" }, cartesian },
            { { { "distance", 25.0f } }, {}, { "x", "y", "z", "azimuth", "elevation" } }, // beyond the walls
            { { { "x", -1.25f } }, { "y", "z" }, spherical },
            { { { "y", 0.75f } }, { "x", "z", "azimuth" }, spherical },
            { { { "z", -2.5f } }, { "x", "y" }, spherical },
        };

        std::vector<Snapshot> afterEachStep[2];
        for (const bool windowOpen : { false, true })
        {
            SCOPED_TRACE (windowOpen ? "window open" : "window closed");
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            Editor* window = windowOpen ? &open() : nullptr;
            // The spherical tab, as a user who types in both sets would have.
            hostSets (*processor, { { "spherical", 1.0f }, { "cartesian", 0.0f } });
            ASSERT_TRUE (settleAll (*processor, window));

            for (const auto& step : steps)
            {
                SCOPED_TRACE (step.change.front().first);
                const Writes writes (*processor);
                hostSets (*processor, step.change);
                ASSERT_TRUE (settleAll (*processor, window));
                for (const char* id : step.unmoved)
                    EXPECT_EQ (writes.of (id), 0) << id << " was written";
                afterEachStep[windowOpen ? 1 : 0].push_back (allValues (*processor));
            }
        }

        ASSERT_EQ (afterEachStep[0].size(), steps.size());
        ASSERT_EQ (afterEachStep[1].size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
        {
            SCOPED_TRACE (steps[i].change.front().first);
            for (const char* id : steps[i].otherSet)
            {
                const auto index = (size_t) ids::indexOf (id);
                EXPECT_EQ (afterEachStep[1][i][index], afterEachStep[0][i][index]) << id;
            }
        }
        // The values themselves, to the precision of single-precision sines.
        const auto& afterElevation = afterEachStep[0][1];
        EXPECT_NEAR (afterElevation[(size_t) ids::indexOf ("y")], 2.0 * std::sin (11.11 * 3.14159265358979 / 180.0),
                     1.0e-5);
    }

    // A control the window reacts to, the state a host set up before the
    // window opened, and the user's first change of that control.
    struct FirstChange
    {
        const char* what;
        Values setUp;
        std::function<void (Editor&)> change;
    };

    void turn (juce::Slider& dial, double value) { dial.setValue (value, juce::sendNotificationSync); }

    /** A user's click, delivered through the message loop. */
    void click (juce::Button& button) { button.triggerClick(); }

    std::vector<FirstChange> firstChanges()
    {
        const Values position { { "spherical", 1.0f }, { "cartesian", 0.0f }, { "distScaler", 2.0f },
                                { "x", 0.0f },         { "y", 0.0f },         { "z", 4.0f },
                                { "azimuth", 0.0f },   { "elevation", 0.0f }, { "distance", 4.0f } };
        const Values settings { { "side", 1.0f },       { "threeD", 0.0f },      { "hrtfButton", 1.0f },
                                { "sizeButton", 0.0f }, { "trebleBoost", 1.0f }, { "roomPreset", 3.0f } };
        const Values motionOn { { "motion", 1.0f },
                                { "cartesian", 0.0f },
                                { "highQuality", 1.0f },
                                { "standardQuality", 0.0f },
                                { "distScaler", 2.0f } };
        return {
            { "the scale", position, [] (Editor& e) { turn (*EditorProbe (e).distanceScalerDial(), 3.0); } },
            { "x", position, [] (Editor& e) { turn (*EditorProbe (e).cartesianPanel()->xSlider, 1.5); } },
            { "y", position, [] (Editor& e) { turn (*EditorProbe (e).cartesianPanel()->ySlider, -1.0); } },
            { "z", position, [] (Editor& e) { turn (*EditorProbe (e).cartesianPanel()->zSlider, 2.0); } },
            { "azimuth", position, [] (Editor& e) { turn (*EditorProbe (e).sphericalPanel()->azimuthSlider, 90.0); } },
            { "elevation", position,
              [] (Editor& e) { turn (*EditorProbe (e).sphericalPanel()->elevationSlider, 30.0); } },
            { "distance", position, [] (Editor& e) { turn (*EditorProbe (e).sphericalPanel()->distanceSlider, 1.5); } },
            { "the room's width", position, [] (Editor& e) { turn (*EditorProbe (e).sizePanel()->widthSlider, 4.0); } },
            { "the room preset", settings,
              [] (Editor& e) { EditorProbe (e).roomPresetSelector().setSelectedId (5, juce::sendNotificationSync); } },
            { "a tab", settings, [] (Editor& e) { click (EditorProbe (e).sizeTab()); } },
            { "a view", settings, [] (Editor& e) { click (EditorProbe (e).topViewButton()); } },
            { "a boost", settings, [] (Editor& e) { click (EditorProbe (e).masterPanel()->bassBoostButton); } },
            { "the motion tab, shown on", motionOn, [] (Editor& e) { click (EditorProbe (e).motionTab()); } },
            { "the motion tab, shown off", settings, [] (Editor& e) { click (EditorProbe (e).motionTab()); } },
        };
    }

    TEST_F (CoordinateSetsWindow, AfterARestoreTheUsersFirstChangeDoesWhatItDoesWithoutOne)
    {
        for (const auto& c : firstChanges())
        {
            SCOPED_TRACE (c.what);
            Snapshot before[2], after[2];
            for (const bool restoredFirst : { false, true })
            {
                close();
                processor = std::make_unique<VstpluginAudioProcessor>();
                if (restoredFirst)
                {
                    VstpluginAudioProcessor source;
                    hostSets (source, c.setUp);
                    ASSERT_TRUE (settleAll (source, nullptr));
                    const auto state = savedState (source);
                    processor->setStateInformation (state.getData(), (int) state.getSize());
                }
                else
                {
                    hostSets (*processor, c.setUp);
                }
                ASSERT_TRUE (settleAll (*processor, nullptr));
                auto& e = open();
                ASSERT_TRUE (settleAll (*processor, &e));
                before[restoredFirst] = allValues (*processor);

                c.change (e);
                ASSERT_TRUE (settleAll (*processor, &e));
                after[restoredFirst] = allValues (*processor);
            }
            ASSERT_EQ (differences (before[1], before[0]), "") << "both start from the same values";
            EXPECT_EQ (differences (after[1], after[0]), "") << "the change did the same";
            EXPECT_NE (differences (after[1], before[1]), "") << "the change did something";
        }
    }

    TEST_F (CoordinateSetsWindow, AScaleTurnedAfterARestoreKeepsTheSourceInTheNewRoom)
    {
        // Restored at scale 2 with the source 4 m ahead: scale 3 keeps it in
        // the room divided by 3 (length 18: 3 m ahead), and the distance too.
        VstpluginAudioProcessor source;
        hostSets (source, firstChanges().front().setUp);
        ASSERT_TRUE (settleAll (source, nullptr));
        const auto state = savedState (source);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        auto& e = open();
        ASSERT_TRUE (settleAll (*processor, &e));
        turn (*EditorProbe (e).distanceScalerDial(), 3.0);
        ASSERT_TRUE (settleAll (*processor, &e));
        EXPECT_FLOAT_EQ (parameter ("z"), 3.0f);
        EXPECT_FLOAT_EQ (parameter ("distance"), 3.0f);
        EXPECT_NEAR (EditorProbe (e).cartesianPanel()->zSlider->getMaximum(), 3.0, 1.0e-5);
    }

    // A host's change of a value the state also holds, then the restore of
    // that state, the window open: the state's values stay, as a fresh
    // instance reads them.
    struct ChangeThenRestore
    {
        const char* what;
        Values state, change;
    };

    TEST_F (CoordinateSetsWindow, AChangeMadeJustBeforeARestoreDerivesNothingAfterIt)
    {
        const std::vector<ChangeThenRestore> cases {
            { "the room preset", { { "roomPreset", 5.0f }, { "width", 25.0f } }, { { "roomPreset", 5.0f } } },
            { "azimuth",
              { { "x", 3.0f }, { "y", -2.0f }, { "z", 4.0f }, { "azimuth", 90.0f } },
              { { "azimuth", 90.0f } } },
            { "a boost",
              { { "trebleBoost", 1.0f }, { "eq_band_10", -7.0f }, { "eq_band_1", 3.0f } },
              { { "trebleBoost", 1.0f } } },
            { "the width", { { "width", 25.0f }, { "roomPreset", 5.0f }, { "x", 11.0f } }, { { "width", 25.0f } } },
        };

        for (const bool onHostThread : { false, true })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (std::string (c.what)
                              + (onHostThread ? ", on a host's thread" : ", on the message thread"));
                const auto state = savedAsAHostSavedIt (c.state);
                const auto want = restoredByAFreshInstance (state);

                for (int round = 0; round < 3; ++round)
                {
                    close();
                    processor = std::make_unique<VstpluginAudioProcessor>();
                    auto& e = open();
                    ASSERT_TRUE (settleAll (*processor, &e));

                    auto changeThenRestore = [&]
                    {
                        hostSets (*processor, c.change);
                        processor->setStateInformation (state.getData(), (int) state.getSize());
                    };
                    if (onHostThread)
                        std::thread (changeThenRestore).join();
                    else
                        changeThenRestore();
                    ASSERT_TRUE (settleAll (*processor, &e));
                    EXPECT_EQ (differences (allValues (*processor), want), "") << "round " << round;
                }
            }
    }

    TEST_F (CoordinateSetsWindow, AStateRestoredWhileTheWindowIsOpenReadsBackAsAFreshInstanceReadsIt)
    {
        // States whose values a reaction would rewrite if it took them for a
        // change: coordinate sets that disagree, a scale away from 1 with the
        // source outside the room it gives, every choice of a group on.
        auto cases = qev::test::restoredStateCases();
        cases.push_back ({ "a scale of 2, the source beyond its room, two views and two tabs on",
                           { { "distScaler", 2 },
                             { "x", 5 },
                             { "z", -8 },
                             { "azimuth", 30 },
                             { "distance", 12 },
                             { "threeD", 1 },
                             { "top", 1 },
                             { "spherical", 1 },
                             { "cartesian", 1 } } });

        for (const bool onHostThread : { false, true })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.what + (onHostThread ? ", restored on a host's thread" : ", on the message thread"));
                const auto state = savedCaseAsAHostSavedIt (c.values);
                const auto want = restoredByAFreshInstance (state);

                close();
                processor = std::make_unique<VstpluginAudioProcessor>();
                auto& e = open();
                ASSERT_TRUE (settleAll (*processor, &e));
                auto restore = [&] { processor->setStateInformation (state.getData(), (int) state.getSize()); };
                if (onHostThread)
                    std::thread (restore).join();
                else
                    restore();
                ASSERT_TRUE (settleAll (*processor, &e));
                EXPECT_EQ (differences (allValues (*processor), want), "");
            }
    }
}

namespace
{
    // A VST3 host hands every value the plug-in writes back to it (through
    // its process calls, on its own thread), sometimes only after a restore
    // has replaced that value. The echo is no input; the restored value,
    // which is what is heard, goes back into the parameter, so that the host
    // and a save hold it, with the window open as with it closed.
    TEST_F (CoordinateSetsWindow, AnEchoOfAWriteFromBeforeARestoreLeavesTheRestoredValue)
    {
        // Treble on with bands that are not its curve.
        const auto state = savedAsAHostSavedIt ({ { "trebleBoost", 1.0f }, { "eq_band_10", -7.0f } });
        const auto want = restoredByAFreshInstance (state);

        for (const bool windowOpen : { false, true })
        {
            SCOPED_TRACE (windowOpen ? "window open" : "window closed");
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            Editor* window = windowOpen ? &open() : nullptr;
            ASSERT_TRUE (settleAll (*processor, window));

            // The host switches the treble on: the plug-in writes its curve.
            hostSets (*processor, { { "trebleBoost", 1.0f } });
            ASSERT_TRUE (settleAll (*processor, window));
            ASSERT_EQ (parameter ("eq_band_10"), 4.0f);

            processor->setStateInformation (state.getData(), (int) state.getSize());
            std::thread ([this] { processor_test::setAsHost (*processor, "eq_band_10", 4.0f); }).join();
            ASSERT_TRUE (settleAll (*processor, window));
            EXPECT_EQ (differences (allValues (*processor), want), "");
        }
    }
}
