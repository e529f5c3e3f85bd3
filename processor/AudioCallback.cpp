#include "processor/PluginProcessor.h"

#include "processor/AudioMath.h"

#include <cmath>

// The host's audio callback: meters and down-mixes the input, takes over a
// rebuilt set, and streams the mono signal through a frame FIFO so that each
// complete frame of N samples is rendered by the engine; the host hears the
// rendering exactly N samples late. Audio thread: nothing here allocates,
// locks or waits.

namespace
{
    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    void clearFrom (juce::AudioBuffer<float>& buffer, int start)
    {
        const int count = buffer.getNumSamples() - start;
        if (count > 0)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.clear (channel, start, count);
    }
}

void VstpluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int inputChannels = getTotalNumInputChannels();

    if (inputChannels == 0 || numSamples <= 0 || buffer.getNumChannels() < 2)
        return;

    if (processingSuspended.load())
    {
        buffer.clear();
        return;
    }

    if (rebuildRequested.load())
    {
        buffer.clear();
        processingSuspended = true;
        rebuildPosted = true;
        rebuildRequested = false;
        return;
    }

    // Frames need buffers sized by prepareToPlay.
    const int frameSize = engineFrameSize.load();
    if (engineInput.getNumSamples() < frameSize || outputFifo.getNumSamples() < frameSize
        || lowFrequencyBuffer.getNumSamples() < frameSize)
    {
        buffer.clear();
        return;
    }

    // Input levels and down-mix to channel 0.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    if (inputChannels == 1)
    {
        const float level = qev::audio::peakLevelDecibels (left, numSamples);
        inputLevelLeft = level;
        inputLevelRight = level;
        for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, numSamples);
    }
    else
    {
        inputLevelLeft = qev::audio::peakLevelDecibels (left, numSamples);
        inputLevelRight = qev::audio::peakLevelDecibels (right, numSamples);
        const float b = (inputBalanceValue->load() + 1.0f) * 0.5f;
        for (int i = 0; i < numSamples; ++i)
            left[i] = (1.0f - b) * left[i] + b * right[i];
    }

    if (swapPending.load (std::memory_order_acquire) && pendingDirectConfig != nullptr && pendingDirectWorkArea != nullptr
        && pendingRoomConfig != nullptr && pendingRoomWorkArea != nullptr)
        takeOverPendingSet();

    float bandGains[10];
    for (int band = 0; band < 10; ++band)
        bandGains[band] = eqBandValues[(size_t) band]->load();

    // Frame streaming: each sample enters the frame being collected and the
    // sample of the frame rendered last leaves.
    float* frameIn = engineInput.getWritePointer (0);
    const float* fifoLeft = outputFifo.getReadPointer (0);
    const float* fifoRight = outputFifo.getReadPointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const int p = fifoPosition;
        frameIn[p] = left[i] * inputFadeGain.next();
        left[i] = fifoLeft[p];
        right[i] = fifoRight[p];

        if (p + 1 < frameSize)
        {
            fifoPosition = p + 1;
            continue;
        }

        fifoPosition = 0;
        if (! runFrame (buffer, i, frameSize, bandGains))
        {
            // No engine instances exist: the rest of the block is silent.
            clearFrom (buffer, i + 1);
            return;
        }
    }

    outputLevelLeft = qev::audio::peakLevelDecibels (left, numSamples);
    outputLevelRight = qev::audio::peakLevelDecibels (right, numSamples);
}

