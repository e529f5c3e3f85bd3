#pragma once

#include <cstdint>

/** Follows the host's transport block by block and says when the plug-in's
    history must start afresh: where the transport starts from standing (or
    plays on the first block after the anchor forgot it). It also says where
    a block begins inside the frame grid laid on the timeline, so that a
    start places frames at positions that are multiples of the frame length.

    Nothing else starts afresh: not a block whose transport stands (or that
    comes with no play head), and not a jump of the play head while the
    transport rolls (a locate, a loop back, a position that skips, stands or
    goes missing). A plug-in with one frame of latency that cleared its
    history there would drop the frame rendered but not yet heard; it plays
    the spliced input on instead. A start without a position begins a frame
    with its block. Audio thread only. */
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

    /** Takes the next block; true when the history must start afresh with
        it. */
    bool startsAfresh (const HostPosition& where) noexcept
    {
        const bool starts = where.playing && ! rolling;
        rolling = where.playing;
        placed = where.playing && where.known;
        position = where.samples;
        return starts;
    }

    /** The next block that plays counts as a start. */
    void forget() noexcept { rolling = false; }

    /** Where the last block begins inside a frame of frameSize samples laid
        on the timeline (0 .. frameSize-1); 0 unless it played at a known
        position. */
    int phaseIn (int frameSize) const noexcept
    {
        if (! rolling || ! placed || frameSize <= 0)
            return 0;
        const auto phase = position % frameSize;
        return (int) (phase < 0 ? phase + frameSize : phase);
    }

private:
    bool rolling = false;
    bool placed = false;       // the last block played at a known position
    std::int64_t position = 0; // of the last block's first sample
};
