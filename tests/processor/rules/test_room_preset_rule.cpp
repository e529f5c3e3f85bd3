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

TEST (RoomPresets, EveryPresetsNameAndRowAreTheProductsOwn)
{
    // Typed out by hand, not read from the table: a typo in a row or a name
    // must differ from this list.
    struct Row
    {
        int id;
        const char* name;
        bool hasValues;
        Values values;
    };
    const std::vector<Row> rows {
        { 1, "factory", true, { 12, 18, 8, 0.75, 0.75, 0.7, 0.7, 0.5, 0.4, 0, 0, 20000 } },
        { 2, "Bathroom", true, { 4, 6.4, 2.5, 0.8, 0.8, 0.8, 0.8, 0.75, 0.35, -3, 0, 20000 } },
        { 3, "Small Dark Room", true, { 5.76, 9.21, 3.6, 0.7, 0.7, 0.7, 0.5, 0.5, 0.3, 0, -16, 10000 } },
        { 4, "Bright Studio", true, { 9.34, 5.84, 3.65, 0.8, 0.8, 0.7, 0.33, 0.5, 0.11, 0, 0, 20000 } },
        { 5, "Dry Studio", true, { 8.96, 5.6, 3.5, 0.6, 0.6, 0.4, 0.22, 0.3, 0.11, 0, -12, 8000 } },
        { 6, "Vocal Chamber", true, { 6.11, 9.77, 3.82, 0.56, 0.56, 0.72, 0.88, 0.47, 0.72, -3, -6, 2000 } },
        { 7, "Live Drum Room", true, { 6.54, 7.27, 12.06, 0.72, 0.74, 0.69, 0.71, 0.62, 0.54, 5, -12, 7000 } },
        { 8, "Wine Cellar", true, { 8.79, 14.89, 3.82, 0.71, 0.67, 0.83, 0.76, 0.75, 0.5, 3, -12, 4100 } },
        { 9, "Small Club", true, { 10.4, 16.64, 6.5, 0.7, 0.7, 0.72, 0.6, 0.6, 0.22, 0, -3, 12000 } },
        { 10, "Large Club", true, { 25.6, 16, 10, 0.75, 0.75, 0.72, 0.72, 0.66, 0.4, 1, -3, 12000 } },
        { 11, "Hall", true, { 19, 30, 18, 0.79, 0.79, 0.79, 0.79, 0.8, 0.4, 0, 0, 20000 } },
        { 12, "Tunnel", true, { 7, 30, 8, 0.95, 0.95, 0.11, 0.11, 0.95, 0.95, 0, -6, 3333 } },
        { 13, "Medium Hall", true, { 28.8, 30, 18, 0.79, 0.79, 0.79, 0.79, 0.8, 0.4, 0, -5, 12000 } },
        { 14, "Concert Hall", true, { 30, 29, 25, 0.83, 0.83, 0.83, 0.82, 0.7, 0.6, -8, -16, 10000 } },
        { 15, "Parking Garage", true, { 30, 30, 5, 0.83, 0.83, 0.83, 0.82, 0.9, 0.9, -3, -6, 12000 } },
        { 16, "Giant Tank", true, { 18.75, 11.71, 30, 0.95, 0.95, 0.95, 0.95, 0.5, 0.5, 3, -40, 6000 } },
        { 17, "Cooling Tower", true, { 18.75, 30, 11.71, 0.95, 0.95, 0.95, 0.95, 0.76, 0.7, 0, 0, 20000 } },
        { 18, "Custom", false, {} },
        { 19, "Claustrophobic Space", true, { 3.33, 4.44, 2.22, 0.66, 0.66, 0.8, 0.55, 0.75, 0.44, 3.33, -48, 4444 } },
        { 20, "Cathedral", true, { 24, 30, 28, 0.88, 0.88, 0.89, 0.77, 0.9, 0.95, 3, 0, 20000 } },
        { 21, "Podcast Speech", true, { 8.2, 6.5, 3.6, 0.7, 0.7, 0.7, 0.5, 0.5, 0.3, -6, -16, 8000 } },
        { 22, "Dark Chamber", true, { 8.46, 9.77, 12, 0.9, 0.9, 0.88, 0.7, 0.88, 0.72, 0, -10, 1111 } },
        { 23, "Anechoic Chamber", true, { 7.77, 8.88, 4.44, 0.11, 0.11, 0.11, 0.11, 0, 0, -16, 0, 20000 } },
        { 24, "Resonant Room", true, { 14.5, 9.64, 12, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 2, -48, 2222 } },
    };
    const char* const valueNames[] { "width", "length",  "height", "left",     "right",         "front",
                                     "back",  "ceiling", "floor",  "roomGain", "highShelfGain", "cutOff_freq" };

    ASSERT_EQ (presets::count, 24);
    ASSERT_EQ ((int) rows.size(), presets::count);
    EXPECT_EQ (presets::customId, 18);
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("preset " + std::to_string (row.id) + " " + row.name);
        const auto index = (std::size_t) (row.id - 1);
        EXPECT_EQ (std::string (presets::names[index]), row.name);
        EXPECT_EQ (presets::hasValues (row.id), row.hasValues);
        if (! row.hasValues)
            continue;
        for (int v = 0; v < presets::valueCount; ++v)
        {
            EXPECT_EQ (std::string (presets::parameterIDs[v]), valueNames[v]);
            EXPECT_EQ (presets::table[index][(std::size_t) v], row.values[(std::size_t) v]) << valueNames[v];
        }
    }

    // No id outside 1..24 has a row.
    for (const int id : { -1, 0, 25, 100 })
        EXPECT_FALSE (presets::hasValues (id)) << id;
}
