#pragma once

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

    /** Number of the plug-in's own parameters (the host adds "Bypass"). */
    inline constexpr int parameterCount = 58;

    /** Parameter indices whose gesture end asks for a room rebuild: the room
        size, the six walls, the shelf gain and frequency, and the quality. */
    inline constexpr int firstRoomSizeIndex = 7;
    inline constexpr int lastWallIndex = 15;
    inline constexpr int highShelfGainIndex = 20;
    inline constexpr int cutOffFreqIndex = 21;
    inline constexpr int standardQualityIndex = 40;

    /** Indices the window asks about restored values by. */
    inline constexpr int distScalerIndex = 0;
    inline constexpr int roomPresetIndex = 26;
}
