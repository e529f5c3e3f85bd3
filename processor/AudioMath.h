#pragma once

#include <algorithm>
#include <cmath>

/** Level and gain conversions shared by the processor's callback. */
namespace qev::audio
{
    /** Decibels to a linear gain in single precision; -100 dB or less is
        silence. */
    inline float decibelsToGain (float decibels) noexcept
    {
        return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
    }

    /** Peak level in decibels of n samples: 20*log10 of the largest absolute
        sample, never below -100 dB (exactly -100 for silence). */
    inline float peakLevelDecibels (const float* samples, int n) noexcept
    {
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (samples[i]));

        if (! (peak > 0.0f))
            return -100.0f;

        return std::max (-100.0f, 20.0f * std::log10 (peak));
    }
}
