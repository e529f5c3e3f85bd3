#pragma once

#include "processor/HRTFData.h"

#include <memory>

/** The process-wide cache of prepared HRTF sets: one set and hash per bank,
    rate and frame length, shared by every plug-in instance that renders at
    them and released when the last holder lets go.

    Message thread (or a non-realtime block) only: acquiring may prepare a
    set, and dropping the last reference cleans it up. An engine set holds the
    reference of the HRTF set its instances were built with until it is
    freed, so the audio thread never reads a set that a rebuild elsewhere
    could release under it. */
class HrtfSetCache
{
public:
    /** The set for bank, sampleRate and frameLength: the one already held
        somewhere in the process, else a newly prepared one. A set whose
        preparation failed (isReady false) is returned but not kept, so the
        next call tries again. */
    static std::shared_ptr<const HRTFData> acquire (const void* bank, size_t bankSize, int sampleRate, int frameLength);

    /** Number of sets alive in the process (for tests and benchmarks). */
    static int liveSetCount();

private:
    HrtfSetCache() = delete;
};
