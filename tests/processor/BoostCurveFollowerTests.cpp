// The boost switches without an editor: the processor's follower writes the
// switches' curve into the ten equaliser bands on the message thread when a
// switch changes, and leaves bands a state restores as they are.

#include "EqualiserBands.h"
#include "ProcessorAudioSupport.h"

#include "processor/LeadingSets.h"

#include <gtest/gtest.h>

namespace
{
    using processor_test::bandsAre;
    using processor_test::bandsOf;
    using processor_test::setValue;
    using Curve = qev::boost::Curve;

    /** Lets the processor's message-thread poller run past its idle mark
        (ten polls without a block): what it has not written by then it does
        not write. */
    void pollUntilIdle (VstpluginAudioProcessor& processor)
    {
        ASSERT_TRUE (processor_test::runPolls (processor, qev::lead::BlockClock::pollsUntilIdle + 2))
                << "the poller runs";
    }

    /** Counts the host notifications of the ten bands. */
    struct BandChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
        {
            const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]);
            if (parameter != nullptr && parameter->paramID.startsWith ("eq_band_"))
                ++changes;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    };
}

TEST (BoostCurves, EachPairOfSwitchesHasItsCurveAndItsSteps)
{
    struct Case
    {
        bool treble, bass;
        Curve last;
        int steps;
    };
    const Case cases[] = {
        { true, false, { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 }, 1 },
        { false, true, { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 }, 1 },
        { true, true, { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 }, 2 },
        { false, false, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.treble) + "," + std::to_string (c.bass));
        const auto steps = qev::boost::stepsFor (c.treble, c.bass);
        EXPECT_EQ (steps.count, c.steps);
        EXPECT_EQ (qev::boost::curveFor (c.treble, c.bass), c.last);
        if (c.steps == 2)
        {
            EXPECT_EQ (*steps.curves[0], qev::boost::treble) << "both: the treble curve first";
        }
    }
}

TEST (BoostCurveFollower, HostChangesOfTheSwitchesSetTheBandsWithoutAnEditor)
{
    VstpluginAudioProcessor processor;
    ASSERT_EQ (processor.getActiveEditor(), nullptr);

    // Transitions in a row, each from the state the one before left.
    struct Step
    {
        float treble, bass;
        Curve bands;
    };
    const Step steps[] = {
        { 1, 0, qev::boost::treble }, { 1, 1, qev::boost::both }, { 0, 1, qev::boost::bass },
        { 0, 0, qev::boost::flat },   { 1, 1, qev::boost::both }, { 0, 0, qev::boost::flat },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (std::to_string (step.treble) + "," + std::to_string (step.bass));
        setValue (processor, qev::ids::trebleBoost, step.treble);
        setValue (processor, qev::ids::bassBoost, step.bass);
        EXPECT_TRUE (processor_test::pumpUntil ([&] { return bandsAre (processor, step.bands); }));
    }
}

TEST (BoostCurveFollower, LeavesTheBandsAloneWhileTheSwitchesStayAsTheyAre)
{
    VstpluginAudioProcessor processor;
    setValue (processor, qev::ids::trebleBoost, 1.0f);
    ASSERT_TRUE (processor_test::pumpUntil ([&] { return bandsAre (processor, qev::boost::treble); }));

    // A host's own edit of a band stays while the switches do not change.
    setValue (processor, "eq_band_3", 7.0f);
    pollUntilIdle (processor);
    EXPECT_FLOAT_EQ (bandsOf (processor)[2], 7.0f);

    // Switching bass on writes the whole combined curve over it; of the
    // bands, only those whose value changes are reported to the host.
    BandChangeCounter counter;
    processor.addListener (&counter);
    setValue (processor, qev::ids::bassBoost, 1.0f);
    ASSERT_TRUE (processor_test::pumpUntil ([&] { return bandsAre (processor, qev::boost::both); }));
    processor.removeListener (&counter);
    int differing = 0;
    for (size_t band = 0; band < 10; ++band)
    {
        auto bandsBefore = qev::boost::treble;
        bandsBefore[2] = 7.0f;
        differing += bandsBefore[band] != qev::boost::both[band] ? 1 : 0;
    }
    EXPECT_EQ (counter.changes, differing);
}

TEST (BoostCurveFollower, ARestoredStateWithABoostOnKeepsItsBands)
{
    // A state saved with bass on but other band values: the restore is no
    // change of a switch, and the bands stay as saved.
    VstpluginAudioProcessor source;
    setValue (source, qev::ids::bassBoost, 1.0f);
    for (auto* band : qev::ids::eqBand)
        setValue (source, band, 7.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    VstpluginAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    pollUntilIdle (restored);
    qev::boost::Curve sevens;
    sevens.fill (7.0f);
    EXPECT_TRUE (bandsAre (restored, sevens));
    EXPECT_EQ (restored.valueTreeState.getRawParameterValue (qev::ids::bassBoost)->load(), 1.0f);
}
