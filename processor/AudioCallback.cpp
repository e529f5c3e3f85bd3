#include "processor/PluginProcessor.h"

#include "processor/AudioMath.h"
#include "shared/SourceCoordinates.h"

#include <cmath>

// The host's audio callback: meters and down-mixes the input, takes over a
// rebuilt set, and streams the mono signal through a frame FIFO so that each
// complete frame of N samples is rendered by the engine; the host hears the
// rendering exactly N samples late. For host blocks shorter than a frame the
// direct path, the gains and the equaliser of a frame are applied as its
// samples are read out, slice by slice (see ReadOut). A reset or the host's
// transport starting clears the history at a block's start and places the
// frame grid on the timeline; a jump of the play head while it rolls plays
// on. Audio thread: nothing here allocates, locks or waits.

namespace
{
    /** Marks the block's boundaries (qev::lead): one as it starts, one as
        it ends, whichever way it returns. */
    class BlockBoundaries
    {
    public:
        explicit BlockBoundaries (qev::rules::BlockClock& blockClock) noexcept : clock (blockClock)
        {
            clock.boundary();
        }
        ~BlockBoundaries() { clock.boundary(); }

    private:
        qev::rules::BlockClock& clock;
    };

    /** Clears the channels from firstChannel on. */
    void clearFrom (juce::AudioBuffer<float>& buffer, int start, int firstChannel)
    {
        for (int channel = firstChannel; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, start, buffer.getNumSamples() - start);
    }

    /** Scales count samples of a stereo pair, sample by sample, by the
        output trim times the next values of two ramps, in that order. */
    void scaleFrame (float* left, float* right, int count, float trim, LinearGainRamp& first,
                     LinearGainRamp& second) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const float a = first.next();
            const float b = second.next();
            left[j] *= trim * a * b;
            right[j] *= trim * a * b;
        }
    }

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
    const BlockBoundaries boundaries (blockClock);
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int inputChannels = getTotalNumInputChannels();

    if (inputChannels == 0 || numSamples <= 0 || buffer.getNumChannels() < 2)
        return;

    followTimeline();
    requestRebuildForRoomInputs();

    if (isNonRealtime())
        finishRebuildBeforeBlock();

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

    if (restartPending)
        restartHistory (frameSize);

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
        const float b = (inputBalanceValue.load() + 1.0f) * 0.5f;
        for (int i = 0; i < numSamples; ++i)
            left[i] = (1.0f - b) * left[i] + b * right[i];
    }

    if (swapPending.load (std::memory_order_acquire) && pending.hasInstances())
        takeOverPendingSet();

    // The bands heard: the boost switches' curve from the moment a switch
    // changed, else the bands' own values.
    ruleKeeper.readHeard (heardNow);
    const auto bands = heardNow.bands;
    const float* bandGains = bands.data();

    // Frame streaming: each sample enters the frame being collected and the
    // sample of the frame rendered last leaves, finished as it leaves.
    float* frameIn = engineInput.getWritePointer (0);
    const float* fifoLeft = outputFifo.getReadPointer (0);
    const float* fifoRight = outputFifo.getReadPointer (1);
    const bool sliced = sliceAtReadOut && numSamples < frameSize;
    bool completedFrame = false;
    for (int i = 0; i < numSamples;)
    {
        const int p = fifoPosition;
        const int count = std::min (numSamples - i, frameSize - p);
        finishReadOut (p + count);
        for (int k = 0; k < count; ++k)
        {
            frameIn[p + k] = left[i + k] * inputFadeGain.next();
            left[i + k] = fifoLeft[p + k];
            right[i + k] = fifoRight[p + k];
        }
        i += count;

        if (p + count < frameSize)
        {
            fifoPosition = p + count;
            continue;
        }

        fifoPosition = 0;
        completedFrame = true;
        if (! runFrame (buffer, i - 1, frameSize, bandGains, sliced))
        {
            // No engine instances exist: the rest of the block is silent.
            clearFrom (buffer, i);
            return;
        }
    }

    if (! completedFrame)
        spreadNextFrame (numSamples, frameSize);

    outputLevelLeft = qev::audio::peakLevelDecibels (left, numSamples);
    outputLevelRight = qev::audio::peakLevelDecibels (right, numSamples);
}

