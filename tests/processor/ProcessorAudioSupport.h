#pragma once

#include "processor/PluginProcessor.h"
#include "tests/support/MessageLoop.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** Drives a processor the way a host does: prepares it, lets the message
    thread run the rebuilds the audio callback posts, and renders signals
    block by block. */
namespace processor_test
{
    struct Options
    {
        double sampleRate = 48000.0;
        int blockSize = 256;
        bool monoInput = false;
    };

    /** A prepared processor: its first room is built during preparation,
        so that its first block renders. */
    std::unique_ptr<VstpluginAudioProcessor> makeReadyProcessor (const Options& options,
                                                                 std::function<void (VstpluginAudioProcessor&)> before
                                                                 = {});

    /** Runs the message loop until the predicate holds (or the cap passes):
        for what a timer or another thread does, which a loaded machine may
        deliver late. */
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000);

    /** Waits until the processor's message-thread poller has finished this
        many polls begun after the call (at most 20 s), running the message
        loop when called on the message thread; false when they did not come.
        What the poller writes back is then written, and what it would write
        back and has not is never written by it: a test counts polls, not
        milliseconds. */
    bool runPolls (VstpluginAudioProcessor& processor, int polls);

    /** Sets a parameter in its own units as an editor does: inside a gesture. */
    void setWithGesture (VstpluginAudioProcessor& processor, const char* id, float value);

    /** Sets a parameter in its own units without a gesture (automation). */
    void setValue (VstpluginAudioProcessor& processor, const char* id, float value);

    /** Sets a parameter to a normalised value as a host does through the
        plug-in's VST3 layer, on the calling thread, on one of the two ways a
        host sets a parameter (its edit controller by default: the way of a
        value set outside a process call): past the processor's gate (which
        keeps out a host handing back an edit of the plug-in's own, and
        changes nothing for a value the host repeats), then stored with the
        thread marked as the host's. */
    void setNormalisedAsHost (VstpluginAudioProcessor& processor, const char* id, float normalised,
                              qev::HostPath path = qev::HostPath::editController);

    /** The same for a value in the parameter's own units. */
    void setAsHost (VstpluginAudioProcessor& processor, const char* id, float value,
                    qev::HostPath path = qev::HostPath::editController);

    /** One short process call of silence, as a host plays between two of its
        changes: the changes before it and those after it are not set
        together. */
    void nextProcessCall (VstpluginAudioProcessor& processor);

    /** A saved state as a host may hand it back: a fresh instance's values
        but for these (in their own units), with no conversion between them,
        so that sets which describe one thing may disagree. */
    juce::MemoryBlock stateHolding (const std::vector<std::pair<const char*, float>>& values);

    /** Renders the input through the processor in blocks of blockSize and
        returns the stereo output. When pumpMessages is set the message loop
        runs after every block until no rebuild is pending, as a host whose
        message thread keeps up. */
    juce::AudioBuffer<float> render (VstpluginAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                     int blockSize, bool pumpMessages = false);

    /** Test signals, two channels unless said otherwise. */
    juce::AudioBuffer<float> silence (int samples, int channels = 2);
    juce::AudioBuffer<float> impulseAfter (int silentSamples, int totalSamples, int channels = 2);
    juce::AudioBuffer<float> noise (int samples, int channels = 2, float amplitude = 0.3f, int seed = 7);
    juce::AudioBuffer<float> sine (int samples, double frequency, double sampleRate, int channels = 2,
                                   float amplitude = 0.5f);

    /** Energy of a channel between two sample indices, in decibels. */
    double energyDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

    /** Energy of a channel between lowHz and highHz, in decibels: the power
        spectrum of the samples from start on (a Hann-windowed power-of-two
        length, zero-padded past the end), summed over the band's bins. */
    double bandEnergyDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate,
                         double lowHz, double highHz);

    /** Largest absolute difference between neighbouring samples of a channel. */
    float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

    /** Index of the first sample whose magnitude reaches fraction x the channel's peak. */
    int firstArrival (const juce::AudioBuffer<float>& buffer, int channel, float fraction);

    bool allFinite (const juce::AudioBuffer<float>& buffer);
}
