#include "processor/PluginProcessor.h"

#include "processor/AudioMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The room rebuild: a fresh HRTF set and hash, an equaliser and new engine
// instances filled from the current parameters, handed to the audio thread as
// a pending set. Message thread only, while the audio callback is suspended.

namespace
{
    constexpr double beyondReach = 3.08567758e16; // metres, about one parsec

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

    void reportLine (const char* text)
    {
        std::fputs (text, stderr);
        std::fputs ("\n", stderr);
        std::fflush (stderr);
    }

    int truncatedRate (double rate)
    {
        return (std::isfinite (rate) && rate > 0.0 && rate < 2147483647.0) ? (int) rate : 0;
    }

    /** Cleans up and deletes one engine pair; reports a failed clean-up. */
    void releasePair (zqengine_config*& config, zqengine_work_area*& work, const char* failureText)
    {
        if (config != nullptr && work != nullptr && _zqengine_cleanup_work_area (config, work) < 0 && failureText != nullptr)
            reportLine (failureText);
        delete config;
        delete work;
        config = nullptr;
        work = nullptr;
    }
}

void VstpluginAudioProcessor::roomParameters (double* values) const
{
    const std::atomic<float>* sources[roomParameterCount] = {
        widthValue, lengthValue, heightValue, leftValue, rightValue, frontValue, backValue,
        ceilingValue, floorValue, highShelfGainValue, cutOffFreqValue, standardQualityValue
    };
    for (int i = 0; i < roomParameterCount; ++i)
        values[i] = (double) sources[i]->load();
}

void VstpluginAudioProcessor::releaseRetiredObjects()
{
    if (! retiredWaiting.load (std::memory_order_acquire))
        return;

    releasePair (retiredDirectConfig, retiredDirectWorkArea, nullptr);
    releasePair (retiredRoomConfig, retiredRoomWorkArea, nullptr);
    quillorant_equalizer_Free (retiredEqualizer);
    retiredEqualizer = nullptr;
    retiredWaiting.store (false, std::memory_order_release);
}

void VstpluginAudioProcessor::releaseActivePairs()
{
    releasePair (directConfig, directWorkArea, nullptr);
    releasePair (roomConfig, roomWorkArea, nullptr);
}

void VstpluginAudioProcessor::discardPendingSet()
{
    releasePair (pendingDirectConfig, pendingDirectWorkArea, "Problem cleaning up src work area");
    releasePair (pendingRoomConfig, pendingRoomWorkArea, "Problem cleaning up work area");
    quillorant_equalizer_Free (pendingEqualizer);
    pendingEqualizer = nullptr;
    swapPending.store (false, std::memory_order_relaxed);
}

