#pragma once

#include <juce_core/juce_core.h>

#include "engine/zqengine.h"

/** The prepared HRTF set and its partitioned spectra for one frame length,
    with the working copy of the embedded bank the engine reads them from.

    Message thread only: rebuilt in place by each room rebuild while the
    audio callback is suspended; the audio thread reads hrtf and hash during
    rendering once the rebuilt set is handed over. */
class HRTFData
{
public:
    HRTFData();
    ~HRTFData();

    /** Cleans up whatever was prepared, then prepares the set at sampleRate
        (nearest bank rate allowed) and its hash at blockSize from a fresh copy
        of bank. Returns the engine status of the first failing step. */
    int prepare (const juce::MemoryBlock& bank, int sampleRate, int blockSize);

    /** Releases the set and the hash; isReady becomes false. */
    void release();

    zqengine_hrtf_data hrtf;
    zqengine_hrtf_hash hash;
    juce::MemoryBlock bankCopy;
    int sampleRate = 0;
    int blockSize = 0;
    bool isReady = false;

private:
    JUCE_DECLARE_NON_COPYABLE (HRTFData)
};