bool VstpluginAudioProcessor::runFrame (juce::AudioBuffer<float>& buffer, int completingSample, int frameSize,
                                        const float* bandGains)
{
    using qev::audio::decibelsToGain;
    const int numSamples = buffer.getNumSamples();

    motion->processFrame (getPlayHead(), transport, frameSize, numSamples, completingSample);

    // Low-frequency sample for the scene's head light: the half sum of the
    // first N samples of the host buffer as they stand now. A block shorter
    // than N contributes what it has; the rest of the frame reads as silence.
    {
        float* lf = lowFrequencyBuffer.getWritePointer (0);
        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        const int available = std::min (frameSize, numSamples);
        for (int k = 0; k < available; ++k)
            lf[k] = 0.5f * left[k] + 0.5f * right[k];
        juce::FloatVectorOperations::clear (lf + available, frameSize - available);
        lowFrequencyFilter.process (lf, frameSize);
        lowFrequencySample = lf[0];
    }

    roomPresetIndex = (int) roomPresetValue->load();

    // Source position: scaled, never non-finite, pushed out to the 1 m sphere.
    const float scale = distScalerValue->load();
    float x = finiteOrZero (xValue->load() * scale);
    float y = finiteOrZero (yValue->load() * scale);
    float z = finiteOrZero (zValue->load() * scale);
    {
        const float squared = x * x + y * y + z * z;
        if (squared < 1.0f)
        {
            const float r = std::sqrt (squared);
            if (r > 1.1920929e-07f)
            {
                x /= r;
                y /= r;
                z /= r;
            }
        }
    }

    if (directConfig == nullptr || roomConfig == nullptr)
        return false;

    // Clamp into the room of the last rebuild, 1 m inside each wall.
    {
        const double* size = roomConfig->geometry.room_size;
        auto clamp = [] (float c, float h) { return (c < -h || c > h) ? (c < 0.0f ? -h : h) : c; };
        x = clamp (x, (float) size[0] * 0.5f - 1.0f);
        z = clamp (z, (float) size[1] * 0.5f - 1.0f);
        y = clamp (y, (float) size[2] * 0.5f - 1.0f);
    }

    const bool standardQuality = activeIsStandardQuality;
    zqengine_config* moving = standardQuality ? directConfig : roomConfig;
    moving->geometry.source_position[0] = (double) x;
    moving->geometry.source_position[1] = (double) -z;
    moving->geometry.source_position[2] = (double) -y;

    const float master = decibelsToGain (masterGainValue->load());
    const float roomDecibels = roomGainValue->load() + (standardQuality ? 6.0f : 0.0f);
    roomConfig->support_gain = (double) decibelsToGain (roomDecibels);
    const float hrtfGain = decibelsToGain (hrtfGainValue->load());

    // Rebuild fade. Other threads only ever store 0; the steps of the cycle
    // are compare-and-swap so that such a request is never overwritten.
    int state = fadeState.load();
    if (state == 0)
    {
        bool silent = fadeGain.getLength() <= 0;
        if (! silent)
        {
            fadeGain.setTarget (0.0f);
            silent = fadeGain.next() < 0.01f;
        }
        if (silent)
        {
            fadeGain.setImmediate (0.0f);
            rebuildRequested = true;
            fadeState.compare_exchange_strong (state, 1);
        }
    }
    else if (state == 1)
    {
        if (! rebuildRequested.load())
            fadeState.compare_exchange_strong (state, 2);
    }
    else if (state == 2)
    {
        fadeGain.setTarget (1.0f);
    }

    const float trim = outputTrim.load();
    const float* frameIn = engineInput.getReadPointer (0);
    float* outLeft = outputFifo.getWritePointer (0);
    float* outRight = outputFifo.getWritePointer (1);

    if (standardQuality)
    {
        float* roomLeft = roomOutput.getWritePointer (0);
        float* roomRight = roomOutput.getWritePointer (1);
        float* directLeft = directOutput.getWritePointer (0);
        float* directRight = directOutput.getWritePointer (1);

        roomOutput.clear();
        renderInstance (roomConfig, roomWorkArea, frameIn, roomLeft, roomRight);
        directOutput.clear();
        renderInstance (directConfig, directWorkArea, frameIn, directLeft, directRight);

        const float distance = std::sqrt (x * x + y * y + z * z + 1.0f);
        directPathGain.setTarget (master / distance);
        directConfig->direct_gain = (double) hrtfGain;
        roomPathGain.setTarget (master * (1.0f / std::sqrt (std::sqrt (std::sqrt (distance)))));

        for (int j = 0; j < frameSize; ++j)
        {
            const float g = directPathGain.next();
            const float f = fadeGain.next();
            directLeft[j] *= trim * g * f;
            directRight[j] *= trim * g * f;
            const float r = roomPathGain.next();
            roomLeft[j] *= trim * f * r;
            roomRight[j] *= trim * f * r;
        }

        juce::FloatVectorOperations::add (outLeft, roomLeft, directLeft, frameSize);
        juce::FloatVectorOperations::add (outRight, roomRight, directRight, frameSize);

        equaliseOutputFifo (bandGains);
    }
    else
    {
        roomConfig->order_gain[0] = (double) hrtfGain;
        roomConfig->order_gain[1] = (double) (0.4988f * hrtfGain + 0.5012f);
        roomConfig->order_gain[2] = (double) (0.2921f * hrtfGain + 0.7079f);

        // A refused render must not leave the previous frame to be played,
        // equalised and scaled again.
        outputFifo.clear();
        renderInstance (roomConfig, roomWorkArea, frameIn, outLeft, outRight);

        equaliseOutputFifo (bandGains);

        directPathGain.setTarget (master);
        for (int j = 0; j < frameSize; ++j)
        {
            const float g = directPathGain.next();
            const float f = fadeGain.next();
            outLeft[j] *= trim * g * f;
            outRight[j] *= trim * g * f;
        }
    }
    return true;
}

