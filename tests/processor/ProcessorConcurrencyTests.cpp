// Two plug-in instances in one process, each rebuilding its room again and
// again on the message thread while the other keeps processing on its own
// audio thread, as a host with several tracks does. Run for a long time
// under ThreadSanitizer; SONARITH_STRESS_SECONDS sets the length.
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace processor_test;

namespace
{
    double stressSeconds()
    {
        if (const char* text = std::getenv ("SONARITH_STRESS_SECONDS"))
            return std::max (1.0, std::atof (text));
        return 10.0;
    }

    /** Processes blocks on a thread of its own, a little faster than real
        time, until told to stop; counts hand-overs and non-finite samples. */
    class AudioThread
    {
    public:
        explicit AudioThread (VstpluginAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<int> handOvers { 0 };
        std::atomic<int> nonFinite { 0 };
        std::atomic<long> blocks { 0 };

    private:
        void run()
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (11);
            const zqengine_config* lastRoom = nullptr;
            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (ch, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
                processor.processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            ++nonFinite;
                const zqengine_config* room = ProcessorProbe (processor).active().roomConfig;
                if (room != lastRoom)
                {
                    lastRoom = room;
                    ++handOvers;
                }
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (1500));
            }
        }

        VstpluginAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };
}

TEST (ProcessorConcurrency, TwoInstancesRebuildWhileTheOtherPlays)
{
    auto first = makeReadyProcessor ({});
    auto second = makeReadyProcessor ({}, [] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", 0.0f); });

    AudioThread firstAudio (*first), secondAudio (*second);

    juce::MemoryBlock otherRoom;
    {
        VstpluginAudioProcessor other;
        setValue (other, "width", 9.0f);
        setValue (other, "floor", 0.2f);
        other.getStateInformation (otherRoom);
    }

    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    int round = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // The message thread: editor gestures, a preset load and parameter
        // changes that need a rebuild, alternating between the instances.
        auto& target = (round % 2 == 0) ? *first : *second;
        switch (round % 4)
        {
            case 0: setWithGesture (target, "width", 8.0f + (float) (round % 7)); break;
            case 1: setWithGesture (target, "standardQuality", (round / 4) % 2 == 0 ? 0.0f : 1.0f); break;
            case 2: target.setStateInformation (otherRoom.getData(), (int) otherRoom.getSize()); break;
            default: setValue (target, "x", (float) (round % 5) - 2.0f); break;
        }
        ++round;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    }

    firstAudio.stop();
    secondAudio.stop();
    EXPECT_EQ (firstAudio.nonFinite.load(), 0);
    EXPECT_EQ (secondAudio.nonFinite.load(), 0);
    EXPECT_GT (firstAudio.handOvers.load(), 2);
    EXPECT_GT (secondAudio.handOvers.load(), 2);
    EXPECT_GT (firstAudio.blocks.load(), 100);
}
