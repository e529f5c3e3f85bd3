#pragma once

#include <cmath>

/** Second-order Butterworth low-pass at 100 Hz (bilinear transform) that
    yields the low-frequency sample the scene view's head light follows.

    Coefficients are designed in double precision and kept in single
    precision; the filter runs in transposed direct form II. Owned by the
    processor: designed in prepareToPlay, run on the audio thread. */
class LowFrequencyFilter
{
public:
    static constexpr double cornerHz = 100.0;

    /** Designs the filter for a sample rate and marks it active. The two
        state values are kept as they were. */
    void design (double sampleRate) noexcept
    {
        const double pi = 3.14159265358979323846;
        const double m = 1.0 / std::tan (cornerHz * pi / sampleRate);
        const double t = 1.0 / (1.0 + std::sqrt (2.0) * m + m * m);
        b0 = (float) t;
        b1 = (float) (2.0 * t);
        b2 = (float) t;
        a1 = (float) (2.0 * t * (1.0 - m * m));
        a2 = (float) (t * (1.0 - std::sqrt (2.0) * m + m * m));
        active = true;
    }

    /** Filters n samples in place; states that have decayed to 1e-8 or less
        become exactly 0 so that silence never leaves denormals behind. */
    void process (float* samples, int n) noexcept
    {
        if (! active)
            return;

        for (int i = 0; i < n; ++i)
        {
            const float x = samples[i];
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[i] = y;
        }

        if (std::abs (s1) <= 1.0e-8f)
            s1 = 0.0f;
        if (std::abs (s2) <= 1.0e-8f)
            s2 = 0.0f;
    }

    /** Forgets the signal: both state values become 0. */
    void clearState() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    bool isActive() const noexcept { return active; }

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

private:
    bool active = false;
};
