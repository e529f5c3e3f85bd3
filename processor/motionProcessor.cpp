/*
 * Runs the motion paths on the audio thread. Each frame, processFrame copies the parameters and
 * follows the host tempo when synced. It then advances the selected preset's phase and writes the
 * path's position into "x" and "z" as gestures. fillPresetMap numbers the presets from 1 and
 * publishes them through presetMapReady; until it has run, no path moves and publishedPreset
 * returns null. Room size, scale and preset index are atomics so the render thread can draw the
 * chosen path, and positionWritten tells reportWrittenPosition that the host must hear the written
 * values again.
 */
#include "processor/motionProcessor.h"

#include "processor/HostGesture.h"
#include "shared/WriteOrigin.h"
#include "processor/ParameterIDs.h"

#include <cmath>

motionProcessor::motionProcessor (juce::AudioProcessorValueTreeState& state) : valueTreeState (state)
{
    namespace ids = qev::ids;

    // The parameters never change for the processor's life, so they are
    // found once instead of every frame.
    xParameter = valueTreeState.getParameter (ids::x);
    zParameter = valueTreeState.getParameter (ids::z);

    auto raw = [this] (const char* id) { return FiniteParameter::of (valueTreeState, id); };
    values.run = raw (ids::motionRun);
    values.flip = raw (ids::motionFlip);
    values.preset = raw (ids::motionPreset);
    values.scaler = raw (ids::motionScaler);
    values.speed = raw (ids::motionSpeed);
    values.beatSpeed = raw (ids::motionBeatSpeed);
}

int motionProcessor::cycleBeats (float beatSpeed) noexcept
{
    // Beat speed is in bars, so 0.75 gives 3 beats. A value of 0.3 gives 1.2, which is not whole,
    // and 9 gives 36, which is above 32; both fall back to 1.
    const float quarters = beatSpeed * 4.0f;
    if (quarters >= 1.0f && quarters <= 32.0f && quarters == std::floor (quarters))
        return (int) quarters;
    return 1;
}

double motionProcessor::cycleOffset (int beats, bool flipped) noexcept
{
    struct Offset
    {
        int beats;
        double plain, flippedOffset;
    };
    static constexpr Offset offsets[] = {
        // clang-format off
        { 1, 0.75, 0.23 },   { 2, 1.5, 0.5 },     { 3, 2.25, 0.75 },  { 4, 2.99, 0.98 },
        { 8, 5.94, 2.0 },    { 12, 9.0, 3.0 },    { 16, 11.9, 4.0 },  { 20, 14.9, 5.0 },
        { 24, 17.96, 6.0 },  { 28, 21.0, 7.0 },   { 32, 23.99, 8.0 },
        // clang-format on
    };
    // Only the listed cycle lengths get an offset; any other count, such as 5, adds nothing.
    for (const auto& o : offsets)
        if (o.beats == beats)
            return flipped ? o.flippedOffset : o.plain;
    return 0.0;
}

void motionProcessor::fillPresetMap()
{
    // A second call finds the flag set and returns, so the map and names are never rebuilt while
    // another thread may be reading them.
    if (presetMapReady.load (std::memory_order_acquire))
        return;

    presetMap.max_load_factor (1.0f);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // Keys start at 1 so they match the preset parameter's value, where 0 selects no path;
        // presetNames keeps the same order.
        presetMap[(int) i + 1] = presets[i];
        presetNames.push_back (presets[i]->name);
    }
    // This release store pairs with the acquire loads in publishedPreset and processFrame, so a
    // reader that sees true also sees the filled map.
    presetMapReady.store (true, std::memory_order_release);
}

std::shared_ptr<qev::motionPreset> motionProcessor::publishedPreset() const
{
    if (! presetMapReady.load (std::memory_order_acquire))
        return {};
    const auto found = presetMap.find (presetIndex.load (std::memory_order_relaxed));
    return found != presetMap.end() ? found->second : nullptr;
}

bool motionProcessor::drawChosenPath (qev::MotionShapeRenderer* renderer) const
{
    if (renderer == nullptr || presetIndex.load() <= 0 || valueTreeState.getParameter ("motion") == nullptr)
        return false;
    const auto path = publishedPreset();
    if (path == nullptr)
        return false;
    path->draw (renderer, roomWidth.load(), roomLength.load(), scale.load());
    return true;
}