void VstpluginAudioProcessor::requestRebuildForRoomInputs() noexcept
{
    // The block the room's inputs came with (its host values, applied before
    // it) asks for the new room, so that an offline render rebuilds where a
    // real-time one does; a gesture of the user's on a room dial asks at its
    // end instead.
    if (ruleKeeper.takeRoomChanged() && roomGesturesOpen.load() == 0)
        rebuildIfTheRoomChanged();
}

void VstpluginAudioProcessor::spreadNextFrame (int numSamples, int frameSize) noexcept
{
    // Called by the callbacks that complete no frame: ceil (N / block) - 1
    // of them come between two that do (one fewer where the block does not
    // divide the frame, and the frame's own support call then sums what is
    // left). The callback that completes a frame renders it and gathers
    // nothing. Only the room instance has a static part.
    if (numSamples >= frameSize || active.roomConfig == nullptr || active.roomWorkArea == nullptr)
        return;

    const int slices = (frameSize + numSamples - 1) / numSamples - 1;
    (void) _zqengine_advance_support (active.roomConfig, active.roomWorkArea, slices);
}

void VstpluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The input channels run through one frame of delay (the latency); the
    // output channels beyond them are silent, as the framework's own bypass
    // leaves them.
    const BlockBoundaries boundaries (blockClock);
    const int numSamples = buffer.getNumSamples();
    if (numSamples > 0)
        followTimeline();
    if (bypassRestartPending)
    {
        bypassDelay.clear();
        bypassPosition = 0;
        bypassRestartPending = false;
    }

    const int frameSize = engineFrameSize.load();
    const int inputChannels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    if (bypassDelay.getNumSamples() < frameSize || bypassDelay.getNumChannels() < inputChannels || frameSize <= 0)
    {
        buffer.clear();
        return;
    }

    int position = bypassPosition;
    for (int channel = 0; channel < inputChannels; ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        float* delay = bypassDelay.getWritePointer (channel);
        position = bypassPosition;
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = samples[i];
            samples[i] = delay[position];
            delay[position] = in;
            position = position + 1 < frameSize ? position + 1 : 0;
        }
    }
    bypassPosition = inputChannels > 0 ? position : bypassPosition;
    clearFrom (buffer, 0, inputChannels);
}

bool VstpluginAudioProcessor::runFrame (juce::AudioBuffer<float>& buffer, int completingSample, int frameSize,
                                        const float* bandGains, bool sliced)
{
    using qev::audio::decibelsToGain;

    // The paths move in the room the rules have (the one heard), on the tab
    // and with the timing they have chosen, whether or not those have been
    // written into the parameters yet.
    motionProcessor::Chosen chosen;
    chosen.width = heardNow.room[qev::roomPresets::width];
    chosen.length = heardNow.room[qev::roomPresets::length];
    chosen.spherical = heardNow.spherical;
    chosen.cartesian = heardNow.cartesian;
    chosen.synced = heardNow.motionSync;
    motion->processFrame (getPlayHead(), transport, frameSize, buffer.getNumSamples(), completingSample,
                          sampleRate.load(), chosen);
    publishLowFrequencySample (buffer, frameSize);
    roomPresetIndex = (int) roomPresetValue.load();

    if (active.directConfig == nullptr || active.roomConfig == nullptr)
        return false;

    advanceRebuildFade();
    if (rebuildRequested.load() && isNonRealtime())
        rebuildWithinFrame();

    // The moving source: the direct instance in standard quality, the room
    // instance in high quality.
    const Position source = sourcePositionForFrame();
    const bool standardQuality = active.isStandardQuality;
    zqengine_config* moving = standardQuality ? active.directConfig : active.roomConfig;
    const auto engine = qev::frame::engineFromPlugin (qev::frame::Triple<double> { source.x, source.y, source.z });
    moving->geometry.source_position[0] = engine.x;
    moving->geometry.source_position[1] = engine.y;
    moving->geometry.source_position[2] = engine.z;

    const float master = decibelsToGain (masterGainValue.load());
    const float roomDecibels = heardNow.room[qev::roomPresets::roomGain] + (standardQuality ? 6.0f : 0.0f);
    active.roomConfig->support_gain = (double) decibelsToGain (roomDecibels);
    const float hrtfGain = decibelsToGain (hrtfGainValue.load());

    // The direct path rendered sample by sample comes in slices at read-out
    // for blocks shorter than a frame, else with the frame.
    moving->slice_direct_path = sliced ? 1 : 0;
    if (standardQuality)
        renderStandardQualityFrame (source, master, hrtfGain);
    else
        renderHighQualityFrame (master, hrtfGain);

    if (active.equalizer != nullptr)
        quillorant_equalizer_Update (active.equalizer, bandGains);
    readOut = { 0, frameSize, sliced, standardQuality, outputTrim.load() };
    if (! sliced)
        finishReadOut (frameSize);
    return true;
}

