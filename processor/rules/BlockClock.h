#pragma once

#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** Host blocks are counted in boundaries: one at the start and one at the
        end of every block, so that the changes a host makes before a block
        (its automation) and those made inside it (a motion path) fall into
        different stretches. */
    using Stretch = std::uint64_t;

    /** The stretches between block boundaries that inputs fall into.

        While blocks run, a stretch is the time between two boundaries, so
        what a host sets before one block is one stretch however fast or
        slowly the blocks come (an export, real-time playing). While none
        runs (before the first block, or after ten polls of the message
        thread without one: a host that processes nothing) nothing is heard,
        and every input is a stretch of its own. The poller also adds a
        stretch every ten polls then, so that stretches keep passing. */
    class BlockClock
    {
    public:
        /** A block starts or ends. Audio thread. */
        void boundary() noexcept
        {
            count.fetch_add (1);
            processedCount.fetch_add (1);
            idle.store (false);
        }

        /** The stretch an input falls into now. Any thread. */
        Stretch stretchOfInput() noexcept { return idle.load() ? count.fetch_add (2) + 2 : count.load(); }

        /** The current stretch, without starting one. Any thread. */
        Stretch now() const noexcept { return count.load(); }

        /** The block boundaries the host has processed so far (no stretch
            of a host that processes nothing counts): how long ago an edit
            was made, in the host's own time, when it may hand it back with
            a process call however long it stood still before. Any thread. */
        Stretch processed() const noexcept { return processedCount.load(); }

        /** One poll of the message thread (the only caller). */
        void poll() noexcept
        {
            const auto seen = count.load();
            if (seen != lastSeen)
            {
                lastSeen = seen;
                pollsWithoutBoundary = 0;
                return;
            }
            if (++pollsWithoutBoundary < pollsUntilIdle)
                return;
            pollsWithoutBoundary = 0;
            idle.store (true);
            lastSeen = count.fetch_add (2) + 2; // the parity (inside a block or not) stays
        }

        static constexpr int pollsUntilIdle = 10;

    private:
        std::atomic<Stretch> count { 0 };
        std::atomic<Stretch> processedCount { 0 };
        std::atomic<bool> idle { true };
        Stretch lastSeen = 0;         // poller's
        int pollsWithoutBoundary = 0; // poller's
    };
}
