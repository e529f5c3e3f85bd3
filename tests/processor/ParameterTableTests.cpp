#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct Row
    {
        int index;
        const char* id;
        const char* name;
        float minimum, maximum, step, defaultValue;
        bool automatable;
        const char* label;
        const char* defaultText;
    };

    // The host-facing table: position is the parameter index.
    const Row table[] = {
        { 0,  "distScaler",      "DistanceScaler",    0.1f,   10.0f,    0.01f, 1.0f,     false, "",  "1.00" },
        { 1,  "x",               "X",                 -150.f, 150.f,    0.0f,  0.0f,     true,  "m", "0.00" },
        { 2,  "y",               "Y",                 -150.f, 150.f,    0.0f,  0.0f,     true,  "m", "0.00" },
        { 3,  "z",               "Z",                 -150.f, 150.f,    0.0f,  2.0f,     true,  "m", "2.00" },
        { 4,  "azimuth",         "Azimuth",           -180.f, 180.f,    0.01f, 0.0f,     true,  "",  "0.00" },
        { 5,  "elevation",       "Elevation",         -90.f,  90.f,     0.01f, 0.0f,     true,  "",  "0.00" },
        { 6,  "distance",        "Distance",          0.1f,   40.f,     0.0f,  2.0f,     true,  "m", "2.00" },
        { 7,  "width",           "WIDTH",             2.f,    30.f,     0.01f, 12.0f,    false, "",  "12.00" },
        { 8,  "length",          "LENGTH",            2.f,    30.f,     0.01f, 18.0f,    false, "",  "18.00" },
        { 9,  "height",          "HEIGHT",            2.f,    30.f,     0.01f, 8.0f,     false, "",  "8.00" },
        { 10, "left",            "LEFT",              0.f,    0.95f,    0.01f, 0.75f,    false, "",  "0.75" },
        { 11, "right",           "RIGHT",             0.f,    0.95f,    0.01f, 0.75f,    false, "",  "0.75" },
        { 12, "front",           "FRONT",             0.f,    0.95f,    0.01f, 0.7f,     false, "",  "0.70" },
        { 13, "back",            "BACK",              0.f,    0.95f,    0.01f, 0.7f,     false, "",  "0.70" },
        { 14, "ceiling",         "CEILING",           0.f,    0.95f,    0.01f, 0.5f,     false, "",  "0.50" },
        { 15, "floor",           "FLOOR",             0.f,    0.95f,    0.01f, 0.4f,     false, "",  "0.40" },
        { 16, "master_gain",     "MASTER_GAIN",       -48.f,  6.f,      0.01f, 0.0f,     true,  "",  "0.00" },
        { 17, "input_balance",   "INPUT_BALANCE",     -1.f,   1.f,      0.01f, 0.0f,     true,  "",  "0.00" },
        { 18, "roomGain",        "ROOM_GAIN",         -48.f,  12.f,     0.01f, 0.0f,     false, "",  "0.00" },
        { 19, "HRTFGain",        "HRTF_GAIN",         -48.f,  12.f,     0.01f, 0.0f,     true,  "",  "0.00" },
        { 20, "highShelfGain",   "HIGH_SHELF_GAIN",   -48.f,  0.f,      0.01f, 0.0f,     false, "",  "0.00" },
        { 21, "cutOff_freq",     "CUTOFF_FREQ",       20.f,   20000.f,  1.f,   20000.f,  false, "",  "20000" },
        { 22, "motionScaler",    "MOTION_SCALER",     1.f,    100.f,    0.01f, 50.f,     true,  "",  "50.00" },
        { 23, "motionSpeed",     "MOTION_SPEED",      1.f,    30.f,     1.f,   3.f,      true,  "",  "3" },
        { 24, "motionRun",       "MOTION_RUN",        0.f,    1.f,      1.f,   0.f,      true,  "",  "Off" },
        { 25, "motionFlip",      "MOTION_FLIP",       0.f,    1.f,      1.f,   0.f,      true,  "",  "Off" },
        { 26, "roomPreset",      "ROOM_PRESET_NA",    1.f,    24.f,     1.f,   1.f,      false, "",  "1" },
        { 27, "motionPreset",    "MOTION_PRESET",     1.f,    16.f,     1.f,   1.f,      false, "",  "1" },
        { 28, "trebleBoost",     "TREBLE_BOOST",      0.f,    1.f,      1.f,   0.f,      true,  "",  "Off" },
        { 29, "bassBoost",       "BASS_BOOST",        0.f,    1.f,      1.f,   0.f,      true,  "",  "Off" },
        { 30, "eq_band_1",       "EQ_BAND_1",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 31, "eq_band_2",       "EQ_BAND_2",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 32, "eq_band_3",       "EQ_BAND_3",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 33, "eq_band_4",       "EQ_BAND_4",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 34, "eq_band_5",       "EQ_BAND_5",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 35, "eq_band_6",       "EQ_BAND_6",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 36, "eq_band_7",       "EQ_BAND_7",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 37, "eq_band_8",       "EQ_BAND_8",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 38, "eq_band_9",       "EQ_BAND_9",         -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 39, "eq_band_10",      "EQ_BAND_10",        -20.f,  20.f,     0.f,   0.f,      false, "",  "0.0000000" },
        { 40, "standardQuality", "STANDARD_QUALITY",  0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 41, "highQuality",     "HIGH_QUALITY",      0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 42, "hrtfButton",      "HRTF",              0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 43, "roomButton",      "ROOM",              0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 44, "filterButton",    "FILTER",            0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 45, "sizeButton",      "SIZE",              0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 46, "spherical",       "SPHERICAL",         0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 47, "cartesian",       "CARTESIAN",         0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 48, "motion",          "MOTION",            0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 49, "threeD",          "THREED",            0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 50, "side",            "SIDE",              0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 51, "frontButton",     "FRONT",             0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 52, "top",             "TOP",               0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 53, "regularSize",     "REGULARSIZE",       0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 54, "HiResSize",       "HIRESSIZE",         0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 55, "motionFree",      "MOTION_FREE",       0.f,    1.f,      1.f,   1.f,      false, "",  "1" },
        { 56, "motionSync",      "MOTION_SYNC",       0.f,    1.f,      1.f,   0.f,      false, "",  "0" },
        { 57, "motionBeatSpeed", "MOTION_BEAT_SPEED", 0.25f,  8.f,      0.25f, 1.f,      true,  "",  "1.00" },
    };
}