void VstpluginAudioProcessor::finishReadOut (int end)
{
    if (end <= readOut.finished)
        return;
    finishFrameSlice (readOut.finished, end);
    readOut.finished = end;
}

void VstpluginAudioProcessor::finishFrameSlice (int first, int end)
{
    // Samples first..end-1 of the frame in outputFifo: its direct path when
    // sliced, the gains and the fade, the mix and the equaliser, in the
    // order the whole frame takes them. The ramps and the equaliser carry
    // their state from slice to slice, so any slicing gives the same bits.
    float* outLeft = outputFifo.getWritePointer (0) + first;
    float* outRight = outputFifo.getWritePointer (1) + first;
    float* directLeft = directOutput.getWritePointer (0) + first;
    float* directRight = directOutput.getWritePointer (1) + first;
    const int count = end - first;
    const float trim = readOut.trim;

    if (readOut.standardQuality)
    {
        if (readOut.sliced)
            (void) _zqengine_render_direct_slice (active.directConfig, active.directWorkArea, first, end, directLeft,
                                                  directRight);
        float* roomLeft = roomOutput.getWritePointer (0) + first;
        float* roomRight = roomOutput.getWritePointer (1) + first;
        // Both paths fade alike, sample by sample: the room path steps a
        // copy of the fade as the slice found it.
        LinearGainRamp roomFade = fadeGain;
        scaleFrame (directLeft, directRight, count, trim, directPathGain, fadeGain);
        scaleFrame (roomLeft, roomRight, count, trim, roomFade, roomPathGain);
        juce::FloatVectorOperations::add (outLeft, roomLeft, directLeft, count);
        juce::FloatVectorOperations::add (outRight, roomRight, directRight, count);
        equaliseOutput (outLeft, outRight, count);
        return;
    }

    // High quality: the room instance's direct path joins the rest of its
    // output, the sum is equalised, and the whole carries the master gain
    // through the direct path's ramp (see directPathGain) and the fade.
    if (readOut.sliced)
    {
        (void) _zqengine_render_direct_slice (active.roomConfig, active.roomWorkArea, first, end, directLeft,
                                              directRight);
        juce::FloatVectorOperations::add (outLeft, directLeft, count);
        juce::FloatVectorOperations::add (outRight, directRight, count);
    }
    equaliseOutput (outLeft, outRight, count);
    LinearGainRamp& masterGain = directPathGain;
    scaleFrame (outLeft, outRight, count, trim, masterGain, fadeGain);
}

void VstpluginAudioProcessor::publishLowFrequencySample (const juce::AudioBuffer<float>& buffer, int frameSize)
{
    // The scene's head light follows the half sum of the first N samples of
    // the host buffer as they stand now. A block shorter than N contributes
    // what it has, and the filter runs over those samples only.
    float* lf = lowFrequencyBuffer.getWritePointer (0);
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    const int available = std::min (frameSize, buffer.getNumSamples());
    for (int k = 0; k < available; ++k)
        lf[k] = 0.5f * left[k] + 0.5f * right[k];
    lowFrequencyFilter.process (lf, available);
    lowFrequencySample = lf[0];
}

VstpluginAudioProcessor::Position VstpluginAudioProcessor::sourcePositionForFrame() noexcept
{
    // Scaled, pushed out to the 1 m sphere, then kept 1 m inside each wall
    // of the room of the last rebuild (not the current size parameters).
    ruleKeeper.readHeard (heardNow);
    const float scale = heardNow.scale;
    const auto& heard = heardNow.position;
    const auto pushed = qev::coords::scaledPushedOut ({ heard.x * scale, heard.y * scale, heard.z * scale });
    return qev::coords::clampedInsideWalls (
            pushed, qev::frame::pluginExtentsFromEngine (active.roomConfig->geometry.room_size));
}

