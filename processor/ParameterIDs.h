#pragma once

#include <cstddef>

/** Parameter IDs, in the order the host lists the parameters. IDs are
    case-sensitive and are the keys of the saved state. */
namespace qev::ids
{
    // clang-format off
    inline constexpr const char* distScaler      = "distScaler";
    inline constexpr const char* x               = "x";
    inline constexpr const char* y               = "y";
    inline constexpr const char* z               = "z";
    inline constexpr const char* azimuth         = "azimuth";
    inline constexpr const char* elevation       = "elevation";
    inline constexpr const char* distance        = "distance";
    inline constexpr const char* width           = "width";
    inline constexpr const char* length          = "length";
    inline constexpr const char* height          = "height";
    inline constexpr const char* left            = "left";
    inline constexpr const char* right           = "right";
    inline constexpr const char* front           = "front";
    inline constexpr const char* back            = "back";
    inline constexpr const char* ceiling         = "ceiling";
    inline constexpr const char* floor           = "floor";
    inline constexpr const char* masterGain      = "master_gain";
    inline constexpr const char* inputBalance    = "input_balance";
    inline constexpr const char* roomGain        = "roomGain";
    inline constexpr const char* hrtfGain        = "HRTFGain";
    inline constexpr const char* highShelfGain   = "highShelfGain";
    inline constexpr const char* cutOffFreq      = "cutOff_freq";
    inline constexpr const char* motionScaler    = "motionScaler";
    inline constexpr const char* motionSpeed     = "motionSpeed";
    inline constexpr const char* motionRun       = "motionRun";
    inline constexpr const char* motionFlip      = "motionFlip";
    inline constexpr const char* roomPreset      = "roomPreset";
    inline constexpr const char* motionPreset    = "motionPreset";
    inline constexpr const char* trebleBoost     = "trebleBoost";
    inline constexpr const char* bassBoost       = "bassBoost";
    inline constexpr const char* eqBand[10]      = { "eq_band_1", "eq_band_2", "eq_band_3", "eq_band_4", "eq_band_5",
                                                // clang-format on
                                                "eq_band_6", "eq_band_7", "eq_band_8", "eq_band_9", "eq_band_10" };
    // clang-format off
    inline constexpr const char* standardQuality = "standardQuality";
    inline constexpr const char* highQuality     = "highQuality";
    inline constexpr const char* hrtfButton      = "hrtfButton";
    inline constexpr const char* roomButton      = "roomButton";
    inline constexpr const char* filterButton    = "filterButton";
    inline constexpr const char* sizeButton      = "sizeButton";
    inline constexpr const char* spherical       = "spherical";
    inline constexpr const char* cartesian       = "cartesian";
    inline constexpr const char* motion          = "motion";
    inline constexpr const char* threeD          = "threeD";
    inline constexpr const char* side            = "side";
    inline constexpr const char* frontButton     = "frontButton";
    inline constexpr const char* top             = "top";
    inline constexpr const char* regularSize     = "regularSize";
    inline constexpr const char* hiResSize       = "HiResSize";
    inline constexpr const char* motionFree      = "motionFree";
    inline constexpr const char* motionSync      = "motionSync";
    inline constexpr const char* motionBeatSpeed = "motionBeatSpeed";
    // clang-format on

    /** Every parameter ID in the order the layout adds them, which is the
        order the host lists them: a parameter's index is its place here. The
        layout checks its rows against this list when it is compiled. */
    // clang-format off
    inline constexpr const char* order[] = {
        distScaler, x, y, z, azimuth, elevation, distance,                          // placement
        width, length, height, left, right, front, back, ceiling, floor,            // room size and walls
        masterGain, inputBalance, roomGain, hrtfGain, highShelfGain, cutOffFreq,    // gains and shelf
        motionScaler, motionSpeed, motionRun, motionFlip,                           // motion
        roomPreset, motionPreset,                                                   // presets
        trebleBoost, bassBoost,                                                     // boost switches
        eqBand[0], eqBand[1], eqBand[2], eqBand[3], eqBand[4],                      // equaliser bands
        eqBand[5], eqBand[6], eqBand[7], eqBand[8], eqBand[9],
        standardQuality, highQuality,                                               // quality
        hrtfButton, roomButton, filterButton, sizeButton,                           // editor tabs
        spherical, cartesian, motion, threeD, side, frontButton, top,               // views
        regularSize, hiResSize,                                                     // window size
        motionFree, motionSync, motionBeatSpeed                                     // motion timing
    };
    // clang-format on

    /** Number of the plug-in's own parameters (the host adds "Bypass"). */
    inline constexpr int parameterCount = (int) (sizeof (order) / sizeof (order[0]));

    constexpr bool sameId (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    /** Not constexpr: an ID missing from the order, asked for when compiling,
        stops the build where it is asked for. */
    inline int unknownParameterId() { return -1; }

    /** A parameter's index: the place of its ID in the order (-1 for an
        unknown ID at run time). */
    constexpr int indexOf (const char* id)
    {
        for (int i = 0; i < parameterCount; ++i)
            if (sameId (order[i], id))
                return i;
        return unknownParameterId();
    }

    /** The indices of some parameters, found when compiling. */
    template <std::size_t count>
    struct IndexSet
    {
        int indices[count];

        constexpr bool contains (int index) const
        {
            for (const int i : indices)
                if (i == index)
                    return true;
            return false;
        }
    };

    template <std::size_t count>
    constexpr IndexSet<count> indicesOf (const char* const (&listed)[count])
    {
        IndexSet<count> set {};
        for (std::size_t i = 0; i < count; ++i)
            set.indices[i] = indexOf (listed[i]);
        return set;
    }

    /** The parameters whose gesture end asks for a room rebuild: the room
        size, the six walls, the shelf gain and frequency, and the quality. */
    inline constexpr auto roomShapingIndices = indicesOf ({ width, length, height, left, right, front, back, ceiling,
                                                            floor, highShelfGain, cutOffFreq, standardQuality });

    /** Indices the window asks about restored values by. */
    inline constexpr int distScalerIndex = indexOf (distScaler);
    inline constexpr int roomPresetIndex = indexOf (roomPreset);
    inline constexpr int distanceIndex = indexOf (distance);
}