void motionProcessor::followHostTempo (juce::AudioPlayHead* playHead, Transport& transport, int hostBlockSamples,
                                       int completingSampleIndex)
{
    const int beats = cycleBeats (values.beatSpeed.load());

    if (playHead == nullptr || ! isRunning)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue() || ! position->getIsPlaying())
        return;

    // A tempo or position that is not a finite number counts as none.
    auto finiteOrZero = [] (double v) { return std::isfinite (v) ? v : 0.0; };
    transport.bpm = finiteOrZero (position->getBpm().orFallback (0.0));
    transport.ppqPosition = finiteOrZero (position->getPpqPosition().orFallback (0.0)) + cycleOffset (beats, isFlipped);
    transport.samplesPerBeat = transport.samplesPerMinute / transport.bpm;
    transport.beatsPerSample = 1.0 / transport.samplesPerBeat;

    // Positions accumulate sample by sample from the block start. The list
    // is kept only within the capacity reserved by prepareToPlay, so that the
    // audio thread never allocates; the running value is what counts.
    const bool keepList = hostBlockSamples >= 0 && (size_t) hostBlockSamples <= transport.ppqPerSample.capacity();
    // With 1024 entries reserved, a 512-sample block fills 512 entries; a 2048-sample block leaves
    // the list alone and only the running ppq advances.
    if (keepList)
        transport.ppqPerSample.resize ((size_t) hostBlockSamples);

    double ppq = transport.ppqPosition;
    double ppqAtFrame = ppq;
    for (int i = 0; i < hostBlockSamples; ++i)
    {
        if (keepList)
            transport.ppqPerSample[(size_t) i] = ppq;
        // The phase is taken at the sample that completes the engine frame. If
        // completingSampleIndex lies outside the block, the block's starting position is used.
        if (i == completingSampleIndex)
            ppqAtFrame = ppq;
        ppq += transport.beatsPerSample;
    }

    // A phase that is not finite (from a rate that is no number) would stay
    // in the path's phase for good: the last finite one is kept.
    const double phase = std::fmod (ppqAtFrame, (double) beats) / (double) beats;
    // For example, ppqAtFrame 10.5 with a 4-beat cycle gives fmod 2.5 and phase 0.625, which is
    // stored as -0.625 when flipped.
    if (std::isfinite (phase))
        syncPhase = isFlipped ? -phase : phase;
}

void motionProcessor::writePosition (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    // A path moves the source: the spherical set stays as it is.
    const qev::ScopedWriteOrigin path (&valueTreeState.processor, { qev::WriteSource::motionPath });
    qev::writeAsGesture (*parameter, parameter->convertTo0to1 (value));
}

void motionProcessor::processFrame (juce::AudioPlayHead* playHead, Transport& transport, int frameSize,
                                    int hostBlockSamples, int completingSampleIndex, double hostSampleRate,
                                    const Chosen& chosen)
{
    auto isOn = [] (const FiniteParameter& value) { return value.load() != 0.0f; };

    sampleRate = hostSampleRate;
    sampleCount.fetch_add ((std::uint64_t) frameSize);
    isRunning = isOn (values.run);
    isFlipped = isOn (values.flip);
    isSpherical = chosen.spherical;
    isCartesian = chosen.cartesian;
    isSynced = chosen.synced;
    roomWidth.store (chosen.width, std::memory_order_relaxed);
    roomLength.store (chosen.length, std::memory_order_relaxed);
    // The preset value is truncated to an int, and 0 means no path.
    presetIndex.store ((int) values.preset.load(), std::memory_order_relaxed);
    scaler = values.scaler.load();
    speed = values.speed.load();

    if (isSynced)
        followHostTempo (playHead, transport, hostBlockSamples, completingSampleIndex);

    const int index = presetIndex.load (std::memory_order_relaxed);
    if (index <= 0 || isSpherical || isCartesian)
        return;

    scale.store (scaler / 100.0f, std::memory_order_relaxed);
    const float cyclesPerSecond = 1.0f / speed;

    // No path moves until a motion panel has published the map; the audio
    // thread then reads the fixed preset list by index.
    if (! presetMapReady.load (std::memory_order_acquire) || index > (int) presets.size())
        return;
    auto& path = *presets[(size_t) index - 1];

    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        sampleRate = 44100.0;
    // Time comes from the running sample count, not a clock. With speed 4, a 512-sample frame at
    // 48000 Hz adds about 0.0107 s and moves the phase by about 0.0027 cycles.
    const double time = (double) sampleCount.load() / sampleRate;
    // On the first frame that gets here, the step is taken as 16 ms, so the path does not jump by
    // the whole time since start.
    if (previousTime == 0.0)
        previousTime = time - 0.016;
    const double increment = cyclesPerSecond * (time - previousTime);
    // previousTime advances before the running check, so a stopped path resumes where it stopped
    // instead of catching up on the paused time.
    previousTime = time;

    if (! isRunning)
        return;

    // When synced, the phase is set from the host position rather than accumulated, so it cannot
    // drift from the tempo.
    if (isSynced)
        path.phase = syncPhase;
    else
        path.phase += isFlipped ? -increment : increment;

    const auto position
            = path.getPosition (path.phase, roomWidth.load (std::memory_order_relaxed),
                                roomLength.load (std::memory_order_relaxed), scale.load (std::memory_order_relaxed));
    writePosition (xParameter, position.x);
    writePosition (zParameter, position.y);
    positionWritten.store (true, std::memory_order_release);
}

void motionProcessor::reportWrittenPosition()
{
    // The exchange clears the flag in the same step that reads it, so a path write made after this
    // point sets it again for the next call.
    if (! positionWritten.exchange (false, std::memory_order_acquire))
        return;
    // The current normalised value is sent, so a value restored since the path wrote it is
    // reported as restored.
    for (auto* parameter : { xParameter, zParameter })
        if (parameter != nullptr)
            qev::writeAsGesture (*parameter, parameter->getValue());
}
