// The plug-in's 58 parameters as a host must see them, in index order: the
// golden table of the processor and bundle tests, written down from what a
// host is promised rather than copied from the plug-in's own layout. No JUCE.
#pragma once

#include <string>
#include <vector>

namespace qev::test
{

    // How a parameter's value text is expected to be formed; each row's defaultText is the text of
    // its defaultValue under that kind.
    enum class TextKind
    {
        framework,      // the framework's own text for the parameter class
        positionWidth,  // position bounded by half the room width ("x")
        positionHeight, // ... by half the height ("y")
        positionLength, // ... by half the length ("z")
        distance,       // distance, at least 0.1, at most 40 with no editor open
        onOff           // "Off" below 0.5, "On" otherwise
    };

    // One parameter as a host sees it. Rows 0 to 29 are written out, 30 to 39 are generated and 40
    // to 57 are appended, 58 in all.
    struct ParameterRow
    {
        // Equals the row's position in parameterTable().
        int index;
        // Ids are distinct, but names need not be: front (12) and frontButton (51) are both named
        // "FRONT".
        std::string id;
        std::string name;
        // Each row's default lies within [min, max]; cutOff_freq's default sits at its maximum.
        double min, max;
        double step; // 0: continuous; int parameters step by 1
        // Its text depends on the kind and the step: two decimals for most rows, none for step-1
        // rows such as motionSpeed, seven for the EQ bands, and "Off" for the onOff rows.
        double defaultValue;
        // True for 16 of the 58 rows.
        bool automatable;
        TextKind text;
        // True only for roomPreset and motionPreset; other step-1 rows, such as motionSpeed and
        // the switches, are floats.
        bool isInt; // AudioParameterInt rather than a float
        // "m" only on x, y, z and distance; empty elsewhere.
        std::string label;
        std::string defaultText; // the text of the default value
    };

