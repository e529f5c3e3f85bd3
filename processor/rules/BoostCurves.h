#pragma once

// The fixed ten-band curves of the treble and bass boost switches: gains in
// dB for "eq_band_1" .. "eq_band_10" (31.25 Hz .. 16 kHz, an octave apart).
// The processor's rules derive the bands from the switches with them.

#include <array>
#include <cstddef>

namespace qev::boost
{
    using Curve = std::array<float, 10>;

    inline constexpr Curve treble { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 };
    inline constexpr Curve bass { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 };

    /** Both switches on: band 8 ends at 3 dB, not the 5 dB of treble alone. */
    inline constexpr Curve both { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 };
    inline constexpr Curve flat {};

    /** The curves written one after the other for a pair of switch states;
        the last one is the one that stays. */
    struct Steps
    {
        std::array<const Curve*, 2> curves {};
        int count = 0;

        constexpr const Curve& last() const noexcept { return *curves[(std::size_t) count - 1]; }
    };

    constexpr Steps stepsFor (bool trebleOn, bool bassOn) noexcept
    {
        if (trebleOn)
            return bassOn ? Steps { { &treble, &both }, 2 } : Steps { { &treble, nullptr }, 1 };
        return Steps { { bassOn ? &bass : &flat, nullptr }, 1 };
    }

    /** The curve that belongs to a pair of switch states. */
    constexpr const Curve& curveFor (bool trebleOn, bool bassOn) noexcept { return stepsFor (trebleOn, bassOn).last(); }
}