void VstpluginAudioProcessor::equaliseOutputFifo (const float* bandGains)
{
    if (equalizer == nullptr)
        return;
    float* channels[] = { outputFifo.getWritePointer (0), outputFifo.getWritePointer (1) };
    quillorant_equalizer_Update (equalizer, bandGains);
    quillorant_equalizer_Process (equalizer, channels, channels);
}

void VstpluginAudioProcessor::renderInstance (zqengine_config* config, zqengine_work_area* work, const float* input,
                                              float* left, float* right)
{
    _zqengine_submit_idata (config, work, input);
    _zqengine_produce_support (config, work);
    _zqengine_produce_odata (config, work, &hrtfHolder.hrtf, &hrtfHolder.hash, left, right, nullptr);
}

void VstpluginAudioProcessor::takeOverPendingSet()
{
    // The objects taken out of use are parked for the message thread, which
    // frees them; until it has freed the last ones the hand-over waits.
    if (retiredWaiting.load (std::memory_order_acquire))
        return;

    swapPending.store (false, std::memory_order_relaxed);

    if (pendingEqualizer != nullptr)
    {
        retiredEqualizer = equalizer;
        equalizer = pendingEqualizer;
        pendingEqualizer = nullptr;
    }
    else if (equalizer != nullptr
             && (equalizer->settings.sample_rate != (int64_t) sampleRate
                 || equalizer->settings.block_size != (int64_t) engineFrameSize.load()))
    {
        // The rebuild could not make a new equaliser and the old one was made
        // for another rate or frame length: run without one.
        retiredEqualizer = equalizer;
        equalizer = nullptr;
    }

    retiredDirectConfig = directConfig;
    retiredDirectWorkArea = directWorkArea;
    retiredRoomConfig = roomConfig;
    retiredRoomWorkArea = roomWorkArea;

    directConfig = pendingDirectConfig;
    directWorkArea = pendingDirectWorkArea;
    roomConfig = pendingRoomConfig;
    roomWorkArea = pendingRoomWorkArea;
    pendingDirectConfig = nullptr;
    pendingDirectWorkArea = nullptr;
    pendingRoomConfig = nullptr;
    pendingRoomWorkArea = nullptr;
    activeIsStandardQuality = pendingIsStandardQuality;

    retiredWaiting.store (true, std::memory_order_release);

    // The frame being collected still holds input from before the rebuild
    // suspended processing: the new set starts from silence instead, and
    // fades the input in.
    engineInput.clear();
    inputFadeGain.setImmediate (0.0f);
    inputFadeGain.setTarget (1.0f);

    // Prime the new direct instance with one silent frame. In high quality
    // the direct instance is unprepared and the engine refuses these calls.
    primingInput.clear();
    primingOutput.clear();
    renderInstance (directConfig, directWorkArea, primingInput.getReadPointer (0),
                    primingOutput.getWritePointer (0), primingOutput.getWritePointer (1));
}