TEST (ParameterTable, EveryRowMatchesTheHostTable)
{
    VstpluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 58);
    ASSERT_EQ ((int) std::size (table), 58);

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[row.index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (parameter->isAutomatable(), row.automatable);
        EXPECT_EQ (parameter->getParameterIndex(), row.index);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);

        const bool isInt = juce::String (row.id) == "roomPreset" || juce::String (row.id) == "motionPreset";
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, isInt);
        EXPECT_EQ (parameter->getVersionHint(), juce::String (row.id) == "motionBeatSpeed" ? 0 : 1);
    }
}

TEST (ParameterTable, IdsAreCaseSensitive)
{
    VstpluginAudioProcessor processor;
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("Side"), nullptr);
    EXPECT_NE (processor.valueTreeState.getRawParameterValue ("side"), nullptr);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("hrtfgain"), nullptr);
    EXPECT_NE (processor.valueTreeState.getRawParameterValue ("HRTFGain"), nullptr);
}

TEST (ParameterTable, DefaultTextDecimalsFollowTheStep)
{
    VstpluginAudioProcessor processor;
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "eq_band_3", 1.5f, "1.5000000" },
        { "width", 12.0f, "12.00" },
        { "motionSpeed", 3.0f, "3" },
        { "motionBeatSpeed", 0.25f, "0.25" },
        { "cutOff_freq", 440.0f, "440" },
        { "roomPreset", 7.0f, "7" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 0), c.text) << c.id;
    }
}

TEST (ParameterTable, TypedNonNumbersNeverStoreNonFiniteValues)
{
    VstpluginAudioProcessor processor;
    for (const char* id : { "master_gain", "width", "eq_band_1", "motionBeatSpeed", "x", "distance" })
        for (const char* text : { "nan", "inf", "-inf", "abc" })
        {
            auto* parameter = processor.valueTreeState.getParameter (id);
            const float normalised = parameter->getValueForText (text);
            EXPECT_TRUE (std::isfinite (normalised)) << id << " " << text;
            EXPECT_GE (normalised, 0.0f);
            EXPECT_LE (normalised, 1.0f);
        }
}
