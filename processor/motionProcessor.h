#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/FiniteParameter.h"
#include "processor/Transport.h"
#include "processor/motionPreset.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** The motion state: which path runs, how fast, and where it is.

    The audio thread runs processFrame once per engine frame and owns every
    plain field. The scene's render thread reads presetIndex, presetMap,
    roomWidth, roomLength and scale; those are atomics, and presetMap is
    built once and published through presetMapReady before anyone reads it. */
class motionProcessor
{
public:
    /** Finds the parameters the motion step reads and writes in the state's
        tree; the state must outlive the motion state. */
    explicit motionProcessor (juce::AudioProcessorValueTreeState& state);

    /** What the processor's rules have a motion step follow (written into
        the parameters or not yet): the room's width and length in metres,
        the upper tab chosen and whether the path is locked to the tempo. */
    struct Chosen
    {
        float width = 12.0f, length = 18.0f;
        bool spherical = false, cartesian = true, synced = false;
    };

    /** One motion step for the engine frame that the host block's sample
        completingSampleIndex completed, at hostSampleRate (Hz, as last
        prepared), with what the rules have chosen: copies the parameters,
        follows the host tempo when locked,
        advances the selected path and writes "x" and "z" as host parameter
        changes wrapped in gestures (reported to the host again by
        reportWrittenPosition). Audio thread. */
    void processFrame (juce::AudioPlayHead* playHead, Transport& transport, int frameSize, int hostBlockSamples,
                       int completingSampleIndex, double hostSampleRate, const Chosen& chosen);

    /** Tells the host, on the message thread, the values "x" and "z" hold
        when a path has written them since the last call: a VST3 host hears
        of an audio-thread write only as an output change, which JUCE hands
        to the edit controller but never to the host's own copy of the
        value, so the host would keep reading the value from before the
        path moved. Each report sets the value the parameter holds now (a
        restore in between is reported as restored, never written over).
        The poller, or the host's thread saving the state, inside the
        caller's write-back scope. */
    void reportWrittenPosition();

    /** Fills presetMap (index 1..16) and presetNames from presets and
        publishes them; later calls find them filled and change nothing.
        Message thread (the motion panel's constructor). */
    void fillPresetMap();

    /** The path the render thread should draw: the mapped path of
        presetIndex, or null while the map is not published or nothing is
        selected. */
    std::shared_ptr<qev::motionPreset> publishedPreset() const;

    /** Draws the published path of the chosen preset into renderer, in the
        current room and scale. False (nothing drawn) while no path is chosen
        or published, or renderer is null. */
    bool drawChosenPath (qev::MotionShapeRenderer* renderer) const;

    /** Cycle length in beats for a beat-speed value in bars: 4 x value on the
        0.25 grid up to 8 bars, else one beat. */
    static int cycleBeats (float beatSpeed) noexcept;

    /** Quarter notes added to the host position for a cycle length. */
    static double cycleOffset (int beats, bool flipped) noexcept;

    std::vector<std::string> presetNames;
    bool isRunning = false;
    bool isFlipped = false;
    bool isSpherical = false;
    bool isCartesian = false;
    std::atomic<float> roomWidth { 0.0f };
    std::atomic<float> roomLength { 0.0f };
    std::atomic<int> presetIndex { 0 };
    float scaler = 0.0f;
    std::atomic<float> scale { 0.0f };
    float speed = 0.0f;
    double sampleRate = 0.0;
    std::atomic<std::uint64_t> sampleCount { 0 };
    double previousTime = 0.0;
    bool isSynced = false;
    double syncPhase = 0.0;
    std::vector<std::shared_ptr<qev::motionPreset>> presets;
    std::unordered_map<int, std::shared_ptr<qev::motionPreset>> presetMap;
    std::atomic<bool> presetMapReady { false };

    /** Set by the audio thread when a path wrote "x" and "z"; cleared by
        reportWrittenPosition. */
    std::atomic<bool> positionWritten { false };

    juce::AudioProcessorValueTreeState& valueTreeState;

private:
    void followHostTempo (juce::AudioPlayHead* playHead, Transport& transport, int hostBlockSamples,
                          int completingSampleIndex);
    void writePosition (juce::RangedAudioParameter* parameter, float value);

    juce::RangedAudioParameter* xParameter = nullptr;
    juce::RangedAudioParameter* zParameter = nullptr;

    // The parameter values the step reads, fetched once from the tree, each
    // within its range (a path's phase keeps whatever it is given).
    struct Values
    {
        FiniteParameter run, flip, preset, scaler, speed, beatSpeed;
    };
    Values values;
};
