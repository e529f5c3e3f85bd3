// Per-channel measurements of a rendered output.
#pragma once

#include <cstdint>
#include <vector>

namespace sonarith::host
{

    struct ChannelSummary
    {
        double peak = 0.0;                // largest |sample| among finite samples
        double rms = 0.0;                 // over finite samples
        std::int64_t firstNonSilent = -1; // first index with |sample| > threshold, -1 if none
        std::int64_t nonFinite = 0;       // NaN and infinite samples
        std::int64_t samples = 0;
    };

    ChannelSummary summariseChannel (const float* data, std::int64_t samples, double threshold);

    // 20·log10 (level); -infinity for 0.
    double toDecibels (double level);

} // namespace sonarith::host
