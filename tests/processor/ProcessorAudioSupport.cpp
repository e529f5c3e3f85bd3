/*
 * Drives the processor as a host would and measures what it renders. makeReadyProcessor sets the
 * layout, runs the caller's setup and then prepares. The setters write parameters through
 * valueTreeState, either directly or through qev::host::passHostValue. render feeds input through
 * processBlock block by block and, when asked, runs the message loop until the probe no longer
 * reports processing as suspended. pumpUntil and runPolls wait on message-thread work by checking
 * a condition or counting polls, not by fixed delays. The generators build test buffers and the
 * measures read channels back as energy, band energy, steps, arrival and finiteness.
 */
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>
#include <cstdlib>

namespace processor_test
{
    // Checks done before each short message-loop run and returns false once timeoutMs has passed,
    // so a condition that never holds ends the wait instead of hanging.
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (! done())
        {
            // The unsigned subtraction stays correct even if the 32-bit millisecond counter wraps
            // between start and now.
            if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
                return false;
            qev::test::runMessageLoop (2);
        }
        return true;
    }

    bool runPolls (VstpluginAudioProcessor& processor, int polls)
    {
        const ProcessorProbe probe (processor);
        // Off the message thread a poll may be under way now: it is not one
        // begun after the call.
        const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        // Example: the probe has counted 5 polls, 3 are wanted and the call is off the message
        // thread, so wanted is 9. The poll that may already be running when the count is read does
        // not count as one of the three.
        const auto wanted = probe.polls() + (std::uint64_t) polls + (onMessageThread ? 0u : 1u);
        const auto done = [&] { return probe.polls() >= wanted; };
        if (onMessageThread)
            return qev::test::runMessageLoopUntil (done, 20000);
        return qev::test::waitUntil (done, 20.0);
    }

    std::unique_ptr<VstpluginAudioProcessor> makeReadyProcessor (const Options& options,
                                                                 std::function<void (VstpluginAudioProcessor&)> before)
    {
        // The layout must be set before prepareToPlay so that preparation sees the mono input. It
        // is also set before the caller's setup runs.
        auto processor = std::make_unique<VstpluginAudioProcessor>();
        if (options.monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            processor->setBusesLayout (layout);
        }
        if (before)
            before (*processor);
        processor->prepareToPlay (options.sampleRate, options.blockSize);
        // A failed check is recorded but the processor is still returned, so the test goes on and
        // reports its own failures.
        EXPECT_TRUE (ProcessorProbe (*processor).active().hasInstances());
        return processor;
    }

    // Converts value from the parameter's own units to 0..1 before setting it. The gesture, when
    // asked for, brackets only this one set.
    static void setNormalised (VstpluginAudioProcessor& processor, const char* id, float value, bool gesture)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        if (gesture)
            parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        if (gesture)
            parameter->endChangeGesture();
    }

    void setWithGesture (VstpluginAudioProcessor& processor, const char* id, float value)
    {
        setNormalised (processor, id, value, true);
    }
    void setValue (VstpluginAudioProcessor& processor, const char* id, float value)
    {
        setNormalised (processor, id, value, false);
    }

    void setNormalisedAsHost (VstpluginAudioProcessor& processor, const char* id, float normalised, qev::HostPath path)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        // passHostValue gets the processor both as its own type and as juce::AudioProcessor. The
        // lambda is what stores the value, through setValueNotifyingHost, whenever passHostValue
        // calls it.
        qev::host::passHostValue (&processor, static_cast<juce::AudioProcessor*> (&processor), *parameter, normalised,
                                  path, [parameter] (float value) { parameter->setValueNotifyingHost (value); });
    }

    void setAsHost (VstpluginAudioProcessor& processor, const char* id, float value, qev::HostPath path)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        setNormalisedAsHost (processor, id, parameter->convertTo0to1 (value), path);
    }

    void nextProcessCall (VstpluginAudioProcessor& processor)
    {
        // Two channels of 16 silent samples with an empty MIDI buffer: just enough for one process
        // call.
        juce::AudioBuffer<float> block (2, 16);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    juce::MemoryBlock stateHolding (const std::vector<std::pair<const char*, float>>& values)
    {
        VstpluginAudioProcessor source;
        auto tree = source.valueTreeState.copyState();
        // Each pair sets "value" on every child whose "id" matches. An id that matches no child
        // changes nothing, and for a duplicated id the last pair wins. Values go in raw, with no
        // normalisation.
        for (const auto& [id, value] : values)
            for (auto child : tree)
                if (child.getProperty ("id").toString() == id)
                    child.setProperty ("value", value, nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    }

    juce::AudioBuffer<float> render (VstpluginAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                     int blockSize, bool pumpMessages)
    {
        const int total = input.getNumSamples();
        // The output is always stereo, whatever the input's channel count.
        juce::AudioBuffer<float> output (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be shorter. For example, with 1000 samples and blocks of 256, the
            // starts are 0, 256, 512 and 768, and the last count is 232.
            const int count = std::min (blockSize, total - start);
            // The block is resized in place with avoidReallocating set, so short last blocks do
            // not allocate.
            block.setSize (2, count, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), start, count);
            if (input.getNumChannels() == 1)
                block.clear (1, 0, count);
            processor.processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, count);
            if (pumpMessages)
                pumpUntil ([&] { return ! ProcessorProbe (processor).processingSuspended().load(); });
        }
        return output;
    }

    juce::AudioBuffer<float> silence (int samples, int channels)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        return buffer;
    }

    juce::AudioBuffer<float> impulseAfter (int silentSamples, int totalSamples, int channels)
    {
        auto buffer = silence (totalSamples, channels);
        // A single 1.0 on every channel at index silentSamples, which must be below totalSamples.
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, silentSamples, 1.0f);
        return buffer;
    }

    juce::AudioBuffer<float> noise (int samples, int channels, float amplitude, int seed)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // A fixed seed makes each call with the same arguments give the same samples, each in
        // [-amplitude, amplitude).
        juce::Random random (seed);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        return buffer;
    }

    juce::AudioBuffer<float> sine (int samples, double frequency, double sampleRate, int channels, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (channel, i,
                                  amplitude
                                          * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i
                                                              / sampleRate));
        return buffer;
    }

    double energyDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        double sum = 0.0;
        const float* data = buffer.getReadPointer (channel);
        // The range is clipped to the buffer. For example, 100 samples of 0.1 sum to 1.0, which
        // gives 0 dB.
        for (int i = std::max (0, start); i < std::min (end, buffer.getNumSamples()); ++i)
            sum += (double) data[i] * data[i];
        // The 1e-30 floor turns silence into -300 dB instead of minus infinity.
        return 10.0 * std::log10 (sum + 1e-30);
    }

    double bandEnergyDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate,
                         double lowHz, double highHz)
    {
        // Radix-2 needs a power of two. For example, 8192 & 8191 is 0.
        jassert (length > 1 && (length & (length - 1)) == 0);
        std::vector<std::complex<double>> x ((size_t) length);
        const float* data = buffer.getReadPointer (channel);
        for (int i = 0; i < length; ++i)
        {
            const int at = start + i;
            const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length);
            // Samples before 0 or past the buffer's end are treated as zero, which pads the
            // window.
            x[(size_t) i] = (at >= 0 && at < buffer.getNumSamples()) ? hann * data[at] : 0.0;
        }

        // Iterative radix-2 transform.
        for (size_t i = 1, j = 0; i < x.size(); ++i)
        {
            // This is a bit-reversal permutation: j is incremented in reversed binary order and
            // each pair is swapped once, when i < j. For length 8, i = 1 pairs with j = 4.
            size_t bit = x.size() >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (x[i], x[j]);
        }
        for (size_t size = 2; size <= x.size(); size <<= 1)
        {
            // turn is the twiddle step e^(-2 pi i / size); w advances by it across each butterfly
            // group.
            const auto turn = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi / (double) size);
            for (size_t first = 0; first < x.size(); first += size)
            {
                std::complex<double> w (1.0);
                for (size_t k = 0; k < size / 2; ++k, w *= turn)
                {
                    const auto odd = w * x[first + k + size / 2];
                    x[first + k + size / 2] = x[first + k] - odd;
                    x[first + k] += odd;
                }
            }
        }

        double sum = 0.0;
        // Only bins 0 through length/2 are summed, and the band is half-open. At 48000 Hz with
        // length 8192, bins are 5.859375 Hz apart, so 12000..16000 Hz takes bins 2048 to 2730. The
        // power is unscaled by window or length, which cancels when two results are subtracted.
        for (int bin = 0; bin <= length / 2; ++bin)
        {
            const double hz = bin * sampleRate / length;
            if (hz >= lowHz && hz < highHz)
                sum += std::norm (x[(size_t) bin]);
        }
        return 10.0 * std::log10 (sum + 1e-30);
    }

    float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        float step = 0.0f;
        const float* data = buffer.getReadPointer (channel);
        // Starting at index 1 or later keeps data[i - 1] in range. A range shorter than two
        // samples gives 0.
        for (int i = std::max (1, start); i < std::min (end, buffer.getNumSamples()); ++i)
            step = std::max (step, std::abs (data[i] - data[i - 1]));
        return step;
    }

    int firstArrival (const juce::AudioBuffer<float>& buffer, int channel, float fraction)
    {
        const float peak = buffer.getMagnitude (channel, 0, buffer.getNumSamples());
        const float* data = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (data[i]) >= fraction * peak && peak > 0.0f)
                return i;
        return -1;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        // Returns false at the first NaN or infinity on any channel.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }
}
