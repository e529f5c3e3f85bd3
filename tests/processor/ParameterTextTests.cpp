/*
 * Checks how position, distance and switch parameters turn values into text and text back into
 * values. textOf turns a plain value into its normalised form and asks the parameter for its text.
 * valueOf parses a text and returns the plain value. The texts depend on processor state:
 * distScaler scales both directions, and the room size or the editor's slider maximum sets the
 * bound on what is shown.
 */
#include "ProcessorAudioSupport.h"

#include <gtest/gtest.h>

namespace
{
    using processor_test::setValue;

    juce::String textOf (VstpluginAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        return parameter->getText (parameter->convertTo0to1 (value), 0);
    }

    float valueOf (VstpluginAudioProcessor& processor, const char* id, const char* text)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValueForText (text));
    }
}

TEST (ParameterTexts, PositionIsScaledAndBoundedByHalfTheRoom)
{
    struct Case
    {
        const char* id;
        float value, scale, width, height, length;
        const char* text;
    };
    // Worked rows: x 5 at scale 2 is 10 m, which half the 12 m width cuts to "6.00". y is bounded
    // by half the height and z by half the length. In a 30 m room, 3.25 stays as it is.
    const Case cases[] = {
        { "x", 5.0f, 2.0f, 12.0f, 8.0f, 18.0f, "6.00" }, // 10 bounded by half the width
        { "x", -2.0f, 1.0f, 12.0f, 8.0f, 18.0f, "-2.00" },
        { "x", -20.0f, 1.0f, 12.0f, 8.0f, 18.0f, "-6.00" },
        { "y", 5.0f, 1.0f, 12.0f, 8.0f, 18.0f, "4.00" }, // half the height
        { "y", -5.0f, 1.0f, 12.0f, 8.0f, 18.0f, "-4.00" },
        { "z", 12.0f, 1.0f, 12.0f, 8.0f, 18.0f, "9.00" }, // half the length
        { "z", 3.25f, 1.0f, 30.0f, 30.0f, 30.0f, "3.25" },
        { "x", 0.5f, 0.5f, 12.0f, 8.0f, 18.0f, "0.25" },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so no scale or room size carries over.
        VstpluginAudioProcessor processor;
        setValue (processor, "distScaler", c.scale);
        setValue (processor, "width", c.width);
        setValue (processor, "height", c.height);
        setValue (processor, "length", c.length);
        EXPECT_EQ (textOf (processor, c.id, c.value), c.text) << c.id << " " << c.value;
    }
}

TEST (ParameterTexts, PositionParsingDividesByTheScaleAndClampsToTheRange)
{
    VstpluginAudioProcessor processor;
    setValue (processor, "distScaler", 2.0f);
    // Parsing divides by the scale: "3 m" at scale 2 is 1.5. The room does not limit parsed
    // values, but the -150..150 range does. Unit suffixes and leading spaces are accepted, and
    // unreadable text gives 0.
    EXPECT_FLOAT_EQ (valueOf (processor, "x", "3 m"), 1.5f);
    EXPECT_FLOAT_EQ (valueOf (processor, "x", "300"), 150.0f); // range, not room
    EXPECT_FLOAT_EQ (valueOf (processor, "x", "-1e300"), -150.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "z", "  -4m"), -2.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "y", "abc"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "y", "nan"), 0.0f);
}

TEST (ParameterTexts, DistanceIsBoundedByFortyOrByTheEditorsSlider)
{
    VstpluginAudioProcessor processor;
    setValue (processor, "distScaler", 2.0f);
    // 30 at scale 2 is 60, shown at the bound of 40; 0.1 shows as 0.20.
    EXPECT_EQ (textOf (processor, "distance", 30.0f), "40.00");
    EXPECT_EQ (textOf (processor, "distance", 0.1f), "0.20");

    processor.editorDistanceSliderMaximum = 15.0f;
    // A slider maximum of 15 at scale 2 allows 30 to show, while parsing clamps "100" to the
    // unscaled 15.
    EXPECT_EQ (textOf (processor, "distance", 30.0f), "30.00");
    EXPECT_FLOAT_EQ (valueOf (processor, "distance", "100"), 15.0f); // bound not scaled when parsing

    processor.editorDistanceSliderMaximum = 0.0f;
    // A slider maximum of 0 brings back the bound of 40. "0" and "inf" give 0.1, the lowest
    // distance, and "10 m" divided by scale 2 gives 5.
    EXPECT_FLOAT_EQ (valueOf (processor, "distance", "100"), 40.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "distance", "0"), 0.1f);
    EXPECT_FLOAT_EQ (valueOf (processor, "distance", "10 m"), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "distance", "inf"), 0.1f);
}

TEST (ParameterTexts, SwitchesReadOnAndOff)
{
    VstpluginAudioProcessor processor;
    for (const char* id : { "motionRun", "motionFlip", "trebleBoost", "bassBoost" })
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        // Normalised values below 0.5 read "Off", and 0.5 reads "On".
        EXPECT_EQ (parameter->getText (0.49f, 0), "Off") << id;
        EXPECT_EQ (parameter->getText (0.5f, 0), "On") << id;
        EXPECT_EQ (parameter->getValueForText ("On"), 1.0f) << id;
        // Only the exact text "On" parses as on; other casings, "1", "Off" and the empty text all
        // give 0.
        for (const char* text : { "on", "Off", "1", "ON", "" })
            EXPECT_EQ (parameter->getValueForText (text), 0.0f) << id << " " << text;
    }
}
