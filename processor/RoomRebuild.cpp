#include "processor/PluginProcessor.h"

#include "processor/AudioMath.h"
#include "processor/EngineInstances.h"
#include "processor/HrtfSetCache.h"

#include <HrtfBankData.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// The room rebuild: the HRTF set and hash for the rate and frame length, an equaliser and new engine
// instances filled from the current parameters, handed to the audio thread as
// a pending set. Under rebuildLock, while no block touches engine objects
// (see the rebuild cycle in PluginProcessor.h).

namespace
{
    // The engine draws each work area's delay-jitter seed from the C
    // library's generator, which a VST3 host seeds from the clock: the same
    // session would render different reflections every time it is opened
    // or bounced. A fixed seed makes the room the same every time.
    constexpr int32_t reproducibleJitterSeed = 787307245;

    void reportFailure (const char* text, int status)
    {
        std::fputs ((juce::String (text) + juce::String (status) + "\n").toRawUTF8(), stderr);
        std::fflush (stderr);
    }

    int truncatedRate (double rate)
    {
        return (std::isfinite (rate) && rate > 0.0 && rate < 2147483647.0) ? (int) rate : 0;
    }
}

void VstpluginAudioProcessor::roomParameters (double* values) const
{
    // The room and the quality the rules have (written into the parameters
    // or not yet: an offline render runs no writer).
    qev::rules::Heard heard;
    bool read = false;
    for (int attempt = 0; attempt < 64 && ! read; ++attempt)
        read = ruleKeeper.readHeard (heard);
    namespace room = qev::roomPresets;
    if (! read)
    {
        // Overtaken every time by inputs on other threads: the parameters.
        const FiniteParameter* sources[roomParameterCount - 1]
                = { &widthValue, &lengthValue,  &heightValue, &leftValue,          &rightValue,     &frontValue,
                    &backValue,  &ceilingValue, &floorValue,  &highShelfGainValue, &cutOffFreqValue };
        for (int i = 0; i < roomParameterCount - 1; ++i)
            values[i] = (double) sources[i]->load();
        values[roomParameterCount - 1] = (double) standardQualityValue.load();
        return;
    }
    const room::Value order[roomParameterCount - 1]
            = { room::width, room::length,  room::height, room::left,          room::right,     room::front,
                room::back,  room::ceiling, room::floor,  room::highShelfGain, room::cutOffFreq };
    for (int i = 0; i < roomParameterCount - 1; ++i)
        values[i] = (double) heard.room[(std::size_t) order[i]];
    values[roomParameterCount - 1] = heard.standardQuality ? 1.0 : 0.0;
}

bool VstpluginAudioProcessor::roomDiffersFromBuilt() const noexcept
{
    if (! roomBuiltOnce.load())
        return false;
    double room[roomParameterCount];
    roomParameters (room);
    for (int i = 0; i < roomParameterCount; ++i)
        if (builtRoom[(std::size_t) i].load() != room[i])
            return true;
    return false;
}

void VstpluginAudioProcessor::rebuildIfTheRoomChanged()
{
    if (roomDiffersFromBuilt())
        fadeState = 0;
}

void VstpluginAudioProcessor::releaseRetiredObjects()
{
    const std::lock_guard<std::mutex> lock (rebuildLock);
    freeRetiredSet();
}

void VstpluginAudioProcessor::freeRetiredSet()
{
    if (! retiredWaiting.load (std::memory_order_acquire))
        return;

    retired.release (false);
    retiredWaiting.store (false, std::memory_order_release);
}

void VstpluginAudioProcessor::discardPendingSet()
{
    pending.release (true);
    swapPending.store (false, std::memory_order_relaxed);
}

void VstpluginAudioProcessor::recreateRoom (double rebuildSampleRate, int frameSize)
{
    using qev::audio::decibelsToGain;

    freeRetiredSet();

    const int fs = truncatedRate (rebuildSampleRate);
    const int n = frameSize;

    discardPendingSet();

    // The HRTF set is made for the same rate and frame length as the
    // instances (handleAsyncUpdate passes the processor's own values), read
    // in place from the embedded bank; a set this or another instance
    // already holds is shared, not prepared again.
    pending.hrtfSet
            = HrtfSetCache::acquire (HrtfBankData::hrtf_bank_bin, (size_t) HrtfBankData::hrtf_bank_binSize, fs, n);
    const zqengine_hrtf_data* hrtf = &pending.hrtfSet->hrtf;

    // One reading of the room parameters serves the whole rebuild and is
    // what a later restored state is compared with.
    double room[roomParameterCount];
    roomParameters (room);
    for (int i = 0; i < roomParameterCount; ++i)
        builtRoom[(std::size_t) i].store (room[i]);
    roomBuiltOnce = true;
    // Indices into that reading, in the order roomParameters uses.
    enum
    {
        widthAt,
        firstWallAt = widthAt + 3,
        shelfGainAt = firstWallAt + 6,
        shelfFrequencyAt,
        standardAt
    };

    // Flush denormals for the rest of the rebuild; the previous mode comes
    // back when this scope ends, also through an exception.
    const juce::ScopedNoDenormals noDenormals;

    quillorant_equalizer_settings settings {};
    settings.bypass = 0;
    settings.channels = 2;
    settings.sample_rate = fs;
    settings.block_size = n;
    if (quillorant_equalizer_Grab (&pending.equalizer, settings) == QUILLORANT_EQUALIZER_OK)
        quillorant_equalizer_Reset (pending.equalizer);
    else
        pending.equalizer = nullptr;

    // Zero-filled records: every field not written below stays 0 or null.
    pending.directConfig = new zqengine_config {};
    pending.directWorkArea = new zqengine_work_area {};
    pending.roomConfig = new zqengine_config {};
    pending.roomWorkArea = new zqengine_work_area {};

    const bool standardQuality = (float) room[standardAt] > 0.0f;
    pending.isStandardQuality = standardQuality;

    auto prepareInstance = [hrtf] (zqengine_config* config, zqengine_work_area* work)
    {
        const int prepared = _zqengine_prepare_work_area (config, work, hrtf, nullptr);
        if (prepared < 0)
            reportFailure ("Problem preparing work area, error code ", prepared);
        else
            work->jitter_seed = reproducibleJitterSeed;

        const int setUp = _zqengine_setup_source (config, work, hrtf, nullptr, 0);
        if (setUp < 0)
            reportFailure ("Problem seting up source, error code ", setUp);
    };

    if (standardQuality)
    {
        // The direct path starts at the current HRTF gain, so that the first
        // frames after a rebuild do not ignore it.
        *pending.directConfig = qev::engine::directInstance (n, (double) decibelsToGain (hrtfGainValue.load()));
        prepareInstance (pending.directConfig, pending.directWorkArea);
    }

    qev::engine::RoomSettings roomSettings {};
    for (int axis = 0; axis < 3; ++axis)
        roomSettings.size[axis] = room[widthAt + axis];
    for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall)
        roomSettings.walls[wall] = room[firstWallAt + wall];
    roomSettings.shelfGain = room[shelfGainAt];
    float corner = (float) room[shelfFrequencyAt];
    if (corner < 20.01f)
        corner = 20.01f;
    roomSettings.shelfFrequency = (double) corner;
    *pending.roomConfig = qev::engine::roomInstance (fs, n, standardQuality, roomSettings);
    prepareInstance (pending.roomConfig, pending.roomWorkArea);

    swapPending.store (true, std::memory_order_release);
}
