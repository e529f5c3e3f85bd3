// RoomPresetRule: a preset sets its row, "Custom" keeps the values, a value
// 0.01 or more away from the preset's row chooses "Custom", and a restore
// stands with the restored preset's row as what later changes are measured
// against. The rows are written out here from the preset list.

#include "processor/rules/RoomPresetRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using qev::rules::RoomPresetRule;
    using Values = RoomPresetRule::Values;
    namespace presets = qev::roomPresets;

    constexpr int factory = 1, bathroom = 2, anechoic = 23, custom = 18;

    // width, length, height, left, right, front, back, ceiling, floor, room
    // gain, high shelf, cut-off
    const Values factoryRow { 12, 18, 8, 0.75, 0.75, 0.7, 0.7, 0.5, 0.4, 0, 0, 20000 };
    const Values bathroomRow { 4, 6.4, 2.5, 0.8, 0.8, 0.8, 0.8, 0.75, 0.35, -3, 0, 20000 };
    const Values anechoicRow { 7.77, 8.88, 4.44, 0.11, 0.11, 0.11, 0.11, 0, 0, -16, 0, 20000 };

    Values with (Values v, int which, double value)
    {
        v[(std::size_t) which] = value;
        return v;
    }
}

TEST (RoomPresetRule, APresetSetsItsRowAndCustomKeepsTheValues)
{
    RoomPresetRule rule (factory, factoryRow);
    rule.presetInput (bathroom);
    EXPECT_EQ (rule.preset(), bathroom);
    EXPECT_EQ (rule.roomValues(), bathroomRow);

    rule.presetInput (anechoic);
    EXPECT_EQ (rule.preset(), anechoic);
    EXPECT_EQ (rule.roomValues(), anechoicRow);

    rule.presetInput (custom);
    EXPECT_EQ (rule.preset(), custom);
    EXPECT_EQ (rule.roomValues(), anechoicRow);

    // Values changed under Custom stay, and Custom stays.
    rule.valueInput (presets::width, 20.0);
    EXPECT_EQ (rule.preset(), custom);
    EXPECT_EQ (rule.roomValues(), with (anechoicRow, presets::width, 20.0));

    rule.presetInput (factory);
    EXPECT_EQ (rule.preset(), factory);
    EXPECT_EQ (rule.roomValues(), factoryRow);
}

TEST (RoomPresetRule, AValueAHundredthOrMoreAwayFromThePresetsRowChoosesCustom)
{
    struct Case
    {
        const char* what;
        int which;
        double value;
        int preset;
    };
    const std::vector<Case> cases {
        { "width 0.0099 up", presets::width, 4.0099, bathroom },
        { "width 0.0099 down", presets::width, 3.9901, bathroom },
        { "width 0.0101 up", presets::width, 4.0101, custom },
        { "width 0.0101 down", presets::width, 3.9899, custom },
        { "the floor's reflection 0.0099 down", presets::floor, 0.3401, bathroom },
        { "the floor's reflection 0.02 up", presets::floor, 0.37, custom },
        { "the cut-off 1 Hz down", presets::cutOffFreq, 19999.0, custom },
        { "the room gain set to its own value", presets::roomGain, -3.0, bathroom },
        { "the room gain 0.5 up", presets::roomGain, -2.5, custom },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RoomPresetRule rule (factory, factoryRow);
        rule.presetInput (bathroom);
        rule.valueInput (c.which, c.value);
        EXPECT_EQ (rule.preset(), c.preset);
        EXPECT_EQ (rule.roomValues(), with (bathroomRow, c.which, c.value)) << "the value is taken either way";
    }
}

TEST (RoomPresetRule, OneStepOfARoomParameterEitherWayChoosesCustom)
{
    // The room parameters step by 0.01 and hold single-precision floats:
    // one step up or down from the row, as the parameter holds it.
    struct Case
    {
        const char* what;
        int which;
        float held;
    };
    const std::vector<Case> cases {
        { "width 4 -> 4.01", presets::width, 4.01f },        { "width 4 -> 3.99", presets::width, 3.99f },
        { "length 6.4 -> 6.41", presets::length, 6.41f },    { "length 6.4 -> 6.39", presets::length, 6.39f },
        { "ceiling 0.75 -> 0.76", presets::ceiling, 0.76f }, { "ceiling 0.75 -> 0.74", presets::ceiling, 0.74f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RoomPresetRule rule (factory, factoryRow);
        rule.presetInput (bathroom);
        rule.valueInput (c.which, (double) c.held);
        EXPECT_EQ (rule.preset(), custom);
    }
}

TEST (RoomPresetRule, AValueMovedBackKeepsCustom)
{
    RoomPresetRule rule (factory, factoryRow);
    rule.presetInput (bathroom);
    rule.valueInput (presets::height, 3.0);
    ASSERT_EQ (rule.preset(), custom);
    rule.valueInput (presets::height, 2.5);
    EXPECT_EQ (rule.preset(), custom);
    EXPECT_EQ (rule.roomValues(), bathroomRow);
}

TEST (RoomPresetRule, ARestoreStandsAndLaterChangesAreMeasuredAgainstTheRestoredPresetsRow)
{
    // A preset restored with values that are not its row: both stand.
    RoomPresetRule rule (factory, factoryRow);
    rule.restore (bathroom, factoryRow);
    EXPECT_EQ (rule.preset(), bathroom);
    EXPECT_EQ (rule.roomValues(), factoryRow);

    // A value set to what it holds already: the values still differ from the
    // Bathroom's row, so the change chooses Custom.
    rule.valueInput (presets::cutOffFreq, 20000.0);
    EXPECT_EQ (rule.preset(), custom);

    // Restored within a hundredth of the Bathroom's row: a change that stays
    // within it keeps the preset, one past it chooses Custom.
    RoomPresetRule near (factory, factoryRow);
    near.restore (bathroom, with (bathroomRow, presets::width, 4.005));
    near.valueInput (presets::height, 2.505);
    EXPECT_EQ (near.preset(), bathroom);
    near.valueInput (presets::width, 4.02);
    EXPECT_EQ (near.preset(), custom);

    // Custom restored: its values are what it keeps; a preset chosen later
    // sets its row.
    RoomPresetRule restoredCustom (factory, factoryRow);
    restoredCustom.restore (custom, anechoicRow);
    restoredCustom.valueInput (presets::width, 9.0);
    EXPECT_EQ (restoredCustom.preset(), custom);
    EXPECT_EQ (restoredCustom.roomValues(), with (anechoicRow, presets::width, 9.0));
    restoredCustom.presetInput (bathroom);
    EXPECT_EQ (restoredCustom.roomValues(), bathroomRow);
}

TEST (RoomPresetRule, AValueOutsideTheTwelveIsIgnored)
{
    RoomPresetRule rule (bathroom, bathroomRow);
    rule.valueInput (-1, 100.0);
    rule.valueInput (presets::valueCount, 100.0);
    EXPECT_EQ (rule.preset(), bathroom);
    EXPECT_EQ (rule.roomValues(), bathroomRow);
}
