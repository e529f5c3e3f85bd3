/*
 * Keeps each parameter's latest reported edits in a four-slot ring, with one copy per way back.
 * Each entry holds the value's bits in the high word and the stretch in the low word. takeEcho
 * matches a host value's bits on one way, then clears that copy so it answers only once.
 */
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
            // Mapping 0 to 1 keeps every stored entry non-zero, since 0 marks an empty slot.
            return low == 0 ? 1u : low;
        }
    }

    void EchoRecord::noteEdit (int index, float normalised, Stretch now) noexcept
    {
        if (! inRange (0, index))
            return;
        auto& e = edits[(std::size_t) index];
        const auto slot = e.next.fetch_add (1) % (std::uint32_t) editsKept;
        const auto entry = ((std::uint64_t) bitsOf (normalised) << 32) | keptStretch (now);
        for (auto& way : e.kept)
            way[slot].store (entry);
    }

    bool EchoRecord::takeEcho (int path, int index, float normalised, Stretch now) noexcept
    {
        if (! inRange (path, index))
            return false;
        const auto bits = bitsOf (normalised);
        for (auto& slot : edits[(std::size_t) index].kept[(std::size_t) path])
        {
            auto entry = slot.load();
            if (entry == 0 || (std::uint32_t) (entry >> 32) != bits)
                continue;
            // Unsigned subtraction survives wrap: a now of 3 against a kept 0xFFFFFFFE gives age
            // 5. A matching entry is cleared even when too old, and the scan then goes on.
            const auto age = keptStretch (now) - (std::uint32_t) entry;
            if (slot.compare_exchange_strong (entry, 0) && age <= (std::uint32_t) echoStretches)
                return true;
        }
        return false;
    }
}
