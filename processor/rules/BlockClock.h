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

        A host's inputs between the same two boundaries are one stretch:
        everything a host sets before one block (its automation, or every
        value before the first block), however fast or slowly the blocks come
        and whether or not the message thread runs meanwhile. Only where the
        host's process calls fall decides it, never the clock. A user's input
        is a stretch of its own, so that each turn of a dial leads. */
    class BlockClock
    {
    public:
        /** A block starts or ends. Audio thread. */
        void boundary() noexcept { count.fetch_add (1); }

        /** The stretch a host's input (or a motion path's) falls into now.
            Any thread. */
        Stretch now() const noexcept { return count.load(); }

        /** A stretch of its own, shared with no other input (the user's).
            Any thread. */
        Stretch ownStretch() noexcept { return ownStretches + owned.fetch_add (1); }

        /** The block boundaries the host has processed so far: how long ago
            an edit was made, in the host's own time, when it may hand it back
            with a process call however long it stood still before. Any
            thread. */
        Stretch processed() const noexcept { return count.load(); }

    private:
        /** Where the user's stretches begin: far beyond any count of
            boundaries (2^62 of them take millions of years). */
        static constexpr Stretch ownStretches = Stretch { 1 } << 62;

        std::atomic<Stretch> count { 0 };
        std::atomic<Stretch> owned { 0 };
    };
}