void VstpluginAudioProcessor::advanceRebuildFade() noexcept
{
    // Other threads only ever store 0; the steps of the cycle are
    // compare-and-swap so that such a request is never overwritten.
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
}

void VstpluginAudioProcessor::renderStandardQualityFrame (const Position& source, float master, float hrtfGain)
{
    using namespace qev::audio;

    const float* frameIn = engineInput.getReadPointer (0);
    roomOutput.clear();
    renderInstance (active.roomConfig, active.roomWorkArea, frameIn, roomOutput.getWritePointer (0),
                    roomOutput.getWritePointer (1));
    directOutput.clear();
    renderInstance (active.directConfig, active.directWorkArea, frameIn, directOutput.getWritePointer (0),
                    directOutput.getWritePointer (1));

    // The direct instance's HRTF gain applies from the next frame on.
    const float distance = lawDistance (source.x, source.y, source.z);
    directPathGain.setTarget (directPathLaw (master, distance));
    active.directConfig->direct_gain = (double) hrtfGain;
    roomPathGain.setTarget (roomPathLaw (master, distance));
}

void VstpluginAudioProcessor::renderHighQualityFrame (float master, float hrtfGain)
{
    // The first orders follow the HRTF gain: at 1 they keep full level, at 0
    // they fall to standard quality's fixed values (0, 0.5012, 0.7079).
    zqengine_config* room = active.roomConfig;
    room->order_gain[0] = (double) hrtfGain;
    room->order_gain[1] = (double) (0.4988f * hrtfGain + 0.5012f);
    room->order_gain[2] = (double) (0.2921f * hrtfGain + 0.7079f);

    // A refused render must not leave the previous frame to be played,
    // equalised and scaled again.
    outputFifo.clear();
    renderInstance (room, active.roomWorkArea, engineInput.getReadPointer (0), outputFifo.getWritePointer (0),
                    outputFifo.getWritePointer (1));

    // The whole output carries the master gain (see directPathGain).
    directPathGain.setTarget (master);
}

void VstpluginAudioProcessor::equaliseOutput (float* left, float* right, int count)
{
    if (active.equalizer == nullptr)
        return;
    float* channels[] = { left, right };
    quillorant_equalizer_ProcessPart (active.equalizer, channels, channels, count);
}

void VstpluginAudioProcessor::renderInstance (zqengine_config* config, zqengine_work_area* work, const float* input,
                                              float* left, float* right)
{
    // The statuses are not examined: a refused call writes silence (an
    // instance whose preparation failed, an unprepared hash), which is what
    // the frame should then hold.
    (void) _zqengine_submit_idata (config, work, input);
    (void) _zqengine_produce_support (config, work);
    if (active.hrtfSet == nullptr)
        return;
    const HRTFData& set = *active.hrtfSet;
    (void) _zqengine_produce_odata (config, work, &set.hrtf, &set.hash, left, right, nullptr);
}

void VstpluginAudioProcessor::takeOverPendingSet (CollectedInput collected)
{
    // The objects taken out of use are parked for the message thread, which
    // frees them; until it has freed the last ones the hand-over waits.
    if (retiredWaiting.load (std::memory_order_acquire))
        return;

    swapPending.store (false, std::memory_order_relaxed);

    // The frame being read out was rendered by the outgoing set: it is
    // finished with that set's direct path and equaliser before they go.
    finishReadOut (readOut.frameSize);
    retired.takeFrom (active);
    active.takeFrom (pending);

    // A rebuild that could not make an equaliser keeps the old one, unless
    // it was made for another rate or frame length: then the set runs
    // without one.
    if (active.equalizer == nullptr && retired.equalizer != nullptr
        && retired.equalizer->settings.sample_rate == (int64_t) sampleRate
        && retired.equalizer->settings.block_size == (int64_t) engineFrameSize.load())
    {
        active.equalizer = retired.equalizer;
        retired.equalizer = nullptr;
    }

    retiredWaiting.store (true, std::memory_order_release);

    // The frame being collected at a block's start still holds input from
    // before the rebuild suspended processing, and is dropped; a frame about
    // to render is faded in from its first sample.
    startFromSilence (collected);
}

