// The window as a Linux VST3 host builds it: on the host's own thread,
// where the framework hands each attachment its control's first value later,
// from the message thread. Whichever thread builds it, the window shows the
// parameters from the start and writes none of them.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "processor/rules/BoostCurves.h"
#include "processor/ParameterIDs.h"
#include "tests/processor/ProcessorAudioSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;

    class HostThreadWindow : public qev::test::EditorFixture
    {
    protected:
        /** Every parameter's normalised value, in host order. */
        std::vector<float> values() const
        {
            std::vector<float> v;
            for (auto* p : processor->getParameters())
                v.push_back (p->getValue());
            return v;
        }

        /** The parameters that differ from `before`, by ID and value. */
        std::string changedSince (const std::vector<float>& before) const
        {
            std::string changed;
            const auto& parameters = processor->getParameters();
            for (int i = 0; i < parameters.size(); ++i)
                if (parameters[i]->getValue() != before[(size_t) i])
                {
                    const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]).paramID;
                    changed += id.toStdString() + " " + std::to_string (before[(size_t) i]) + " -> "
                            + std::to_string (parameters[i]->getValue()) + "\n";
                }
            return changed;
        }

        void setAll (const std::vector<std::pair<const char*, float>>& saved)
        {
            for (const auto& [id, value] : saved)
                setParameter (id, value);
        }
    };

    /** The controls of the window that show a value, each with its
        parameter, and the grid the control shows values on where it is
        coarser than the parameter's (the distance dial's 0.01 m: a derived
        distance between two of its steps shows at the nearer). */
    struct Shown
    {
        const char* id;
        double (*read) (Editor&);
        double grid = 0.0;
    };

    double dial (const juce::Slider* s) { return s != nullptr ? s->getValue() : -1.0e9; }

    const Shown shownValues[] = {
        // clang-format off
        { "x",               [] (Editor& e) { return dial (EditorProbe (e).cartesianPanel()->xSlider.get()); } },
        { "y",               [] (Editor& e) { return dial (EditorProbe (e).cartesianPanel()->ySlider.get()); } },
        { "z",               [] (Editor& e) { return dial (EditorProbe (e).cartesianPanel()->zSlider.get()); } },
        { "azimuth",         [] (Editor& e) { return dial (EditorProbe (e).sphericalPanel()->azimuthSlider.get()); } },
        { "elevation",       [] (Editor& e) { return dial (EditorProbe (e).sphericalPanel()->elevationSlider.get()); } },
        { "distance",        [] (Editor& e) { return dial (EditorProbe (e).sphericalPanel()->distanceSlider.get()); }, 0.01 },
        { "distScaler",      [] (Editor& e) { return dial (EditorProbe (e).distanceScalerDial().get()); } },
        { "width",           [] (Editor& e) { return dial (EditorProbe (e).sizePanel()->widthSlider.get()); } },
        { "motionScaler",    [] (Editor& e) { return dial (EditorProbe (e).motionPanel()->scalerSlider.get()); } },
        { "motionBeatSpeed", [] (Editor& e) { return dial (&EditorProbe (e).motionPanel()->beatsDial); } },
        { "master_gain",     [] (Editor& e) { return dial (EditorProbe (e).masterPanel()->masterGainDial.get()); } },
        { "input_balance",   [] (Editor& e) { return dial (EditorProbe (e).masterPanel()->inputBalanceSlider.get()); } },
        { "HRTFGain",        [] (Editor& e) { return dial (EditorProbe (e).hrtfPanel()->hrtfGainSlider.get()); } },
        { "roomGain",        [] (Editor& e) { return dial (EditorProbe (e).gainPanel()->roomGainDial.get()); } },
        { "trebleBoost",     [] (Editor& e) { return EditorProbe (e).masterPanel()->trebleBoostButton.getToggleState() ? 1.0 : 0.0; } },
        { "bassBoost",       [] (Editor& e) { return EditorProbe (e).masterPanel()->bassBoostButton.getToggleState() ? 1.0 : 0.0; } },
        { "motionSync",      [] (Editor& e) { return EditorProbe (e).motionPanel()->syncButton.getToggleState() ? 1.0 : 0.0; } },
        { "highQuality",     [] (Editor& e) { return EditorProbe (e).hrtfPanel()->highQualityButton.getToggleState() ? 1.0 : 0.0; } },
        { "regularSize",     [] (Editor& e) { return EditorProbe (e).enlargeButton().getToggleState() ? 1.0 : 0.0; } },
        { "roomPreset",      [] (Editor& e) { return (double) EditorProbe (e).roomPresetSelector().getSelectedId(); } },
        // clang-format on
    };

    /** What the window shows against what the parameters hold. */
    std::string shownApart (Editor& e, const VstpluginAudioProcessor& p)
    {
        std::string apart;
        for (const auto& shown : shownValues)
        {
            const double held = p.valueTreeState.getRawParameterValue (shown.id)->load();
            const double value = shown.read (e);
            const double tolerance = juce::jmax (1.0e-4 * juce::jmax (1.0, std::abs (held)), shown.grid / 2.0);
            if (std::abs (value - held) > tolerance)
                apart += std::string (shown.id) + " shows " + std::to_string (value) + ", holds "
                        + std::to_string (held) + "\n";
        }
        return apart;
    }

    TEST_F (HostThreadWindow, OpeningShowsTheParametersAtOnceAndWritesNone)
    {
        // Values a user leaves and a host sets: the source in both coordinate
        // sets at a distance scale of 2, a path's size, beats between whole
        // bars, gains, both boosts over bands the host moved since, a room
        // preset whose width the host changed, and views and qualities the
        // tab would otherwise choose.
        const std::vector<std::pair<const char*, float>> common {
            { "distScaler", 2.0f },
            { "x", 2.0f },
            { "y", 1.0f },
            { "z", 3.0f },
            { "azimuth", 33.69f },
            { "elevation", 15.5f },
            { "distance", 3.74f },
            { "motionScaler", 70.0f },
            { "motionBeatSpeed", 1.25f },
            { "motionSync", 1.0f },
            { "motionFree", 0.0f },
            { "master_gain", -6.0f },
            { "input_balance", 0.25f },
            { "HRTFGain", 3.0f },
            { "roomGain", -2.0f },
            { "roomPreset", 12.0f },
            { "width", 20.0f },
            { "highQuality", 1.0f },
            { "standardQuality", 0.0f },
            { "hrtfButton", 1.0f },
            { "sizeButton", 0.0f },
            { "trebleBoost", 1.0f },
            { "bassBoost", 1.0f },
        };
        struct Case
        {
            const char* name;
            bool hostThread, probe, highResolution;
            const char* tab;
        };
        const Case cases[] = {
            { "message thread, regular, spherical", false, false, false, "spherical" },
            { "message thread, high resolution, motion", false, false, true, "motion" },
            { "host thread, regular, spherical", true, false, false, "spherical" },
            { "host thread after a probe, regular, motion", true, true, false, "motion" },
            { "host thread, high resolution, spherical", true, false, true, "spherical" },
            { "host thread after a probe, high resolution, motion", true, true, true, "motion" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            setAll (common);
            setAll ({ { "spherical", 0.0f }, { "cartesian", 0.0f }, { "motion", 0.0f }, { c.tab, 1.0f } });
            setAll ({ { "regularSize", c.highResolution ? 1.0f : 0.0f },
                      { "HiResSize", c.highResolution ? 0.0f : 1.0f } });
            // The processor writes the boosts' curve; the host then moves the
            // bands, which the processor leaves as they are.
            ASSERT_TRUE (qev::test::pumpUntil ([&] { return parameter ("eq_band_1") == qev::boost::both[0]; }));
            for (auto* band : qev::ids::eqBand)
                setParameter (band, 7.0f);
            runProcessorPolls (5);
            const auto before = values();

            std::string apartWhileBuilt = "not built";
            auto& e = c.hostThread ? openOnHostThread (
                              c.probe, [&] (Editor& built) { apartWhileBuilt = shownApart (built, *processor); })
                                   : open();
            if (! c.hostThread)
                apartWhileBuilt = shownApart (e, *processor);

            EXPECT_EQ (apartWhileBuilt, "") << "the controls show the parameters as soon as the window exists";
            EXPECT_EQ (changedSince (before), "") << "building the window";
            waitForScene();
            settle();
            runReactionTicks (10);
            EXPECT_EQ (changedSince (before), "") << "the controls' first values and the reactions";
            EXPECT_EQ (shownApart (e, *processor), "");

            EXPECT_EQ (EditorProbe (e).isHiRes(), c.highResolution);
            EXPECT_EQ (e.getWidth(), c.highResolution ? 1727 : 1150);
            const bool motion = juce::String (c.tab) == "motion";
            EXPECT_EQ (EditorProbe (e).motionPanel()->isVisible(), motion);
            EXPECT_EQ (EditorProbe (e).sphericalPanel()->isVisible(), ! motion);
            EXPECT_TRUE (EditorProbe (e).hrtfPanel()->isVisible());
            EXPECT_TRUE (EditorProbe (e).motionPanel()->beatsDial.isVisible() || ! motion)
                    << "sync shows the beats dial";
        }
    }

    /** A toggle of one of the window's choices, with its parameter. */
    struct Choice
    {
        const char* id;
        juce::Button& (*toggle) (Editor&);
    };

    struct ChoiceSet
    {
        const char* name;
        std::vector<Choice> choices;
    };

    const ChoiceSet choiceSets[] = {
        // clang-format off
        { "upper tabs", { { "spherical",   [] (Editor& e) -> juce::Button& { return EditorProbe (e).sphericalTab(); } },
                          { "cartesian",   [] (Editor& e) -> juce::Button& { return EditorProbe (e).cartesianTab(); } },
                          { "motion",      [] (Editor& e) -> juce::Button& { return EditorProbe (e).motionTab(); } } } },
        { "lower tabs", { { "hrtfButton",  [] (Editor& e) -> juce::Button& { return EditorProbe (e).hrtfTab(); } },
                          { "roomButton",  [] (Editor& e) -> juce::Button& { return EditorProbe (e).roomTab(); } },
                          { "filterButton",[] (Editor& e) -> juce::Button& { return EditorProbe (e).filterTab(); } },
                          { "sizeButton",  [] (Editor& e) -> juce::Button& { return EditorProbe (e).sizeTab(); } } } },
        { "views",      { { "side",        [] (Editor& e) -> juce::Button& { return EditorProbe (e).sideViewButton(); } },
                          { "top",         [] (Editor& e) -> juce::Button& { return EditorProbe (e).topViewButton(); } },
                          { "threeD",      [] (Editor& e) -> juce::Button& { return EditorProbe (e).threeDViewButton(); } },
                          { "frontButton", [] (Editor& e) -> juce::Button& { return EditorProbe (e).frontViewButton(); } } } },
        { "size",       { { "regularSize", [] (Editor& e) -> juce::Button& { return EditorProbe (e).enlargeButton(); } },
                          { "HiResSize",   [] (Editor& e) -> juce::Button& { return EditorProbe (e).shrinkButton(); } } } },
        { "quality",    { { "highQuality", [] (Editor& e) -> juce::Button& { return EditorProbe (e).hrtfPanel()->highQualityButton; } },
                          { "standardQuality", [] (Editor& e) -> juce::Button& { return EditorProbe (e).hrtfPanel()->standardQualityButton; } } } },
        { "timing",     { { "motionSync",  [] (Editor& e) -> juce::Button& { return EditorProbe (e).motionPanel()->syncButton; } },
                          { "motionFree",  [] (Editor& e) -> juce::Button& { return EditorProbe (e).motionPanel()->freeButton; } } } },
        // clang-format on
    };

    /** The choices whose toggles differ from their parameters. */
    std::string choicesApart (Editor& e, const ChoiceSet& set, const VstpluginAudioProcessor& p)
    {
        std::string apart;
        for (const auto& c : set.choices)
        {
            const bool held = p.valueTreeState.getRawParameterValue (c.id)->load() >= 0.5f;
            if (c.toggle (e).getToggleState() != held)
                apart += std::string (c.id) + (held ? " is off, holds 1\n" : " is on, holds 0\n");
        }
        return apart;
    }

    juce::MemoryBlock savedState (VstpluginAudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    TEST_F (HostThreadWindow, ChoicesARestoreLeftOnTogetherStayOnWhenTheWindowOpensAndTheNextChoiceEndsThat)
    {
        // A restore may leave two or more choices of one group on: opening
        // the window keeps them so, on either thread, also once the controls'
        // late first values have come. After that the user's click on one
        // that is on leaves it alone on (the processor's rule, written at its
        // next polls); a host turning another on turns the clicked one off,
        // and the next click ends that again.
        enum class Way
        {
            messageThread,
            hostThread,
            hostThreadAfterProbe
        };
        const std::pair<Way, const char*> ways[] = { { Way::messageThread, "message thread" },
                                                     { Way::hostThread, "host thread" },
                                                     { Way::hostThreadAfterProbe, "host thread after a probe" } };

        for (const auto& set : choiceSets)
            for (size_t on = 2; on <= set.choices.size(); on += set.choices.size() > 2 ? set.choices.size() - 2 : 1)
                for (const auto& [way, wayName] : ways)
                {
                    SCOPED_TRACE (std::string (set.name) + ", " + std::to_string (on) + " on, " + wayName);
                    close();
                    processor = std::make_unique<VstpluginAudioProcessor>();
                    std::vector<std::pair<const char*, float>> saved;
                    for (size_t i = 0; i < set.choices.size(); ++i)
                        saved.emplace_back (set.choices[i].id, i < on ? 1.0f : 0.0f);
                    const auto state = processor_test::stateHolding (saved);
                    processor->setStateInformation (state.getData(), (int) state.getSize());
                    runProcessorPolls (2);
                    const auto before = values();
                    const auto stateBefore = savedState (*processor);

                    std::string apartWhileBuilt = "not built";
                    auto& e = way == Way::messageThread
                            ? open()
                            : openOnHostThread (way == Way::hostThreadAfterProbe,
                                                [&] (Editor& built)
                                                { apartWhileBuilt = choicesApart (built, set, *processor); });
                    if (way == Way::messageThread)
                        apartWhileBuilt = choicesApart (e, set, *processor);
                    EXPECT_EQ (apartWhileBuilt, "") << "the toggles show their parameters once built";
                    EXPECT_EQ (changedSince (before), "") << "building the window";
                    waitForScene();
                    settle();
                    runReactionTicks (5);
                    EXPECT_EQ (changedSince (before), "") << "the controls' first values and the reactions";
                    EXPECT_TRUE (savedState (*processor) == stateBefore);
                    EXPECT_EQ (choicesApart (e, set, *processor), "");

                    // A click on a choice that is on keeps it and ends the others.
                    const auto& clicked = set.choices[1];
                    click (clicked.toggle (e));
                    ASSERT_TRUE (qev::test::settleAll (*processor, &e));
                    for (const auto& c : set.choices)
                        EXPECT_EQ (parameter (c.id), &c == &clicked ? 1.0f : 0.0f) << "after the click, " << c.id;
                    EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the click";

                    // A host turning another one on turns the clicked one off.
                    const auto& chosen = set.choices[0];
                    processor_test::setAsHost (*processor, chosen.id, 1.0f);
                    ASSERT_TRUE (qev::test::settleAll (*processor, &e));
                    for (const auto& c : set.choices)
                        EXPECT_EQ (parameter (c.id), &c == &chosen ? 1.0f : 0.0f)
                                << "after the host's change, " << c.id;
                    EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the host's change";

                    click (clicked.toggle (e));
                    ASSERT_TRUE (qev::test::settleAll (*processor, &e));
                    for (const auto& c : set.choices)
                        EXPECT_EQ (parameter (c.id), &c == &clicked ? 1.0f : 0.0f) << "after the next click, " << c.id;
                    EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the next click";
                }
    }

    TEST_F (HostThreadWindow, ChoicesARestoreLeavesOnTogetherStayOnInTheOpenWindowAndAClickEndsThat)
    {
        // Restored while the window is open, a state with every choice of a
        // group on reads back so. A click on a choice that is on leaves it
        // alone on; restored so again, a host turning one off changes no
        // other, and the user's click on it leaves it alone on.
        for (const auto& set : choiceSets)
        {
            SCOPED_TRACE (set.name);
            close();
            processor = std::make_unique<VstpluginAudioProcessor>();
            std::vector<std::pair<const char*, float>> saved;
            for (const auto& c : set.choices)
                saved.emplace_back (c.id, 1.0f);
            const auto allOn = processor_test::stateHolding (saved);
            setParameter (set.choices[0].id, 1.0f);
            runProcessorPolls (2);

            auto& e = open();
            settle();
            processor->setStateInformation (allOn.getData(), (int) allOn.getSize());
            settle();
            for (const auto& c : set.choices)
                EXPECT_EQ (parameter (c.id), 1.0f) << "after the restore, " << c.id;
            EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the restore";

            const auto& clicked = set.choices[1];
            click (clicked.toggle (e));
            ASSERT_TRUE (qev::test::settleAll (*processor, &e));
            for (const auto& c : set.choices)
                EXPECT_EQ (parameter (c.id), &c == &clicked ? 1.0f : 0.0f) << "after the click, " << c.id;
            EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the click";

            processor->setStateInformation (allOn.getData(), (int) allOn.getSize());
            settle();
            // The host turns one off (long enough after the plug-in's own
            // writes that it is no hand-back of them): the others stay on;
            // the user's click on it leaves it alone on.
            const auto& chosen = set.choices[0];
            for (int block = 0; block < 10; ++block)
                processor_test::nextProcessCall (*processor);
            processor_test::setAsHost (*processor, chosen.id, 0.0f);
            ASSERT_TRUE (qev::test::settleAll (*processor, &e));
            for (const auto& c : set.choices)
                EXPECT_EQ (parameter (c.id), &c == &chosen ? 0.0f : 1.0f) << "after the host's change, " << c.id;
            EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the host's change";

            click (chosen.toggle (e));
            ASSERT_TRUE (qev::test::settleAll (*processor, &e));
            for (const auto& c : set.choices)
                EXPECT_EQ (parameter (c.id), &c == &chosen ? 1.0f : 0.0f) << "after the next click, " << c.id;
            EXPECT_EQ (choicesApart (e, set, *processor), "") << "after the next click";
        }
    }

    TEST_F (HostThreadWindow, AWindowClosedBeforeItsControlsFirstValuesArriveIsNeverTouchedAgain)
    {
        // A JUCE host's hasEditor() makes a window and drops it at once; the
        // values its controls were promised are still on their way.
        setAll ({ { "trebleBoost", 1.0f },
                  { "bassBoost", 1.0f },
                  { "motion", 1.0f },
                  { "cartesian", 0.0f },
                  { "regularSize", 1.0f },
                  { "HiResSize", 0.0f },
                  { "x", 2.0f },
                  { "motionScaler", 70.0f } });
        ASSERT_TRUE (qev::test::pumpUntil ([&] { return parameter ("eq_band_1") == qev::boost::both[0]; }));
        const auto before = values();
        for (int round = 0; round < 5; ++round)
        {
            openOnHostThread (true);
            close();
            // The first values posted to the window's controls arrive now.
            EXPECT_TRUE (qev::test::deliverPosted());
            runProcessorPolls (2);
        }
        EXPECT_EQ (changedSince (before), "");
        std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
        EXPECT_TRUE (EditorProbe::instances().empty());
    }

    TEST_F (HostThreadWindow, AHostsChangeWhileTheWindowIsBuiltHasItsReactionOnceBuilt)
    {
        // A host thread sets x beyond the room while another builds the
        // window: the window writes nothing while it is built, and the
        // processor keeps the source in the room.
        std::atomic<bool> changed { false };
        std::thread automation (
                [&]
                {
                    for (;;)
                    {
                        {
                            std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
                            if (! EditorProbe::instances().empty())
                                break;
                        }
                        std::this_thread::yield();
                    }
                    processor_test::setAsHost (*processor, "x", 20.0f);
                    changed = true;
                });
        auto& e = openOnHostThread();
        automation.join();
        ASSERT_TRUE (changed.load());
        EXPECT_TRUE (EditorProbe (e).isFullyConstructed());
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return parameter ("x") <= 6.0f; }))
                << "x is kept to half the 12 m width";
        EXPECT_NEAR (parameter ("x"), 6.0f, 1e-3);
        EXPECT_FLOAT_EQ (parameter ("width"), 12.0f);
    }
}
