#pragma once

#include <vector>

/** The host's tempo and musical position as the tempo-locked motion uses
    them. Written by the audio thread's motion step; prepareToPlay sets
    samplesPerMinute and reserves ppqPerSample on the message thread. */
struct Transport
{
    double samplesPerBeat = 0.0;      // samplesPerMinute / bpm
    double beatsPerSample = 0.0;      // 1 / samplesPerBeat
    double bpm = 0.0;                 // tempo of the current block, 0 when the host gives none
    double ppqPosition = 0.0;         // quarter notes at the block start plus the cycle offset
    double samplesPerMinute = 0.0;    // sample rate x 60
    std::vector<double> ppqPerSample; // quarter-note position of each sample of the block
};
