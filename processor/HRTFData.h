#pragma once

#include <juce_core/juce_core.h>

#include "engine/zqengine.h"

/** A prepared HRTF set and its partitioned spectra for one frame length,
    read in place from a bank that outlives it.

    Made and released on the message thread (or in a non-realtime block) and
    read-only once prepared: HrtfSetCache hands one set to every instance at
    the same rate and frame length, and the audio thread reads hrtf and hash
    while rendering the engine set that holds it. */
class HRTFData
{
public:
    HRTFData();
    ~HRTFData();

    /** Cleans up whatever was prepared, then prepares the set at sampleRate
        (nearest bank rate allowed) and its hash at blockSize from the
        bankSize bytes at bank, which must outlive the set. Returns the engine
        status of the first failing step. */
    int prepare (const void* bank, size_t bankSize, int sampleRate, int blockSize);

    /** Releases the set and the hash; isReady becomes false. */
    void release();

    zqengine_hrtf_data hrtf;
    zqengine_hrtf_hash hash;
    int sampleRate = 0;
    int blockSize = 0;
    bool isReady = false;

private:
    JUCE_DECLARE_NON_COPYABLE (HRTFData)
};
