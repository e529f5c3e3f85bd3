#pragma once

namespace qev::rules
{
    /** What a parameter holds once written a plain value: its range may snap
        the value to a step, and its float goes through the range's
        conversions on the way in and out. The rules hold every value they
        derive as its parameter will hold it, so that what is heard is what
        the parameters and a saved state hold, to the bit, and writing a
        derived value reads back as no change. Without a hold function, values
        are kept as they are. Any thread; no allocation. */
    class Quantiser
    {
    public:
        using Hold = float (*) (const void* context, int parameterIndex, float plain) noexcept;

        Quantiser() noexcept = default;
        Quantiser (Hold holdFunction, const void* holdContext) noexcept : hold (holdFunction), context (holdContext) {}

        float operator() (int parameterIndex, float plain) const noexcept
        {
            return hold != nullptr ? hold (context, parameterIndex, plain) : plain;
        }

    private:
        Hold hold = nullptr;
        const void* context = nullptr;
    };
}
