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

    // Head-and-torso model values written before each preparation.
    static constexpr double headRadius = 0.089916;            // metres
    static constexpr double torsoRadius = 0.230124;           // metres
    static constexpr double neckHeight = 0.053848;            // metres
    static constexpr double alphaMin = 0.1;
    static constexpr double thetaMin = 2.6179938779914944;    // radians (150 degrees)
    static constexpr double torsoReflection = 0.3;

private:
    JUCE_DECLARE_NON_COPYABLE (HRTFData)
};