void VstpluginAudioProcessor::startFromSilence (CollectedInput collected)
{
    // Without history the input would begin with a step that every
    // reflection repeats as a click: it fades in.
    inputFadeGain.setImmediate (0.0f);
    inputFadeGain.setTarget (1.0f);
    if (collected == CollectedInput::discard)
    {
        engineInput.clear();
    }
    else
    {
        float* frameIn = engineInput.getWritePointer (0);
        for (int i = 0; i < engineInput.getNumSamples(); ++i)
            frameIn[i] *= inputFadeGain.next();
    }

    // Prime the direct instance with one silent frame. In high quality
    // the direct instance is unprepared and the engine refuses these calls.
    primingInput.clear();
    primingOutput.clear();
    renderInstance (active.directConfig, active.directWorkArea, primingInput.getReadPointer (0),
                    primingOutput.getWritePointer (0), primingOutput.getWritePointer (1));
}

void VstpluginAudioProcessor::reset()
{
    // Any thread, a block or a rebuild may be running: only the count moves.
    resetRequests.fetch_add (1, std::memory_order_release);
}

void VstpluginAudioProcessor::followTimeline()
{
    const auto requests = resetRequests.load (std::memory_order_acquire);
    if (requests != resetsTaken)
    {
        resetsTaken = requests;
        timeline.forget();
        restartPending = bypassRestartPending = true;
    }

    TimelineAnchor::HostPosition where;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            where.playing = position->getIsPlaying();
            if (const auto samples = position->getTimeInSamples())
            {
                where.known = true;
                where.samples = *samples;
            }
        }
    if (timeline.startsAfresh (where))
        restartPending = bypassRestartPending = true;
}

void VstpluginAudioProcessor::restartHistory (int frameSize)
{
    // What a freshly prepared plug-in starts from, but for the frame grid:
    // the block's first sample takes its place on the timeline.
    restartPending = false;
    bypassRestartPending = false;
    fifoPosition = timeline.phaseIn (frameSize);
    readOut = {};
    for (auto* buffer : { &engineInput, &outputFifo, &roomOutput, &directOutput, &bypassDelay, &lowFrequencyBuffer })
        buffer->clear();
    bypassPosition = 0;
    lowFrequencyFilter.clearState();

    fadeGain.setImmediate (0.0f);
    directPathGain.setImmediate (0.0f);
    roomPathGain.setImmediate (0.0f);

    if (active.equalizer != nullptr)
        (void) quillorant_equalizer_Reset (active.equalizer);
    if (active.hasInstances())
    {
        (void) _zqengine_flush_source (active.roomConfig, active.roomWorkArea);
        (void) _zqengine_flush_source (active.directConfig, active.directWorkArea);

        // The direct instance as a rebuild leaves it, before its priming.
        for (double& axis : active.directConfig->geometry.source_position)
            axis = 0.0;
        active.directConfig->direct_gain = (double) qev::audio::decibelsToGain (hrtfGainValue.load());
    }
    startFromSilence (CollectedInput::discard);
}

void VstpluginAudioProcessor::finishRebuildBeforeBlock()
{
    // Not the real-time thread: a rebuild that was requested or posted (by a
    // real-time block before the host went offline) is performed here, one
    // the message thread is running is waited for, and retired objects are
    // freed, so that the hand-over below can take place in this block.
    const bool requested = rebuildRequested.exchange (false);
    if (! requested && ! processingSuspended.load() && ! retiredWaiting.load())
        return;

    const std::lock_guard<std::mutex> lock (rebuildLock);
    const bool posted = rebuildPosted.exchange (false);
    if (requested || posted)
        recreateRoom (sampleRate.load(), engineFrameSize.load());
    processingSuspended = false;
    freeRetiredSet();
}

void VstpluginAudioProcessor::rebuildWithinFrame()
{
    // The fade-out has just ended: rebuild and hand over now, instead of
    // leaving silent blocks until the message thread has run.
    rebuildRequested = false;
    {
        const std::lock_guard<std::mutex> lock (rebuildLock);
        recreateRoom (sampleRate.load(), engineFrameSize.load());
    }
    takeOverPendingSet (CollectedInput::fadeIn);
    releaseRetiredObjects();

    // The request is met: the fade-in starts with this frame.
    int waiting = 1;
    if (fadeState.compare_exchange_strong (waiting, 2))
        fadeGain.setTarget (1.0f);
}
