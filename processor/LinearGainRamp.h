#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/** A gain that moves linearly to its target over a fixed number of steps,
    one step per sample.

    JUCE's SmoothedValue compares targets exactly, so a target that differs
    only by rounding restarts its ramp; this one ignores targets that are
    approximately equal to the current one. Single precision throughout.
    Not thread-safe: owned and advanced by the audio thread, reset by
    prepareToPlay while no block runs. */
class LinearGainRamp
{
public:
    /** Sets the ramp length; the current value jumps to the target. */
    void reset (int lengthInSteps) noexcept
    {
        length = lengthInSteps;
        current = target;
        stepsToGo = 0;
    }

    /** Starts a ramp towards v unless v is approximately the target already.
        With a length of 0 or less the value jumps at once. */
    void setTarget (float v) noexcept
    {
        if (approximatelyEqual (v, target))
            return;

        if (length <= 0)
        {
            current = target = v;
            stepsToGo = 0;
            return;
        }

        target = v;
        stepsToGo = length;
        step = (v - current) / (float) length;
    }

    /** Jumps to v at once, with no steps left. */
    void setImmediate (float v) noexcept
    {
        current = target = v;
        stepsToGo = 0;
    }

    /** Advances one step and returns the new current value. */
    float next() noexcept
    {
        if (stepsToGo <= 0)
            return target;

        --stepsToGo;
        current = (stepsToGo == 0) ? target : current + step;
        return current;
    }

    // clang-format off
    float getCurrent() const noexcept   { return current; }
    float getTarget() const noexcept    { return target; }
    int getStepsToGo() const noexcept   { return stepsToGo; }
    int getLength() const noexcept      { return length; }
    // clang-format on

    /** Exact equality for non-finite values; otherwise a difference within
        the smallest normal float or within one float epsilon of the larger
        magnitude. */
    static bool approximatelyEqual (float a, float b) noexcept
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;

        const float difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
                || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

private:
    float current = 0.0f;
    float target = 0.0f;
    int stepsToGo = 0;
    float step = 0.0f;
    int length = 0;
};