    // Built once on first call by the lambda below and returned by const reference, so every
    // caller shares the same rows for the program's life.
    inline const std::vector<ParameterRow>& parameterTable()
    {
        using T = TextKind;
        static const std::vector<ParameterRow> rows = []
        {
            // Aggregate rows in ParameterRow's field order, index first.
            std::vector<ParameterRow> r {
                // clang-format off
            {  0, "distScaler",      "DistanceScaler",    0.1,  10,    0.01, 1,     false, T::framework,      false, "", "1.00" },
            {  1, "x",               "X",                 -150, 150,   0,    0,     true,  T::positionWidth,  false, "m", "0.00" },
            {  2, "y",               "Y",                 -150, 150,   0,    0,     true,  T::positionHeight, false, "m", "0.00" },
            {  3, "z",               "Z",                 -150, 150,   0,    2,     true,  T::positionLength, false, "m", "2.00" },
            {  4, "azimuth",         "Azimuth",           -180, 180,   0.01, 0,     true,  T::framework,      false, "", "0.00" },
            {  5, "elevation",       "Elevation",         -90,  90,    0.01, 0,     true,  T::framework,      false, "", "0.00" },
            {  6, "distance",        "Distance",          0.1,  40,    0,    2,     true,  T::distance,       false, "m", "2.00" },
            {  7, "width",           "WIDTH",             2,    30,    0.01, 12,    false, T::framework,      false, "", "12.00" },
            {  8, "length",          "LENGTH",            2,    30,    0.01, 18,    false, T::framework,      false, "", "18.00" },
            {  9, "height",          "HEIGHT",            2,    30,    0.01, 8,     false, T::framework,      false, "", "8.00" },
            { 10, "left",            "LEFT",              0,    0.95,  0.01, 0.75,  false, T::framework,      false, "", "0.75" },
            { 11, "right",           "RIGHT",             0,    0.95,  0.01, 0.75,  false, T::framework,      false, "", "0.75" },
            { 12, "front",           "FRONT",             0,    0.95,  0.01, 0.7,   false, T::framework,      false, "", "0.70" },
            { 13, "back",            "BACK",              0,    0.95,  0.01, 0.7,   false, T::framework,      false, "", "0.70" },
            { 14, "ceiling",         "CEILING",           0,    0.95,  0.01, 0.5,   false, T::framework,      false, "", "0.50" },
            { 15, "floor",           "FLOOR",             0,    0.95,  0.01, 0.4,   false, T::framework,      false, "", "0.40" },
            { 16, "master_gain",     "MASTER_GAIN",       -48,  6,     0.01, 0,     true,  T::framework,      false, "", "0.00" },
            { 17, "input_balance",   "INPUT_BALANCE",     -1,   1,     0.01, 0,     true,  T::framework,      false, "", "0.00" },
            { 18, "roomGain",        "ROOM_GAIN",         -48,  12,    0.01, 0,     false, T::framework,      false, "", "0.00" },
            { 19, "HRTFGain",        "HRTF_GAIN",         -48,  12,    0.01, 0,     true,  T::framework,      false, "", "0.00" },
            { 20, "highShelfGain",   "HIGH_SHELF_GAIN",   -48,  0,     0.01, 0,     false, T::framework,      false, "", "0.00" },
            { 21, "cutOff_freq",     "CUTOFF_FREQ",       20,   20000, 1,    20000, false, T::framework,      false, "", "20000" },
            { 22, "motionScaler",    "MOTION_SCALER",     1,    100,   0.01, 50,    true,  T::framework,      false, "", "50.00" },
            { 23, "motionSpeed",     "MOTION_SPEED",      1,    30,    1,    3,     true,  T::framework,      false, "", "3" },
            { 24, "motionRun",       "MOTION_RUN",        0,    1,     1,    0,     true,  T::onOff,          false, "", "Off" },
            { 25, "motionFlip",      "MOTION_FLIP",       0,    1,     1,    0,     true,  T::onOff,          false, "", "Off" },
            { 26, "roomPreset",      "ROOM_PRESET_NA",    1,    24,    1,    1,     false, T::framework,      true,  "", "1" },
            { 27, "motionPreset",    "MOTION_PRESET",     1,    16,    1,    1,     false, T::framework,      true,  "", "1" },
            { 28, "trebleBoost",     "TREBLE_BOOST",      0,    1,     1,    0,     true,  T::onOff,          false, "", "Off" },
            { 29, "bassBoost",       "BASS_BOOST",        0,    1,     1,    0,     true,  T::onOff,          false, "", "Off" },
                // clang-format on
            };

            // Band 1 gets index 29 + 1 = 30 and band 10 gets 39, keeping indices contiguous. Each
            // band is continuous over -20 to 20 with a default of 0.
            for (int band = 1; band <= 10; ++band)
                r.push_back ({ 29 + band, "eq_band_" + std::to_string (band), "EQ_BAND_" + std::to_string (band), -20,
                               20, 0, 0, false, T::framework, false, "", "0.0000000" });

            // The 0/1 switches here show the framework's "0" or "1", unlike the onOff rows, which
            // show "Off" or "On". The last row, motionBeatSpeed, is not a switch: it runs from
            // 0.25 to 8 in steps of 0.25.
            const std::vector<ParameterRow> switches {
                // clang-format off
            { 40, "standardQuality", "STANDARD_QUALITY",  0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 41, "highQuality",     "HIGH_QUALITY",      0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 42, "hrtfButton",      "HRTF",              0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 43, "roomButton",      "ROOM",              0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 44, "filterButton",    "FILTER",            0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 45, "sizeButton",      "SIZE",              0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 46, "spherical",       "SPHERICAL",         0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 47, "cartesian",       "CARTESIAN",         0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 48, "motion",          "MOTION",            0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 49, "threeD",          "THREED",            0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 50, "side",            "SIDE",              0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 51, "frontButton",     "FRONT",             0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 52, "top",             "TOP",               0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 53, "regularSize",     "REGULARSIZE",       0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 54, "HiResSize",       "HIRESSIZE",         0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 55, "motionFree",      "MOTION_FREE",       0,    1,     1,    1,     false, T::framework,      false, "", "1" },
            { 56, "motionSync",      "MOTION_SYNC",       0,    1,     1,    0,     false, T::framework,      false, "", "0" },
            { 57, "motionBeatSpeed", "MOTION_BEAT_SPEED", 0.25, 8,     0.25, 1,     true,  T::framework,      false, "", "1.00" },
                // clang-format on
            };

            // Appended after the bands, so index order still matches position.
            r.insert (r.end(), switches.begin(), switches.end());
            return r;
        }();

        return rows;
    }

} // namespace qev::test