void VstpluginAudioProcessor::recreateRoom (double rebuildSampleRate, int frameSize)
{
    using qev::audio::decibelsToGain;

    releaseRetiredObjects();

    // The HRTF set is made for the same rate and frame length as the
    // instances (handleAsyncUpdate passes the processor's own values).
    hrtfHolder.prepare (hrtfBankData, truncatedRate (rebuildSampleRate), frameSize);

    // One reading of the room parameters serves the whole rebuild and is
    // what a later restored state is compared with.
    double room[roomParameterCount];
    roomParameters (room);
    {
        const std::lock_guard<std::mutex> lock (builtRoomLock);
        std::copy (room, room + roomParameterCount, builtRoomParameters);
        roomBuiltOnce = true;
    }
    // Indices into that reading, in the order roomParameters uses.
    enum { widthAt, lengthAt, heightAt, firstWallAt, shelfGainAt = firstWallAt + 6, shelfFrequencyAt, standardAt };

    // Flush denormals for the rest of the rebuild; the previous mode comes
    // back when this scope ends, also through an exception.
    const juce::ScopedNoDenormals noDenormals;

    discardPendingSet();

    const int fs = truncatedRate (rebuildSampleRate);
    const int n = frameSize;

    quillorant_equalizer_settings settings {};
    settings.bypass = 0;
    settings.channels = 2;
    settings.sample_rate = fs;
    settings.block_size = n;
    if (quillorant_equalizer_Grab (&pendingEqualizer, settings) == QUILLORANT_EQUALIZER_OK)
        quillorant_equalizer_Reset (pendingEqualizer);
    else
        pendingEqualizer = nullptr;

    // Zero-filled records: every field not written below stays 0 or null.
    pendingDirectConfig = new zqengine_config {};
    pendingDirectWorkArea = new zqengine_work_area {};
    pendingRoomConfig = new zqengine_config {};
    pendingRoomWorkArea = new zqengine_work_area {};

    const bool standardQuality = (float) room[standardAt] > 0.0f;
    pendingIsStandardQuality = standardQuality;

    auto prepareInstance = [this] (zqengine_config* config, zqengine_work_area* work)
    {
        const int prepared = _zqengine_prepare_work_area (config, work, &hrtfHolder.hrtf, nullptr);
        if (prepared < 0)
            reportFailure ("Problem preparing work area, error code ", prepared);
        else
            work->jitter_seed = reproducibleJitterSeed;

        const int setUp = _zqengine_setup_source (config, work, &hrtfHolder.hrtf, nullptr, 0);
        if (setUp < 0)
            reportFailure ("Problem seting up source, error code ", setUp);
    };

    if (standardQuality)
    {
        auto& c = *pendingDirectConfig;
        c.block_size = n;
        c.split_order = 1;
        c.top_order = 1;
        c.max_order = 1;
        c.response_length = 16 * n;
        c.room_mode = 0;
        c.interpolate_direct = 1;
        c.listener_pose_mode = 0;
        c.crossfade_length = n < 256 ? (3 * n) / 4 : 192;
        c.exhq_output = 1;
        // The direct path starts at the current HRTF gain, so that the first
        // frames after a rebuild do not ignore it.
        c.direct_gain = (double) decibelsToGain (hrtfGainValue->load());
        for (double& size : c.geometry.room_size)
            size = beyondReach;
        prepareInstance (pendingDirectConfig, pendingDirectWorkArea);
    }

    {
        auto& c = *pendingRoomConfig;
        c.block_size = n;
        c.split_order = 1;
        c.top_order = 48;
        c.max_order = 48;
        c.response_length = n > 0 ? n * ((4 * fs) / n + 1) : 0;
        c.room_mode = 1;
        c.interpolate_direct = standardQuality ? 0 : 1;
        c.listener_pose_mode = 2;
        c.distance_softening = 1.0;
        c.max_distance = beyondReach;
        c.crossfade_length = 0;
        c.exhq_output = standardQuality ? 0 : 1;
        c.direct_gain = 1.0;
        c.delay_jitter = 0.1;
        c.tail_shelf_gain = room[shelfGainAt];
        float corner = (float) room[shelfFrequencyAt];
        if (corner < 20.01f)
            corner = 20.01f;
        c.tail_shelf_frequency = (double) corner;

        c.geometry.room_size[0] = room[widthAt];
        c.geometry.room_size[1] = room[lengthAt];
        c.geometry.room_size[2] = room[heightAt];
        if (standardQuality)
        {
            const double source[3] = { 0.125, 0.5, 0.275 };
            const double listener[3] = { 0.575, 0.68, -0.145 };
            std::memcpy (c.geometry.source_position, source, sizeof (source));
            std::memcpy (c.geometry.listener_position, listener, sizeof (listener));
        }
        else
        {
            const double listener[3] = { 0.00018, 0.00001, -0.00003 };
            std::memcpy (c.geometry.listener_position, listener, sizeof (listener));
        }

        // Wall order: left, right, front, back, ceiling, floor.
        for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall)
            for (double& band : c.wall_reflectance[wall])
                band = room[firstWallAt + wall];

        for (double& gain : c.order_gain)
            gain = 1.0;
        if (standardQuality)
        {
            // The direct path and the first orders come from the direct
            // instance; the room keeps fixed shares of orders 1 and 2.
            c.order_gain[0] = 0.0;
            c.order_gain[1] = (double) 0.5012f;
            c.order_gain[2] = (double) 0.7079f;
        }
        prepareInstance (pendingRoomConfig, pendingRoomWorkArea);
    }

    swapPending.store (true, std::memory_order_release);
}
