/*
 * Checks the host parameter list against the shared test table, 58 rows. For each row it compares
 * the ID, name, label, automation flag, index, range, default value and text, integer type and
 * version hint. Further tests check that the ordered ID list in qev::ids gives every index, and
 * that the angle steps match the coordinate constants. They also check that IDs are
 * case-sensitive, that default texts show as many decimals as the step needs, and that typed
 * non-numbers still give a finite normalised value.
 */
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "shared/SourceCoordinates.h"
#include "tests/support/ParameterTable.h"

#include <gtest/gtest.h>

TEST (ParameterTable, EveryRowMatchesTheHostTable)
{
    VstpluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& table = qev::test::parameterTable();
    // Both counts are pinned, so a parameter added in only one place fails here.
    ASSERT_EQ (parameters.size(), 58);
    ASSERT_EQ (table.size(), 58u);

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.id);
        // The row's index is used as the host slot, so the table index and the host order must
        // agree.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[row.index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, juce::String (row.id));
        EXPECT_EQ (parameter->getName (100), juce::String (row.name));
        EXPECT_EQ (parameter->getLabel(), juce::String (row.label));
        EXPECT_EQ (parameter->isAutomatable(), row.automatable);
        EXPECT_EQ (parameter->getParameterIndex(), row.index);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, (float) row.min);
        EXPECT_FLOAT_EQ (range.end, (float) row.max);
        EXPECT_FLOAT_EQ (range.interval, (float) row.step);
        // Every range is linear.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // The default is checked both from the normalised default and from the raw value the state
        // holds.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), (float) row.defaultValue);
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue (row.id)->load(), (float) row.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (row.defaultText));

        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, row.isInt);
        // motionBeatSpeed is the one parameter with version hint 0; every other parameter has 1.
        EXPECT_EQ (parameter->getVersionHint(), row.id == "motionBeatSpeed" ? 0 : 1);
    }
}

TEST (ParameterTable, TheLayoutBuiltFollowsTheOrderedIdList)
{
    // Every index in the plug-in is derived from the ordered list: the
    // layout built must hold its IDs in its order, and the list must give
    // each parameter the index the host table promises.
    namespace ids = qev::ids;
    VstpluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), ids::parameterCount);

    for (int index = 0; index < ids::parameterCount; ++index)
    {
        SCOPED_TRACE (ids::order[index]);
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, juce::String (ids::order[index]));
        // indexOf must invert order for each entry.
        EXPECT_EQ (ids::indexOf (ids::order[index]), index);
    }

    for (const auto& row : qev::test::parameterTable())
        EXPECT_EQ (ids::indexOf (row.id.c_str()), row.index) << row.id;
    // An unknown ID gives -1.
    EXPECT_EQ (ids::indexOf ("X"), -1);
}

TEST (ParameterTable, TheAzimuthTiesCountInTheAngleParametersOwnSteps)
{
    VstpluginAudioProcessor processor;
    const auto interval = [&processor] (const char* id)
    { return processor.valueTreeState.getParameter (id)->getNormalisableRange().interval; };
    // Exact float equality: the parameter steps and the coordinate constants must be the same
    // numbers.
    EXPECT_EQ (interval ("azimuth"), qev::coords::azimuthStepDegrees);
    EXPECT_EQ (interval ("elevation"), qev::coords::elevationStepDegrees);
}

TEST (ParameterTable, IdsAreCaseSensitive)
{
    VstpluginAudioProcessor processor;
    // Lookups only match the exact case of an ID: "side" and "HRTFGain" exist, "Side" and
    // "hrtfgain" give null.
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("Side"), nullptr);
    EXPECT_NE (processor.valueTreeState.getRawParameterValue ("side"), nullptr);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("hrtfgain"), nullptr);
    EXPECT_NE (processor.valueTreeState.getRawParameterValue ("HRTFGain"), nullptr);
}

TEST (ParameterTable, DefaultTextDecimalsFollowTheStep)
{
    VstpluginAudioProcessor processor;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The decimals in each text follow the step: eq_band_3 shows seven, width and motionBeatSpeed
    // two, and the integer-like parameters none.
    const Case cases[] = {
        { "eq_band_3", 1.5f, "1.5000000" },   { "width", 12.0f, "12.00" },      { "motionSpeed", 3.0f, "3" },
        { "motionBeatSpeed", 0.25f, "0.25" }, { "cutOff_freq", 440.0f, "440" }, { "roomPreset", 7.0f, "7" },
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
    // For every text in the list, the normalised result must be finite and lie within 0 to 1.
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
