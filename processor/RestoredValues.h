#pragma once

// Which parameters hold the value the last state restore gave them. No JUCE:
// the processor keeps one record for all its parameters, and the window asks
// it through the processor whether a change is the restore's or someone's
// own.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qev::state
{
    /** Per parameter index (0..63): the value a restore left the parameter
        holding (in its own units, as it reads back), until a change to
        another value.

        A restore marks every parameter its state names, also one whose value
        did not change: a change made just before the restore (whose
        listeners or reactions may still be on their way) must derive nothing
        after it. A listener's report forgets the mark only when it is a
        change: a report of the restored value itself, or of a value the
        parameter no longer holds (set before the restore, reported after
        it), leaves the mark as it is.

        Any thread reads and writes; every slot is one atomic word. */
    class RestoredValues
    {
    public:
        static constexpr int capacity = 64;

        RestoredValues() noexcept
        {
            for (auto& slot : slots)
                slot.store (none);
        }

        /** A restore gives the parameter at `index` the value `held`. */
        void restore (int index, float held) noexcept
        {
            if (inRange (index))
                slots[(size_t) index].store (bitsOf (held));
        }

        /** A listener reports that the parameter at `index` was set so that
            it reads `reported`, while it reads `heldNow`. Returns whether
            this is a change after the restore (and then forgets the mark):
            false for the restored value itself and for a value from before
            the restore that the parameter no longer holds. */
        bool hear (int index, float reported, float heldNow) noexcept
        {
            if (! inRange (index))
                return true;
            auto& slot = slots[(size_t) index];
            auto bits = slot.load();
            if (bits == none)
                return true;
            if (std::isfinite (reported) && (bitsOf (reported) == bits || ! sameValue (heldNow, reported)))
                return false;
            // Unless a restore has marked it anew meanwhile.
            slot.compare_exchange_strong (bits, none);
            return true;
        }

        /** The mark goes: a change of the user's that stands for the
            parameter's own (the distance scale re-sending the distance). */
        void forget (int index) noexcept
        {
            if (inRange (index))
                slots[(size_t) index].store (none);
        }

        /** Whether the parameter still holds its restored value. */
        bool holds (int index) const noexcept { return inRange (index) && slots[(size_t) index].load() != none; }

        /** Whether it holds its restored value and that value is `value` (in
            its own units, as the parameter reads it back). */
        bool holds (int index, float value) const noexcept
        {
            return inRange (index) && slots[(size_t) index].load() == bitsOf (value) && bitsOf (value) != none;
        }

    private:
        static bool inRange (int index) noexcept { return index >= 0 && index < capacity; }

        static bool sameValue (float a, float b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }

        static std::uint64_t bitsOf (float value) noexcept
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            return bits;
        }

        /** No mark: outside every float's bits. */
        static constexpr std::uint64_t none = ~std::uint64_t { 0 };

        std::array<std::atomic<std::uint64_t>, capacity> slots;
    };
}
