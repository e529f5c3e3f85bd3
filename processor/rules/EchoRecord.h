#pragma once

#include "processor/rules/BlockClock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The edits the plug-in reported to the host lately, per parameter and
        per way back: the values the host may hand back to the plug-in (a VST3
        host forwards an edit of the plug-in's controller to its processor,
        JUCE's hosting with the next process call and to the edit controller,
        others a block or so later), so that such a value is told from one the
        host sets of its own. The few latest edits of each parameter are kept,
        each for echoStretches block boundaries the host processes (see
        BlockClock::processed: a host hands an edit back with its next process
        call, however long it stood still before): a host may hand back an
        edit it read just before the plug-in made the next one, or one made
        off its message thread after a value of its own. Each comes back once
        each way.

        Any thread; every slot is one atomic word; no allocation. */
    class EchoRecord
    {
    public:
        static constexpr int capacity = 64;
        static constexpr int editsKept = 4;

        /** The ways back (see qev::HostPath). */
        static constexpr int pathCount = 2;

        /** How long after an edit the host may hand it back: eight blocks. */
        static constexpr Stretch echoStretches = 16;

        /** The plug-in reports the normalised value of parameter `index` to
            the host, in stretch `now`: it may come back each way. */
        void noteEdit (int index, float normalised, Stretch now) noexcept;

        /** Whether a host's value on way `path` is the echo of one of the
            edits kept, made no more than echoStretches before `now`; that
            edit is then taken on that way. */
        bool takeEcho (int path, int index, float normalised, Stretch now) noexcept;

    private:
        static bool inRange (int path, int index) noexcept
        {
            return path >= 0 && path < pathCount && index >= 0 && index < capacity;
        }

        struct Edits
        {
            /** Per way back, per edit kept: its bits << 32 | its stretch, 0
                for none. */
            std::array<std::array<std::atomic<std::uint64_t>, editsKept>, pathCount> kept {};
            std::atomic<std::uint32_t> next { 0 };
        };
        std::array<Edits, capacity> edits {};
    };
}
