#include "processor/rules/EchoRecord.h"

#include "processor/rules/FloatBits.h"

namespace qev::rules
{
    namespace
    {
        /** A stretch as kept: its low 32 bits, never 0 (which marks no edit). */
        std::uint32_t keptStretch (Stretch now) noexcept
        {
            const auto low = (std::uint32_t) now;
            return low == 0 ? 1u : low;
        }
    }

    void EchoRecord::noteEdit (int index, float normalised, Stretch now) noexcept
    {
        if (inRange (index))
            latest[(std::size_t) index].store (((std::uint64_t) bitsOf (normalised) << 32) | keptStretch (now));
    }

    bool EchoRecord::takeEcho (int index, float normalised, Stretch now) noexcept
    {
        if (! inRange (index))
            return false;
        auto& slot = latest[(std::size_t) index];
        auto entry = slot.load();
        if (entry == 0 || (std::uint32_t) (entry >> 32) != bitsOf (normalised))
            return false;
        const auto age = keptStretch (now) - (std::uint32_t) entry;
        return slot.compare_exchange_strong (entry, 0) && age <= (std::uint32_t) echoStretches;
    }

    void EchoRecord::forget (int index) noexcept
    {
        if (inRange (index))
            latest[(std::size_t) index].store (0);
    }
}
