// A parameter that holds NaN for one block (a careless host or caller) never
// leaves NaN in the output, the engine, the equaliser, the ramps or a motion
// path's phase: every per-block value is made finite before use.

#include "ProcessorAudioSupport.h"

#include "processor/FiniteParameter.h"

#include "tests/support/AssertionChecks.h"
#include "tests/support/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace processor_test;

namespace
{
    constexpr int blockSize = 512;

    /** Renders `blocks` blocks of noise; the index of the first block whose
        output holds a sample that is not finite, or -1. */
    int firstNonFiniteBlock (VstpluginAudioProcessor& processor, int blocks, juce::Random& random)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
            processor.processBlock (block, midi);
            if (! allFinite (block))
                return b;
        }
        return -1;
    }

    double peakOf (VstpluginAudioProcessor& processor, int blocks, juce::Random& random)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        double peak = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
            processor.processBlock (block, midi);
            peak = std::max (peak, (double) block.getMagnitude (0, blockSize));
        }
        return peak;
    }
}

TEST (NonFiniteParameters, AFiniteParameterReadsItsDefaultForNaNAndItsNearestEndOutsideItsRange)
{
    // A range whose lowest value, default, highest value and 0 all differ,
    // so that each row tells the right answer from the others.
    constexpr float lowest = -6.0f, highest = 12.0f, fallback = 3.0f;
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float raw, expected;
    };
    const Case cases[] = {
        { "not a number", std::numeric_limits<float>::quiet_NaN(), fallback },
        { "not a number, negative", -std::numeric_limits<float>::quiet_NaN(), fallback },
        { "plus infinity", inf, highest },
        { "minus infinity", -inf, lowest },
        { "inside", 5.5f, 5.5f },
        { "inside, below 0", -2.25f, -2.25f },
        { "the lowest value", lowest, lowest },
        { "the highest value", highest, highest },
        { "above the range", 20.0f, highest },
        { "below the range", -100.0f, lowest },
        { "the largest float", std::numeric_limits<float>::max(), highest },
        { "the lowest float", std::numeric_limits<float>::lowest(), lowest },
    };
    std::atomic<float> raw { 0.0f };
    const FiniteParameter parameter (&raw, lowest, highest, fallback);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        raw = c.raw;
        EXPECT_EQ (parameter.load(), c.expected);
    }

    EXPECT_EQ (FiniteParameter().load(), 0.0f);
    EXPECT_FALSE (FiniteParameter().isSet());
}

TEST (NonFiniteParameters, EachParameterAtNaNReadsItsDefaultInItsOwnUnits)
{
    // The default taken from the state is the plain value, not the
    // normalised one JUCE keeps, nor the range's lowest value.
    VstpluginAudioProcessor processor;
    for (const auto& row : qev::test::parameterTable())
    {
        SCOPED_TRACE (row.id);
        const auto parameter = FiniteParameter::of (processor.valueTreeState, row.id.c_str());
        ASSERT_TRUE (parameter.isSet());
        auto* ranged = processor.valueTreeState.getParameter (row.id);
        {
            const qev::test::ScopedExpectedAssertions framework ("juce_NormalisableRange.h");
            ranged->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        }
        // An integer parameter rounds what it is given: it never holds NaN.
        const float raw = processor.valueTreeState.getRawParameterValue (row.id)->load();
        ASSERT_EQ (std::isnan (raw), ! row.isInt) << raw;
        if (! row.isInt)
        {
            EXPECT_FLOAT_EQ (parameter.load(), (float) row.defaultValue);
        }

        ranged->setValueNotifyingHost (1.0f);
        EXPECT_FLOAT_EQ (parameter.load(), (float) row.max);
        ranged->setValueNotifyingHost (0.0f);
        EXPECT_FLOAT_EQ (parameter.load(), (float) row.min);
    }
}

TEST (NonFiniteParameters, EachParameterAtNaNForOneBlockLeavesTheOutputFinite)
{
    // Offline, so that a room parameter's gesture rebuilds the room within
    // the blocks; once standing still and once with a motion path running.
    for (const bool moving : { false, true })
    {
        SCOPED_TRACE (moving ? "a motion path running" : "standing still");
        auto processor = makeReadyProcessor ({ 44100.0, blockSize },
                                             [moving] (VstpluginAudioProcessor& p)
                                             {
                                                 p.setNonRealtime (true);
                                                 setValue (p, "motionRun", moving ? 1.0f : 0.0f);
                                                 setValue (p, "spherical", 0.0f);
                                                 setValue (p, "cartesian", moving ? 0.0f : 1.0f);
                                             });
        juce::Random random (3);
        ASSERT_EQ (firstNonFiniteBlock (*processor, 10, random), -1);

        for (const auto& row : qev::test::parameterTable())
        {
            SCOPED_TRACE (row.id);
            auto* parameter = processor->valueTreeState.getParameter (row.id);
            ASSERT_NE (parameter, nullptr);
            const float before = parameter->getValue();

            // NaN for one block, set as a host's edit (a gesture: a room
            // parameter asks for a new room as it ends), then back. JUCE's
            // own parameter classes assert on a normalised NaN; only they do.
            parameter->beginChangeGesture();
            {
                const qev::test::ScopedExpectedAssertions framework ("juce_NormalisableRange.h");
                parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            }
            parameter->endChangeGesture();
            const int nanBlock = firstNonFiniteBlock (*processor, 1, random);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (before);
            parameter->endChangeGesture();

            // About 0.3 s: NaN in any history shows within it.
            EXPECT_EQ (firstNonFiniteBlock (*processor, 24, random), -1) << "the blocks after the one with NaN";
            EXPECT_EQ (nanBlock, -1) << "the block with NaN";
            if (HasFailure())
                return;
        }
        EXPECT_GT (peakOf (*processor, 8, random), 1.0e-3) << "still sounding";
    }
}
