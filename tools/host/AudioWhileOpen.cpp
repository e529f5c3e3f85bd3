/*
 * Plays quiet noise through a plug-in block by block on its own high-priority thread, paced to
 * real time, and counts the blocks whose output holds non-finite samples. NoiseBlocks generates
 * its noise once and refills one buffer before each processBlock call. hold() and handBack() form
 * a handshake with the audio thread through holdLock and holdChanged. hold() sets holdWanted and
 * waits until the thread parks between blocks. handBack() stores parameter changes and releases
 * the thread, which flushes them before its next block.
 */
#include "AudioWhileOpen.h"

#include "PluginSession.h"
#include "core/TestSignals.h"

#include <cmath>

namespace sonarith::host
{

    // The buffer has at least one channel, and otherwise as many as the larger of the input and
    // output counts, so every noise channel (one per input) fits.
    NoiseBlocks::NoiseBlocks (juce::AudioPluginInstance& p, int blockSize)
        : instance (p), buffer (juce::jmax (1, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize)
    {
        SignalSpec noiseSignal;
        noiseSignal.kind = SignalKind::noise;
        noiseSignal.channels = p.getTotalNumInputChannels();
        noiseSignal.samples = blockSize;
        noiseSignal.amplitude = 0.05;
        noise = generateSignal (noiseSignal);
    }

    bool NoiseBlocks::processOne()
    {
        // Clearing first leaves output-only channels at zero rather than holding the last block's
        // output.
        buffer.clear();
        for (size_t channel = 0; channel < noise.size(); ++channel)
            buffer.copyFrom ((int) channel, 0, noise[channel].data(), buffer.getNumSamples());

        instance.processBlock (buffer, midi);
        // Any MIDI the plug-in wrote is discarded, so the next block starts with none.
        midi.clear();

        for (int channel = 0; channel < instance.getTotalNumOutputChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    // blockMs is one block's duration: 512 samples at 44100 Hz gives about 11.61 ms.
    AudioWhileOpen::AudioWhileOpen (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
        : juce::Thread ("sonarith-host audio"), source (instance, blockSize), component (componentOf (instance)),
          blockMs (1000.0 * blockSize / sampleRate)
    {
        // The thread is started in the body, after every member, the hold state included, has been
        // constructed.
        startThread (juce::Thread::Priority::high);
    }

    AudioWhileOpen::~AudioWhileOpen()
    {
        // Exit is signalled and holdWanted cleared before notifying, so a thread parked in
        // waitWhileHeld wakes and sees one of them; stopThread then waits up to 5 s.
        signalThreadShouldExit();
        {
            const std::lock_guard<std::mutex> lock (holdLock);
            holdWanted = false;
        }
        holdChanged.notify_all();
        stopThread (5000);
    }

    void AudioWhileOpen::hold()
    {
        std::unique_lock<std::mutex> lock (holdLock);
        holdWanted = true;
        // The block under way finishes first, because the thread checks holdWanted only between
        // blocks; the wait also ends if the thread is found not running.
        holdChanged.wait (lock, [this] { return holding || ! isThreadRunning(); });
    }

    void AudioWhileOpen::handBack (std::vector<ParameterChange> changes)
    {
        {
            const std::lock_guard<std::mutex> lock (holdLock);
            // The changes are stored under the same lock that clears holdWanted, so the woken
            // thread always finds them.
            handedBack = std::move (changes);
            holdWanted = false;
        }
        holdChanged.notify_all();
    }

    void AudioWhileOpen::waitWhileHeld()
    {
        std::vector<ParameterChange> changes;
        {
            std::unique_lock<std::mutex> lock (holdLock);
            // Returns at once when no hold is wanted, which is the usual case for each block.
            if (! holdWanted)
                return;
            holding = true;
            holdChanged.notify_all();
            holdChanged.wait (lock, [this] { return ! holdWanted || threadShouldExit(); });
            holding = false;
            // The changes are taken under the lock but flushed after it is released, so hold() and
            // handBack() never wait on the plug-in's call.
            changes.swap (handedBack);
        }

        if (! changes.empty() && component != nullptr)
            flushParameterChanges (*component, changes);
    }

    void AudioWhileOpen::run()
    {
        auto due = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            waitWhileHeld();
            if (threadShouldExit())
                break;
            if (! source.processOne())
                ++nonFiniteBlocks;
            ++blocks;

            // At the pace of the audio; after a stall it carries on from now
            // instead of catching up.
            due += blockMs;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // For example, after a 500 ms stall due trails now by about 488 ms, so it resets to
            // now and the next block runs at once instead of about 42 blocks running back to back.
            if (due < now - 100.0)
                due = now;
            // ceil rounds up so the thread never wakes before due: 3.2 ms left means a 4 ms wait.
            if (due > now)
                wait ((int) std::ceil (due - now));
        }
    }

} // namespace sonarith::host
