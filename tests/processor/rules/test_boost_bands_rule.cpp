// BoostBandsRule: the ten bands after each change of the treble and bass
// switches (the curves written out here), a band set after a switch, a
// switch and a band in one stretch, and a restore.

#include "processor/rules/BoostBandsRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using qev::rules::BoostBandsRule;
    using Bands = BoostBandsRule::Bands;

    const Bands flat { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const Bands treble { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 };
    const Bands bass { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 };
    const Bands both { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 };
    const Bands someBands { 1, -2, 3, -4, 5, -6, 7, -8, 9, -10 };

    enum Switch
    {
        trebleSwitch,
        bassSwitch
    };
}

TEST (BoostBandsRule, EachSwitchTransitionSetsTheSwitchesCurve)
{
    struct Case
    {
        const char* what;
        bool trebleBefore, bassBefore;
        int which;
        bool on;
        const Bands& bands;
    };
    const std::vector<Case> cases {
        { "treble on", false, false, trebleSwitch, true, treble },
        { "bass on", false, false, bassSwitch, true, bass },
        { "bass on beside treble: band 8 at 3 dB", true, false, bassSwitch, true, both },
        { "treble on beside bass", false, true, trebleSwitch, true, both },
        { "treble off, bass stays", true, true, trebleSwitch, false, bass },
        { "bass off, treble stays", true, true, bassSwitch, false, treble },
        { "treble off alone", true, false, trebleSwitch, false, flat },
        { "bass off alone", false, true, bassSwitch, false, flat },
        { "treble set on again while on", true, false, trebleSwitch, true, treble },
        { "bass set off while off", false, false, bassSwitch, false, flat },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The bands before are neither curve: the switch's change replaces
        // them all.
        BoostBandsRule rule (someBands, c.trebleBefore, c.bassBefore);
        rule.switchInput (c.which, c.on, 4);
        EXPECT_EQ (rule.settledBands(), c.bands);
    }
}

TEST (BoostBandsRule, ABandSetAfterASwitchIsHeardAsSetTheOthersKeepTheCurve)
{
    BoostBandsRule rule (flat, false, false);
    rule.switchInput (trebleSwitch, true, 2);
    rule.bandInput (7, -2.5f, 4);
    Bands want = treble;
    want[7] = -2.5f;
    EXPECT_EQ (rule.settledBands(), want);

    rule.bandInput (0, 6.0f, 6);
    want[0] = 6.0f;
    EXPECT_EQ (rule.settledBands(), want);

    // The next switch change brings the whole curve back.
    rule.switchInput (bassSwitch, true, 8);
    EXPECT_EQ (rule.settledBands(), both);
}

TEST (BoostBandsRule, ASwitchAndABandInOneStretchKeepTheBandsAsSet)
{
    BoostBandsRule rule (flat, false, false);
    rule.bandInput (2, 4.0f, 6);
    rule.switchInput (trebleSwitch, true, 6);
    Bands want = flat;
    want[2] = 4.0f;
    EXPECT_EQ (rule.settledBands(), want);
}

TEST (BoostBandsRule, ARestoreKeepsTheBandsWhateverTheSwitchesHold)
{
    BoostBandsRule rule (flat, false, false);
    rule.switchInput (trebleSwitch, true, 2);
    rule.restore (someBands, true, true);
    EXPECT_EQ (rule.settledBands(), someBands);

    // A band afterwards changes that band only; a switch brings its curve.
    rule.bandInput (9, 0.0f, 4);
    Bands want = someBands;
    want[9] = 0.0f;
    EXPECT_EQ (rule.settledBands(), want);
    rule.switchInput (trebleSwitch, false, 6);
    EXPECT_EQ (rule.settledBands(), bass);
}

TEST (BoostBandsRule, AFreshRuleHearsItsBandsAndIgnoresUnknownInputs)
{
    BoostBandsRule rule (someBands, true, false);
    EXPECT_EQ (rule.settledBands(), someBands);
    rule.switchInput (2, true, 2);
    rule.switchInput (-1, true, 2);
    rule.bandInput (10, 1.0f, 2);
    rule.bandInput (-1, 1.0f, 2);
    EXPECT_EQ (rule.settledBands(), someBands);
}
