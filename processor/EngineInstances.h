#pragma once

// The plug-in's engine instances as its room rebuild configures them, and
// its HRTF set with the head-and-torso values. Plain engine records and no
// JUCE, so that the engine's tests and benchmarks build exactly the
// instances and the set the plug-in renders with.

#include "zqengine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qev::engine
{
    /** Walls and size beyond any reach (about one parsec, in metres). */
    inline constexpr double beyondReach = 3.08567758e16;

    /** What a room instance takes from the parameters. */
    struct RoomSettings
    {
        double size[3];                    // width, length, height (metres)
        double walls[ZQENGINE_WALL_COUNT]; // reflectance: left, right, front, back, ceiling, floor
        double shelfGain;                  // dB over the static part, 0 = no shelf
        double shelfFrequency;             // Hz, the shelf's corner
    };

    /** Writes the head-and-torso model values the plug-in's HRTF set uses. */
    inline void writeHeadAndTorso (zqengine_hrtf_data& hrtf)
    {
        hrtf.head_radius = 0.089916;  // metres
        hrtf.torso_radius = 0.230124; // metres
        hrtf.neck_height = 0.053848;  // metres
        hrtf.alpha_min = 0.1;
        hrtf.theta_min = 2.6179938779914944; // radians (150 degrees)
        hrtf.torso_reflection = 0.3;
    }

    /** Prepares the plug-in's HRTF set from a bank of bankSize bytes at
        sampleRate (nearest bank rate allowed) and its hash for frameSize,
        both engine-allocated, into zero-filled records with the
        head-and-torso values. Returns the engine status of the first failing
        step; the bank must outlive the set. */
    inline int32_t prepareHrtfSet (const void* bank, int32_t bankSize, int32_t sampleRate, int32_t frameSize,
                                   zqengine_hrtf_data& hrtf, zqengine_hrtf_hash& hash)
    {
        std::memset (&hrtf, 0, sizeof hrtf);
        std::memset (&hash, 0, sizeof hash);
        writeHeadAndTorso (hrtf);
        const int32_t status = _zqengine_prepare_hrtf (bank, bankSize, sampleRate, 1, &hrtf, nullptr);
        if (status != ZQENGINE_OK)
            return status;
        return _zqengine_prepare_hrtf_hash (&hrtf, frameSize, &hash, nullptr);
    }

    /** The start of both instances: every field 0 but the frame length and
        the first split order, 1 (the direct path sample by sample). */
    inline zqengine_config zeroedInstance (int32_t frameSize)
    {
        zqengine_config c;
        std::memset (&c, 0, sizeof c);
        c.block_size = frameSize;
        c.split_order = 1;
        return c;
    }

    /** The room instance: the shoebox with its six walls. In standard quality
        it keeps a fixed source and listener and leaves the direct path and
        part of the first orders to the direct instance; in high quality it
        renders the moving source alone (its position and first order gains
        are written every frame). support_gain is left 0: the audio callback
        writes it before every frame. */
    inline zqengine_config roomInstance (int32_t sampleRate, int32_t frameSize, bool standardQuality,
                                         const RoomSettings& room)
    {
        zqengine_config c = zeroedInstance (frameSize);
        c.top_order = 48;
        c.max_order = 48;
        // The smallest whole number of frames longer than four seconds.
        c.response_length = frameSize > 0 ? frameSize * ((4 * sampleRate) / frameSize + 1) : 0;
        c.room_mode = 1;
        c.interpolate_direct = standardQuality ? 0 : 1;
        c.listener_pose_mode = 2;
        c.distance_softening = 1.0;
        c.max_distance = beyondReach;
        c.exhq_output = standardQuality ? 0 : 1;
        c.direct_gain = 1.0;
        c.delay_jitter = 0.1;
        c.tail_shelf_gain = room.shelfGain;
        c.tail_shelf_frequency = room.shelfFrequency;

        const double standardSource[3] = { 0.125, 0.5, 0.275 };
        const double standardListener[3] = { 0.575, 0.68, -0.145 };
        const double highListener[3] = { 0.00018, 0.00001, -0.00003 };
        for (int axis = 0; axis < 3; ++axis)
        {
            c.geometry.room_size[axis] = room.size[axis];
            c.geometry.source_position[axis] = standardQuality ? standardSource[axis] : 0.0;
            c.geometry.listener_position[axis] = standardQuality ? standardListener[axis] : highListener[axis];
        }

        for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall)
            std::fill (std::begin (c.wall_reflectance[wall]), std::end (c.wall_reflectance[wall]), room.walls[wall]);

        std::fill (std::begin (c.order_gain), std::end (c.order_gain), 1.0);
        if (standardQuality)
        {
            c.order_gain[0] = 0.0;
            c.order_gain[1] = (double) 0.5012f;
            c.order_gain[2] = (double) 0.7079f;
        }
        return c;
    }

    /** The direct instance (standard quality only): the direct path in a free
        field, sample by sample; its source position is written every frame. */
    inline zqengine_config directInstance (int32_t frameSize, double directGain)
    {
        zqengine_config c = zeroedInstance (frameSize);
        c.top_order = 1;
        c.max_order = 1;
        c.response_length = 16 * frameSize;
        c.room_mode = 0;
        c.interpolate_direct = 1;
        c.listener_pose_mode = 0;
        c.crossfade_length = frameSize < 256 ? (3 * frameSize) / 4 : 192;
        c.exhq_output = 1;
        c.direct_gain = directGain;
        for (double& size : c.geometry.room_size)
            size = beyondReach;
        return c;
    }
}
