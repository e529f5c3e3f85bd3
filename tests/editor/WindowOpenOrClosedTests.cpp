// The parameter rules with the window open: the processor's writer is the one
// writer of every derived value, so a room shrunk under a restored source
// writes each derived value once; worked examples end on the same values and
// heard position with the window open as with it closed; and so does every
// sequence of host and user inputs on the controls the window reacts to, on
// each tab, with or without a restore first.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/processor/ProcessorAudioSupport.h"
#include "tests/processor/ProcessorProbe.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;
    using Values = std::vector<std::pair<const char*, float>>;
    using qev::test::allValues;
    using qev::test::differences;
    using qev::test::settleAll;
    using qev::test::Snapshot;

    /** Who sets a value: a host (through the processor's gate) or the user
        (a control of the window; with the window closed, what that control
        writes). */
    enum class Who
    {
        host,
        user
    };

    struct Step
    {
        Who who;
        const char* id;
        float value;
    };

    bool is (const char* id, const char* other) { return juce::String (id) == other; }

    /** The window's dial for a parameter, or null. */
    juce::Slider* dialOf (Editor& e, const char* id)
    {
        EditorProbe probe (e);
        auto& spherical = *probe.sphericalPanel();
        auto& cartesian = *probe.cartesianPanel();
        auto& size = *probe.sizePanel();
        auto& walls = *probe.gainPanel();
        const std::pair<const char*, juce::Slider*> dials[] = {
            { "x", cartesian.xSlider.get() },
            { "y", cartesian.ySlider.get() },
            { "z", cartesian.zSlider.get() },
            { "azimuth", spherical.azimuthSlider.get() },
            { "elevation", spherical.elevationSlider.get() },
            { "distance", spherical.distanceSlider.get() },
            { "distScaler", probe.distanceScalerDial().get() },
            { "width", size.widthSlider.get() },
            { "length", size.lengthSlider.get() },
            { "height", size.heightSlider.get() },
            { "left", walls.leftDial.get() },
            { "right", walls.rightDial.get() },
            { "front", walls.frontDial.get() },
            { "back", walls.backDial.get() },
            { "ceiling", walls.ceilingDial.get() },
            { "floor", walls.floorDial.get() },
        };
        for (const auto& [dialId, dial] : dials)
            if (is (id, dialId))
                return dial;
        return nullptr;
    }

    /** The window's toggle for a parameter, or null. */
    juce::Button* toggleOf (Editor& e, const char* id)
    {
        EditorProbe probe (e);
        const std::pair<const char*, juce::Button*> toggles[] = {
            { "trebleBoost", &probe.masterPanel()->trebleBoostButton },
            { "bassBoost", &probe.masterPanel()->bassBoostButton },
            { "spherical", &probe.sphericalTab() },
            { "cartesian", &probe.cartesianTab() },
            { "motion", &probe.motionTab() },
        };
        for (const auto& [toggleId, toggle] : toggles)
            if (is (id, toggleId))
                return toggle;
        return nullptr;
    }

    /** The dials whose gesture's end has the processor keep the scaled
        source at least 1 m from the listener. */
    bool endsSourceGesture (const char* id)
    {
        return is (id, "x") || is (id, "y") || is (id, "z") || is (id, "distScaler");
    }

    const char* const upperTabs[] = { "spherical", "cartesian", "motion" };

    bool isTab (const char* id) { return is (id, "spherical") || is (id, "cartesian") || is (id, "motion"); }

    /** The user's step through the open window's control: a gesture on a
        dial, a choice in the preset menu, a click on a toggle or a tab. */
    void userStep (Editor& e, const Step& step)
    {
        if (auto* dial = dialOf (e, step.id))
        {
            const juce::Slider::ScopedDragNotification gesture (*dial);
            dial->setValue (step.value, juce::sendNotificationSync);
        }
        else if (is (step.id, "roomPreset"))
        {
            EditorProbe (e).roomPresetSelector().setSelectedId ((int) step.value, juce::sendNotificationSync);
        }
        else if (auto* toggle = toggleOf (e, step.id))
        {
            // A tab is clicked to choose it; a boost to change it.
            if (isTab (step.id) || toggle->getToggleState() != (step.value >= 0.5f))
                toggle->triggerClick();
        }
        else
        {
            ADD_FAILURE() << "the window has no control for " << step.id;
        }
        EXPECT_TRUE (qev::test::deliverPosted());
    }

    /** The user's own edit with the window closed: the parameter set as a
        control sets it, only where its value changes. */
    void userEdit (VstpluginAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        if (parameter->getValue() != parameter->convertTo0to1 (value))
            processor_test::setWithGesture (p, id, value);
    }

    /** What the user's step writes, with the window closed. A click on a tab
        writes the tab on, also when it is on already (the window writes the
        choice again); the processor's rule does the rest. */
    void userStepClosed (VstpluginAudioProcessor& p, const Step& step)
    {
        if (isTab (step.id))
        {
            processor_test::setWithGesture (p, step.id, 1.0f);
            return;
        }
        userEdit (p, step.id, step.value);
        if (endsSourceGesture (step.id))
            p.sourceGestureEnded();
    }

    /** Where a run ends: every parameter's value and what is heard. */
    struct Outcome
    {
        Snapshot values {};
        qev::rules::Heard heard;
    };

    std::string heardApart (const qev::rules::Heard& got, const qev::rules::Heard& want)
    {
        std::string text;
        auto compare = [&text] (const std::string& what, float a, float b)
        {
            if (a != b)
                text += what + " " + std::to_string (a) + " (want " + std::to_string (b) + ")\n";
        };
        compare ("heard x", got.position.x, want.position.x);
        compare ("heard y", got.position.y, want.position.y);
        compare ("heard z", got.position.z, want.position.z);
        compare ("heard scale", got.scale, want.scale);
        for (size_t band = 0; band < got.bands.size(); ++band)
            compare ("heard band " + std::to_string (band + 1), got.bands[band], want.bands[band]);
        return text;
    }

    Values tabValues (const char* tab)
    {
        return { { "spherical", is (tab, "spherical") ? 1.0f : 0.0f },
                 { "cartesian", is (tab, "cartesian") ? 1.0f : 0.0f },
                 { "motion", is (tab, "motion") ? 1.0f : 0.0f } };
    }

    class WindowOpenOrClosed : public qev::test::EditorFixture
    {
    protected:
        /** A fresh processor on the tab, set by a host; with `restored`,
            restored from a state that holds the tab and these values
            instead. The window, when asked for, opens after that. */
        Editor* start (const char* tab, const Values& restored, bool restoreFirst, bool windowOpen)
        {
            close();
            processor = playing ? processor_test::makeReadyProcessor ({}) : std::make_unique<VstpluginAudioProcessor>();
            if (restoreFirst)
            {
                auto values = tabValues (tab);
                values.insert (values.end(), restored.begin(), restored.end());
                const auto state = processor_test::stateHolding (values);
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                for (const auto& [id, value] : tabValues (tab))
                    processor_test::setAsHost (*processor, id, value);
            }
            EXPECT_TRUE (settleAll (*processor, nullptr));
            if (! windowOpen)
                return nullptr;
            auto* window = &open();
            EXPECT_TRUE (settleAll (*processor, window));
            return window;
        }

        /** The steps in turn, each settled before the next. */
        void take (Editor* window, const std::vector<Step>& steps)
        {
            for (const auto& step : steps)
            {
                SCOPED_TRACE (std::string (step.who == Who::host ? "host " : "user ") + step.id + " "
                              + std::to_string (step.value));
                if (step.who == Who::host)
                    processor_test::setAsHost (*processor, step.id, step.value);
                else if (window != nullptr)
                    userStep (*window, step);
                else
                    userStepClosed (*processor, step);
                ASSERT_TRUE (settleAll (*processor, window));
                if (playing)
                    play();
            }
        }

        /** Blocks of silence, as a host that plays between its changes:
            more than the stretches in which the host may hand back an edit
            the writer just made, so that the host's next value is its own
            even where it equals that edit. */
        void play()
        {
            constexpr int blocks = 9;
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            for (int i = 0; i < blocks; ++i)
            {
                block.clear();
                processor->processBlock (block, midi);
            }
        }

        Outcome outcome() { return { allValues (*processor), ProcessorProbe (*processor).heard() }; }

        Outcome run (const char* tab, const Values& restored, bool restoreFirst, bool windowOpen,
                     const std::vector<Step>& steps)
        {
            auto* window = start (tab, restored, restoreFirst, windowOpen);
            take (window, steps);
            return outcome();
        }

        /** A prepared processor whose blocks run between the steps. */
        bool playing = false;
    };

    //==============================================================================
    TEST_F (WindowOpenOrClosed, ARoomShrunkUnderARestoredSourceWritesEachDerivedValueOnce)
    {
        // Saved on the spherical tab with the source straight ahead; the room
        // then shrinks so that z no longer fits the room divided by the
        // scale: z and the distance are written once each, at the wall (the
        // length's half over the scale), and nothing more is written.
        struct Shrink
        {
            const char* what;
            float savedZ;
            std::function<void (VstpluginAudioProcessor&, Editor&)> act;
            float length;
            int preset;
        };
        const std::vector<Shrink> shrinks {
            { "the user turns the length dial to 6", 4.0f,
              [] (VstpluginAudioProcessor&, Editor& e) {
                  userStep (e, { Who::user, "length", 6.0f });
              },
              6.0f, 18 },
            { "the host sets the length to 6", 4.0f,
              [] (VstpluginAudioProcessor& p, Editor&) { processor_test::setAsHost (p, "length", 6.0f); }, 6.0f, 18 },
            { "the user chooses Bathroom (length 6.4) in the preset menu", 8.0f,
              [] (VstpluginAudioProcessor&, Editor& e) {
                  userStep (e, { Who::user, "roomPreset", 2.0f });
              },
              6.4f, 2 },
        };
        for (const float scale : { 1.0f, 2.0f })
            for (const auto& shrink : shrinks)
            {
                SCOPED_TRACE (std::string (shrink.what) + ", scale " + std::to_string (scale));
                const float wall = shrink.length / 2.0f / scale;
                ASSERT_LT (wall, shrink.savedZ);
                auto* window = start ("spherical",
                                      { { "distScaler", scale },
                                        { "x", 0.0f },
                                        { "y", 0.0f },
                                        { "z", shrink.savedZ },
                                        { "azimuth", 0.0f },
                                        { "elevation", 0.0f },
                                        { "distance", shrink.savedZ } },
                                      true, true);
                ASSERT_NE (window, nullptr);

                qev::test::ParameterWrites writes (*processor);
                shrink.act (*processor, *window);
                runProcessorPolls (3);
                EXPECT_NEAR (parameter ("z"), wall, 1.0e-5);
                EXPECT_NEAR (parameter ("distance"), wall, 1.0e-5);
                for (const char* unmoved : { "x", "y", "azimuth", "elevation" })
                    EXPECT_EQ (parameter (unmoved), 0.0f) << unmoved;
                EXPECT_NEAR (parameter ("length"), shrink.length, 1.0e-5);
                EXPECT_EQ (parameter ("roomPreset"), (float) shrink.preset);
                const auto heard = ProcessorProbe (*processor).heardPosition();
                EXPECT_NEAR (heard.z, wall, 1.0e-5);
                EXPECT_EQ (heard.x, 0.0f);
                EXPECT_EQ (heard.y, 0.0f);

                EXPECT_EQ (writes.of ("distance"), 1);
                EXPECT_EQ (writes.of ("z"), 1);
                EXPECT_EQ (writes.writtenMoreThan (1), "") << "each value is written once";
                const int written = writes.total();
                runProcessorPolls (20);
                EXPECT_EQ (writes.total(), written) << "writes after the values had settled:\n"
                                                    << writes.writtenMoreThan (1);
            }
    }

    //==============================================================================
    /** Inputs in turn from a start on a tab, and where they end, worked out
        by hand: the source kept in the room divided by the scale (12 x 8 x
        18 m: x within 6 m, y within 4 m, z within 9 m at scale 1), the
        spherical set following the point the room moved it to, angles held
        to 0.01 degrees. */
    struct WorkedExample
    {
        const char* what;
        const char* tab;
        std::vector<Step> steps;
        float x, y, z, azimuth, elevation, distance, scale;
    };

    TEST_F (WindowOpenOrClosed, WorkedExamplesEndOnTheSameValuesAndHeardPositionOpenAndClosed)
    {
        const std::vector<WorkedExample> examples {
            // y = 10 sin 60 = 8.66 is held at the ceiling: (0, 4, 5),
            // elevation atan (4 / 5), distance sqrt (41).
            { "past the ceiling on the spherical tab",
              "spherical",
              { { Who::host, "azimuth", 0.0f }, { Who::host, "elevation", 60.0f }, { Who::host, "distance", 10.0f } },
              0.0f,
              4.0f,
              5.0f,
              0.0f,
              38.66f,
              6.4031f,
              1.0f },
            // (8.49, 8.49, 0) is held at (6, 4, 0): azimuth 90, elevation
            // atan (4 / 6), distance sqrt (52). The host's azimuth -30 then
            // names its point (-30, 45, 12) = (-4.2426, 8.4853, 7.3485), held
            // at y 4: elevation atan (4 / sqrt (72)), distance sqrt (88).
            { "past two walls, then the host turns it",
              "spherical",
              { { Who::host, "azimuth", 90.0f },
                { Who::host, "elevation", 45.0f },
                { Who::host, "distance", 12.0f },
                { Who::host, "azimuth", -30.0f } },
              -4.2426f,
              4.0f,
              7.3485f,
              -30.0f,
              25.24f,
              9.3808f,
              1.0f },
            // The user's azimuth -30 turns the set as shown: the horizontal
            // distance 7.2111 cos 33.69 = 6 gives (6 sin -30, 4, 6 cos -30).
            { "past two walls, then the user turns it",
              "spherical",
              { { Who::host, "azimuth", 90.0f },
                { Who::host, "elevation", 45.0f },
                { Who::host, "distance", 12.0f },
                { Who::user, "azimuth", -30.0f } },
              -3.0f,
              4.0f,
              5.1962f,
              -30.0f,
              33.69f,
              7.2111f,
              1.0f },
            // z 4 at scale 3 is held at 18 / 3 / 2 = 3; elevation 30 then
            // gives (0, 1.5, 2.598), y held at 8 / 3 / 2 = 1.3333: elevation
            // atan (1.3333 / 2.5981), distance sqrt (1.7778 + 6.75).
            { "the user's scale, then elevation",
              "spherical",
              { { Who::host, "z", 4.0f }, { Who::user, "distScaler", 3.0f }, { Who::user, "elevation", 30.0f } },
              0.0f,
              1.3333f,
              2.5981f,
              0.0f,
              27.17f,
              2.9202f,
              3.0f },
            { "a host's scale, then elevation",
              "spherical",
              { { Who::host, "z", 4.0f }, { Who::host, "distScaler", 3.0f }, { Who::host, "elevation", 30.0f } },
              0.0f,
              1.3333f,
              2.5981f,
              0.0f,
              27.17f,
              2.9202f,
              3.0f },
            // x 40 is held at 6; z stays 2: azimuth atan (6 / 2), distance
            // sqrt (40).
            { "x beyond the wall",
              "cartesian",
              { { Who::host, "x", 40.0f } },
              6.0f,
              0.0f,
              2.0f,
              71.57f,
              0.0f,
              6.3246f,
              1.0f },
            // x 2.5, z 1 gives azimuth atan (2.5 / 1) = 68.20; distance 2
            // along it: (2 sin 68.2, 0, 2 cos 68.2).
            { "the motion tab",
              "motion",
              { { Who::host, "azimuth", -60.0f },
                { Who::host, "distance", 3.0f },
                { Who::host, "x", 2.5f },
                { Who::host, "y", 0.0f },
                { Who::host, "z", 1.0f },
                { Who::host, "distance", 2.0f } },
              1.8570f,
              0.0f,
              0.7428f,
              68.2f,
              0.0f,
              2.0f,
              1.0f },
        };

        // A host sets its values between blocks: the z of 1 the motion tab's
        // host sets is its own, not the writer's z of 1 (azimuth -60 at
        // 2 m) handed back.
        playing = true;
        for (const auto& example : examples)
        {
            SCOPED_TRACE (example.what);
            Outcome outcomes[2];
            for (const bool windowOpen : { false, true })
            {
                SCOPED_TRACE (windowOpen ? "window open" : "window closed");
                outcomes[windowOpen] = run (example.tab, {}, false, windowOpen, example.steps);
                const auto& heard = outcomes[windowOpen].heard;
                EXPECT_NEAR (parameter ("x"), example.x, 1.0e-4);
                EXPECT_NEAR (parameter ("y"), example.y, 1.0e-4);
                EXPECT_NEAR (parameter ("z"), example.z, 1.0e-4);
                EXPECT_NEAR (parameter ("azimuth"), example.azimuth, 0.006);
                EXPECT_NEAR (parameter ("elevation"), example.elevation, 0.006);
                EXPECT_NEAR (parameter ("distance"), example.distance, 1.0e-4);
                EXPECT_NEAR (parameter ("distScaler"), example.scale, 1.0e-6);
                EXPECT_NEAR (heard.position.x, example.x, 1.0e-4);
                EXPECT_NEAR (heard.position.y, example.y, 1.0e-4);
                EXPECT_NEAR (heard.position.z, example.z, 1.0e-4);
                EXPECT_NEAR (heard.scale, example.scale, 1.0e-6);
            }
            EXPECT_EQ (differences (outcomes[1].values, outcomes[0].values), "");
            EXPECT_EQ (heardApart (outcomes[1].heard, outcomes[0].heard), "");
        }
    }

    //==============================================================================
    /** A state a host hands back: the source at a scale of 2 with coordinate
        sets that disagree, a preset whose width differs from its row, the
        treble boost on over flat bands. */
    const Values restoredState { { "distScaler", 2.0f }, { "x", 1.25f },         { "y", 0.5f },
                                 { "z", 3.0f },          { "azimuth", -120.0f }, { "elevation", 10.0f },
                                 { "distance", 7.0f },   { "roomPreset", 3.0f }, { "width", 20.0f },
                                 { "trebleBoost", 1.0f } };

    struct InputSequence
    {
        const char* what;
        std::vector<Step> steps;
    };

    // Every control the window reacts to, set by the host and by the user.
    // The user's values lie within the ranges the dials show (a dial holds
    // a value at its end, which the parameter then holds).
    const std::vector<InputSequence>& inputSequences()
    {
        using W = Who;
        static const std::vector<InputSequence> sequences {
            { "the user's x, y and z", { { W::user, "x", 2.5f }, { W::user, "y", -1.0f }, { W::user, "z", 0.5f } } },
            { "the user's x and z closer than 1 m", { { W::user, "x", 0.3f }, { W::user, "z", 0.2f } } },
            { "the host's x, y and z, x beyond the wall",
              { { W::host, "x", 40.0f }, { W::host, "y", -3.0f }, { W::host, "z", 1.0f } } },
            { "the user's azimuth, elevation and distance",
              { { W::user, "azimuth", 120.0f }, { W::user, "elevation", -20.0f }, { W::user, "distance", 4.0f } } },
            { "the host's spherical set past the walls",
              { { W::host, "azimuth", 45.0f }, { W::host, "elevation", 60.0f }, { W::host, "distance", 20.0f } } },
            { "the user's scale, then elevation",
              { { W::user, "distScaler", 3.0f }, { W::user, "elevation", 30.0f } } },
            { "the host's scales",
              { { W::host, "z", 4.0f }, { W::host, "distScaler", 0.5f }, { W::host, "distScaler", 2.0f } } },
            { "the user's room size",
              { { W::user, "width", 4.0f }, { W::user, "length", 6.0f }, { W::user, "height", 3.0f } } },
            { "the host's room size",
              { { W::host, "length", 6.0f }, { W::host, "width", 30.0f }, { W::host, "height", 2.5f } } },
            { "the user's walls",
              { { W::user, "left", 0.3f }, { W::user, "ceiling", 0.9f }, { W::user, "floor", 0.1f } } },
            { "the host's walls",
              { { W::host, "right", 0.2f }, { W::host, "back", 0.95f }, { W::host, "front", 0.1f } } },
            { "the user's presets",
              { { W::user, "roomPreset", 2.0f }, { W::user, "width", 5.0f }, { W::user, "roomPreset", 18.0f } } },
            { "the host's presets",
              { { W::host, "roomPreset", 12.0f }, { W::host, "left", 0.5f }, { W::host, "roomPreset", 24.0f } } },
            { "the user's boosts",
              { { W::user, "trebleBoost", 1.0f }, { W::user, "bassBoost", 1.0f }, { W::user, "trebleBoost", 0.0f } } },
            { "the host's boosts",
              { { W::host, "bassBoost", 1.0f }, { W::host, "trebleBoost", 1.0f }, { W::host, "bassBoost", 0.0f } } },
            { "the user's tabs",
              { { W::user, "spherical", 1.0f },
                { W::user, "azimuth", 60.0f },
                { W::user, "motion", 1.0f },
                { W::user, "x", 1.0f },
                { W::user, "cartesian", 1.0f },
                { W::user, "z", 3.0f } } },
            { "the host's tabs",
              { { W::host, "motion", 1.0f },
                { W::host, "spherical", 1.0f },
                { W::host, "x", 3.0f },
                { W::host, "cartesian", 1.0f },
                { W::host, "motion", 0.0f },
                { W::host, "azimuth", -45.0f } } },
        };
        return sequences;
    }

    TEST_F (WindowOpenOrClosed, EveryInputSequenceEndsOnTheSameValuesAndHeardPositionOpenAndClosed)
    {
        // A host plays between its changes: a value it sets is its own, never
        // a value the writer wrote lately that the window's timing would make
        // count as handed back or not.
        playing = true;
        for (const auto& sequence : inputSequences())
            for (const char* tab : upperTabs)
                for (const bool restoreFirst : { false, true })
                {
                    SCOPED_TRACE (std::string (sequence.what) + ", " + tab + " tab"
                                  + (restoreFirst ? ", after a restore" : ""));
                    const auto closed = run (tab, restoredState, restoreFirst, false, sequence.steps);
                    start (tab, restoredState, restoreFirst, false);
                    const auto before = allValues (*processor);
                    const auto opened = run (tab, restoredState, restoreFirst, true, sequence.steps);
                    EXPECT_EQ (differences (opened.values, closed.values), "");
                    EXPECT_EQ (heardApart (opened.heard, closed.heard), "");
                    EXPECT_NE (differences (closed.values, before), "") << "the inputs changed something";
                }
    }
}
