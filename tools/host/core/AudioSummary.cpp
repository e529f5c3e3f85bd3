/*
 * Measures one channel in a single pass: peak and RMS over finite samples only, how many samples
 * are non-finite, and the first index that counts as sound. It also converts a linear level to
 * decibels.
 */
#include "AudioSummary.h"

#include <cmath>
#include <limits>

namespace sonarith::host
{

    ChannelSummary summariseChannel (const float* data, std::int64_t samples, double threshold)
    {
        ChannelSummary s;
        s.samples = samples > 0 ? samples : 0;

        double sumSquares = 0.0;
        std::int64_t finiteCount = 0;

        for (std::int64_t i = 0; i < s.samples; ++i)
        {
            const double v = data[i];

            if (! std::isfinite (v))
            {
                ++s.nonFinite;

                if (s.firstNonSilent < 0)
                    s.firstNonSilent = i; // a non-finite sample is not silence
                continue;
            }

            const double a = std::fabs (v);

            if (a > s.peak)
                s.peak = a;

            if (a > threshold && s.firstNonSilent < 0)
                s.firstNonSilent = i;

            sumSquares += v * v;
            ++finiteCount;
        }

        // Example: samples 0, 0.5, NaN, -0.5 with threshold 0.1 give peak 0.5, nonFinite 1,
        // firstNonSilent 1 and rms sqrt(0.5/3) ≈ 0.408. A channel that holds only non-finite
        // samples gets rms 0.
        s.rms = finiteCount > 0 ? std::sqrt (sumSquares / (double) finiteCount) : 0.0;
        return s;
    }

    double toDecibels (double level)
    {
        return level > 0.0 ? 20.0 * std::log10 (level) : -std::numeric_limits<double>::infinity();
    }

} // namespace sonarith::host
