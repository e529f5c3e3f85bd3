#pragma once

#include <algorithm>
#include <cmath>

/** Level and gain conversions and the distance laws of the processor's
    callback. */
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

    /** The distance both distance laws take for a source at (x, y, z) metres
        from the centre of the head: sqrt(|p|^2 + 1), so that a source at the
        centre stays finite (sqrt 2 on the 1 m sphere). */
    inline float lawDistance (float x, float y, float z) noexcept { return std::sqrt (x * x + y * y + z * z + 1.0f); }

    /** Standard quality's direct path: the master gain over the distance. */
    inline float directPathLaw (float master, float distance) noexcept { return master / distance; }

    /** Standard quality's room path: the master gain times distance^(-1/8),
        computed as one over the square root taken three times. */
    inline float roomPathLaw (float master, float distance) noexcept
    {
        return master * (1.0f / std::sqrt (std::sqrt (std::sqrt (distance))));
    }
}
