#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/BoostCurves.h"

#include <array>
#include <atomic>

/** Keeps the ten equaliser bands on the curve of the treble and bass boost
    switches while no editor is open.

    The switches are automatable, but only an open editor turns them into
    band gains (through its carrier panel); without one, a host's change of
    a switch would change nothing that is heard. poll(), called by the
    processor's message-thread poller, compares the switches with those
    whose curve it last wrote; when they differ and no editor is open, it
    writes the current curve into "eq_band_1" .. "eq_band_10" as host edits
    (gesture, value, end), leaving alone the bands that already hold their
    value. While an editor is open its carrier follows the switches and the
    follower waits; it catches up once the window has closed.

    Message thread only. */
class BoostCurveFollower
{
public:
    BoostCurveFollower (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

    void poll();

    /** "eq_band_1" .. "eq_band_10" of a state. */
    using Bands = std::array<juce::RangedAudioParameter*, 10>;
    static Bands bandsOf (juce::AudioProcessorValueTreeState& state);

    /** Writes a curve into the bands as host edits, one gesture per band,
        leaving alone the bands that already hold their value; the open
        window's carrier writes its curves the same way. Message thread. */
    static void writeCurve (const Bands& bands, const qev::boost::Curve& curve);

private:
    juce::AudioProcessor& processor;
    std::atomic<float>* trebleValue = nullptr;
    std::atomic<float>* bassValue = nullptr;
    Bands bands {};

    // The switch states whose curve was last written (or found at start).
    bool writtenTreble = false, writtenBass = false;

    JUCE_DECLARE_NON_COPYABLE (BoostCurveFollower)
};
