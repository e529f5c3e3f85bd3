#pragma once

#include <cstdint>
#include <cstring>

namespace qev::rules
{
    /** A float's bits, to compare values exactly (a NaN's too) or keep one
        in an atomic word. */
    inline std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }
}
