#pragma once

#include "processor/rules/BlockClock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The latest edit the plug-in reported to the host, per parameter and
        per way back: the value the host may hand back to the plug-in (a VST3
        host forwards an edit of the plug-in's controller to its processor,
        JUCE's hosting with the next process call and to the edit controller
        at once, others a block or so later), so that such a value is told
        from one the host sets of its own. A host hands back only the latest
        value it holds for a parameter, once each way: a value the plug-in
        wrote earlier and then replaced is the host's own when it comes, as is
        the latest once echoStretches block boundaries have passed (see
        BlockClock), or once the host has set a value of its own that way.

        Any thread; every slot is one atomic word; no allocation. */
    class EchoRecord
    {
    public:
        static constexpr int capacity = 64;

        /** The ways back (see qev::host::HostPath). */
        static constexpr int pathCount = 2;

        /** How long after an edit the host may hand it back: eight blocks, or
            about 0.8 s while no block runs. */
        static constexpr Stretch echoStretches = 16;

        /** The plug-in reports the normalised value of parameter `index` to
            the host, in stretch `now`: it may come back each way. */
        void noteEdit (int index, float normalised, Stretch now) noexcept;

        /** Whether a host's value on way `path` is the echo of the latest
            edit, made no more than echoStretches before `now`; the edit is
            then taken on that way (it comes back once each way). */
        bool takeEcho (int path, int index, float normalised, Stretch now) noexcept;

        /** The host set a value of its own on way `path`: no earlier edit of
            this parameter comes back that way after it. */
        void forget (int path, int index) noexcept;

    private:
        static bool inRange (int path, int index) noexcept
        {
            return path >= 0 && path < pathCount && index >= 0 && index < capacity;
        }

        /** Per way back and parameter: the edit's bits << 32 | its stretch,
            0 for none. */
        std::array<std::array<std::atomic<std::uint64_t>, capacity>, pathCount> latest {};
    };
}
