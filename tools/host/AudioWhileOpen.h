// Audio through a plug-in while the host does other things, as a DAW plays:
// quiet noise, one block at a time, each output checked for finite samples.
#pragma once

#include "ParameterFlush.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace sonarith::host
{

    /** Blocks of quiet noise through a prepared instance, on the caller's
        thread. */
    class NoiseBlocks
    {
    public:
        NoiseBlocks (juce::AudioPluginInstance& instance, int blockSize);

        /** Processes one block; false when its output holds a sample that is
            not finite. */
        bool processOne();

    private:
        juce::AudioPluginInstance& instance;
        std::vector<std::vector<float>> noise;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    /** Processes blocks on a thread of its own, at the pace of real time, from
        construction until destruction, as a DAW's audio thread does while a
        plug-in's window is open. JUCE's VST3 layer passes a value that the
        plug-in changes off its message thread to the host only with the next
        process call: a host that processes no audio never hears of it. The
        instance must stay prepared while this object lives. */
    class AudioWhileOpen : private juce::Thread
    {
    public:
        AudioWhileOpen (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);
        ~AudioWhileOpen() override;

        int blocksProcessed() const noexcept { return blocks.load(); }
        int nonFiniteBlockCount() const noexcept { return nonFiniteBlocks.load(); }

        /** Lets the block under way end and starts no other until
            handBack(): returns once the audio thread waits between blocks.
            The host's thread. */
        void hold();

        /** Ends a hold: the audio thread's next block is preceded by a
            process call that carries `changes` and no audio (so the plug-in
            takes them right before that block's audio), then the blocks go
            on at their pace. */
        void handBack (std::vector<ParameterChange> changes);

    private:
        void run() override;

        /** Waits while held; then passes on what is handed back. */
        void waitWhileHeld();

        NoiseBlocks source;
        Steinberg::Vst::IComponent* const component;
        const double blockMs;
        std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 };

        std::mutex holdLock; // guards the four below
        std::condition_variable holdChanged;
        bool holdWanted = false, holding = false;
        std::vector<ParameterChange> handedBack;
    };

} // namespace sonarith::host
