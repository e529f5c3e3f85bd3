#pragma once

#include <cstdint>

/** Follows the host's transport block by block and says when the plug-in's
    history must start afresh: the transport started, or its position jumped
    (a locate, a loop back, the start of an export). While it rolls it also
    says where a block begins inside the frame grid laid on the timeline, so
    that frames begin at positions that are multiples of the frame length.

    A host that gives no position, or whose transport stands, changes nothing;
    nor does a position that runs on block by block. A jump is a move back,
    or forward past the next block's end: a host that plays at another speed
    (varispeed, a position that stands while it plays) moves on by a little
    more or less than a block each time, and starting afresh on every block
    would silence it. Audio thread only. */
class TimelineAnchor
{
public:
    /** What the host says about a block: whether it gives a position in
        samples, the position of the block's first sample, and whether its
        transport plays. */
    struct HostPosition
    {
        bool known = false;
        std::int64_t samples = 0;
        bool playing = false;
    };

    /** Takes the next block of numSamples; true when the history must start
        afresh with it. */
    bool startsAfresh (const HostPosition& where, int numSamples) noexcept
    {
        if (! where.known || ! where.playing)
        {
            rolling = false;
            return false;
        }

        const bool afresh = ! rolling || where.samples < position || where.samples > expected + numSamples;
        rolling = true;
        position = where.samples;
        expected = where.samples + numSamples;
        return afresh;
    }

    /** The next rolling block counts as a start. */
    void forget() noexcept { rolling = false; }

    /** Where the last block begins inside a frame of frameSize samples laid
        on the timeline (0 .. frameSize-1); 0 while the transport does not
        roll. */
    int phaseIn (int frameSize) const noexcept
    {
        if (! rolling || frameSize <= 0)
            return 0;
        const auto phase = position % frameSize;
        return (int) (phase < 0 ? phase + frameSize : phase);
    }

private:
    bool rolling = false;
    std::int64_t position = 0; // of the last block's first sample
    std::int64_t expected = 0; // where the block after it begins when the transport runs on
};
