#pragma once

#include "processor/rules/BlockClock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The edits the plug-in reported to the host lately, per parameter: the
        values the host may hand back to the plug-in (a VST3 host forwards an
        edit of the plug-in's controller to its processor, JUCE's hosting with
        the next process call, others a block or so later), so that such a
        value is told from one the host sets of its own. The few latest edits
        of each parameter are kept, each for echoStretches block boundaries
        (see BlockClock), since a host may forward every edit in turn.

        Any thread; every slot is one atomic word; no allocation. */
    class EchoRecord
    {
    public:
        static constexpr int capacity = 64;
        static constexpr int editsKept = 4;

        /** How long after an edit the host may hand it back: eight blocks, or
            about 0.8 s while no block runs. */
        static constexpr Stretch echoStretches = 16;

        /** The plug-in reports the normalised value of parameter `index` to
            the host, in stretch `now`. */
        void noteEdit (int index, float normalised, Stretch now) noexcept;

        /** Whether a host's value is the echo of one of the edits kept, made
            no more than echoStretches before `now`; that edit is then taken
            (it comes back once). */
        bool takeEcho (int index, float normalised, Stretch now) noexcept;

        /** The host set a value of its own: no earlier edit of this parameter
            comes back after it (a host hands back the latest value it holds). */
        void forget (int index) noexcept;

    private:
        static bool inRange (int index) noexcept { return index >= 0 && index < capacity; }

        struct Edits
        {
            std::array<std::atomic<std::uint64_t>, editsKept> kept {}; // bits << 32 | stretch, 0: none
            std::atomic<std::uint32_t> next { 0 };
        };
        std::array<Edits, capacity> edits {};
    };
}
