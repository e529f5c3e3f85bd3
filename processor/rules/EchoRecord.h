#pragma once

#include "processor/rules/BlockClock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The latest edit the plug-in reported to the host, per parameter: the
        value the host may hand back to the plug-in (a VST3 host forwards an
        edit of the plug-in's controller to its processor, JUCE's hosting with
        the next process call, others a block or so later), so that such a
        value is told from one the host sets of its own. A host hands back only
        the latest value it holds for a parameter: a value the plug-in wrote
        earlier and then replaced is the host's own when it comes, as is the
        latest once echoStretches block boundaries have passed (see
        BlockClock), or once the host has set a value of its own.

        Any thread; every slot is one atomic word; no allocation. */
    class EchoRecord
    {
    public:
        static constexpr int capacity = 64;

        /** How long after an edit the host may hand it back: eight blocks, or
            about 0.8 s while no block runs. */
        static constexpr Stretch echoStretches = 16;

        /** The plug-in reports the normalised value of parameter `index` to
            the host, in stretch `now`. */
        void noteEdit (int index, float normalised, Stretch now) noexcept;

        /** Whether a host's value is the echo of the latest edit, made no
            more than echoStretches before `now`; the edit is then taken (it
            comes back once). */
        bool takeEcho (int index, float normalised, Stretch now) noexcept;

        /** The host set a value of its own: no earlier edit of this parameter
            comes back after it. */
        void forget (int index) noexcept;

    private:
        static bool inRange (int index) noexcept { return index >= 0 && index < capacity; }

        /** Per parameter: the edit's bits << 32 | its stretch, 0 for none. */
        std::array<std::atomic<std::uint64_t>, capacity> latest {};
    };
}
