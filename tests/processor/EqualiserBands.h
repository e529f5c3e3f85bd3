#pragma once

// The ten equaliser bands of a processor as a boost curve, for tests that
// check which curve the bands hold.

#include "processor/rules/BoostCurves.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace processor_test
{
    inline qev::boost::Curve bandsOf (VstpluginAudioProcessor& processor)
    {
        qev::boost::Curve bands {};
        for (size_t band = 0; band < bands.size(); ++band)
            bands[band] = processor.valueTreeState.getRawParameterValue (qev::ids::eqBand[band])->load();
        return bands;
    }

    /** The bands hold the curve (within 1e-4 dB); a failure lists them. */
    inline ::testing::AssertionResult bandsAre (VstpluginAudioProcessor& processor, const qev::boost::Curve& expected)
    {
        const auto bands = bandsOf (processor);
        for (size_t band = 0; band < bands.size(); ++band)
            if (std::abs (bands[band] - expected[band]) > 1.0e-4f)
            {
                auto failure = ::testing::AssertionFailure() << "bands";
                for (float b : bands)
                    failure << " " << b;
                return failure << "; band " << band + 1 << " should be " << expected[band];
            }
        return ::testing::AssertionSuccess();
    }
}
