// Generated input signals for renders: deterministic, so that a render can be
// repeated sample for sample.
#pragma once

#include "CommandLine.h"

#include <cstdint>
#include <vector>

namespace sonarith::host
{

    struct SignalSpec
    {
        SignalKind kind = SignalKind::sine;
        int channels = 2;
        std::int64_t samples = 0;
        double sampleRate = 44100.0;
        double frequency = 1000.0;      // sine
        double amplitude = -1.0;        // negative: defaultAmplitude (kind)
        std::uint32_t seed = 1;         // noise
        std::int64_t impulseOffset = 0; // impulse; beyond the end gives silence
    };

    double defaultAmplitude (SignalKind kind);

    // One vector of `samples` floats per channel. Every channel carries the same
    // impulse or sine; noise is independent per channel (seeded from seed and
    // channel index) and uniform in [-amplitude, amplitude).
    std::vector<std::vector<float>> generateSignal (const SignalSpec& wanted);

    // Small deterministic generator (xorshift32 with a splitmix seed).
    class SeededRandom
    {
    public:
        explicit SeededRandom (std::uint32_t seed);
        std::uint32_t next();
        double nextUnit();                // [0, 1)
        int nextInRange (int lo, int hi); // inclusive

    private:
        std::uint32_t state;
    };

} // namespace sonarith::host
