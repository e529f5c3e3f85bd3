// The plug-in's cost as a host sees it: the CPU share of one instance's
// audio callback (both qualities, 48 and 96 kHz, host blocks of 256) and the
// time of a room rebuild on the message thread.
//   processor_bench [seconds of audio per measurement, default 20]
#include "processor/PluginProcessor.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    double cpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
    }

    void setValue (VstpluginAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct Result
    {
        double rebuildSeconds, callbackShare, microsecondsPerBlock;
    };

    Result measure (double rate, bool standardQuality, double seconds)
    {
        constexpr int block = 256;
        VstpluginAudioProcessor processor;
        setValue (processor, "standardQuality", standardQuality ? 1.0f : 0.0f);
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (3);
        auto fill = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        };

        // The first block posts the rebuild; run it here as the message thread would.
        fill();
        processor.processBlock (buffer, midi);
        const double rebuildStart = juce::Time::getMillisecondCounterHiRes();
        processor.handleAsyncUpdate();
        const double rebuildSeconds = (juce::Time::getMillisecondCounterHiRes() - rebuildStart) / 1000.0;

        const int warmUpBlocks = (int) (rate / block);
        for (int b = 0; b < warmUpBlocks; ++b)
        {
            fill();
            processor.processBlock (buffer, midi);
        }

        const int blocks = (int) (seconds * rate / block);
        double busy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            fill();
            const double start = cpuSeconds();
            processor.processBlock (buffer, midi);
            busy += cpuSeconds() - start;
        }
        const double audioSeconds = (double) blocks * block / rate;
        return { rebuildSeconds, busy / audioSeconds, 1e6 * busy / blocks };
    }
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 20.0;
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("One QEV Sonarith instance, host blocks of 256, %.0f s of noise per line\n\n", seconds);
    std::printf ("%-9s %-9s %12s %14s %12s\n", "rate", "quality", "rebuild s", "us per block", "CPU share");
    for (double rate : { 48000.0, 96000.0 })
        for (bool standard : { true, false })
        {
            const auto r = measure (rate, standard, seconds);
            std::printf ("%-9.0f %-9s %12.3f %14.1f %11.2f%%\n", rate, standard ? "standard" : "high", r.rebuildSeconds,
                         r.microsecondsPerBlock, 100.0 * r.callbackShare);
        }
    return 0;
}
