// ParameterRules: which rule each parameter's input reaches and what it
// changes of the model (and nothing else), which parameters are derived,
// when the room is to be built anew, what the audio hears, and a restore.

#include "processor/rules/ParameterRules.h"
#include "rules_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace rules_test;
using qev::rules::ParameterRules;

namespace
{
    using Changes = std::vector<std::pair<const char*, float>>;

    // Returns a copy of m with each named parameter set to its value, looking up each index with
    // at.
    Model with (Model m, const Changes& changes)
    {
        for (const auto& [id, v] : changes)
            m[(std::size_t) at (id)] = v;
        return m;
    }

    // Builds an input for the named parameter; most cases use a host input, the default kind.
    Input input (const char* id, float v, qev::rules::Stretch stretch, Input::Kind kind = Input::Kind::host)
    {
        return { at (id), v, stretch, kind };
    }

    /** Every value of the model as wanted (within single precision's
        rounding of the conversions); names the ones that differ. */
    void expectModel (const Model& got, const Model& want)
    {
        // Walks every parameter in qev::ids::order and labels a mismatch with its id, so one
        // failing case names each value that is off.
        for (int i = 0; i < qev::ids::parameterCount; ++i)
            EXPECT_NEAR (got[(std::size_t) i], want[(std::size_t) i], 2.0e-4) << qev::ids::order[i];
    }

    // The Bathroom preset's room as choosing preset 2 should leave it; the preset case expects
    // exactly these changes, and the case with z 8 adds z and distance 3.2.
    const Changes bathroom { { "width", 4.0f },     { "length", 6.4f },        { "height", 2.5f },
                             { "left", 0.8f },      { "right", 0.8f },         { "front", 0.8f },
                             { "back", 0.8f },      { "ceiling", 0.75f },      { "floor", 0.35f },
                             { "roomGain", -3.0f }, { "highShelfGain", 0.0f }, { "cutOff_freq", 20000.0f },
                             { "roomPreset", 2.0f } };
}

TEST (ParameterRules, TheDerivedParametersAreThePositionTheRoomThePresetTheBandsAndTheChoices)
{
    const std::set<std::string> derived { "distScaler",
                                          "x",
                                          "y",
                                          "z",
                                          "azimuth",
                                          "elevation",
                                          "distance",
                                          "width",
                                          "length",
                                          "height",
                                          "left",
                                          "right",
                                          "front",
                                          "back",
                                          "ceiling",
                                          "floor",
                                          "roomGain",
                                          "highShelfGain",
                                          "cutOff_freq",
                                          "roomPreset",
                                          "eq_band_1",
                                          "eq_band_2",
                                          "eq_band_3",
                                          "eq_band_4",
                                          "eq_band_5",
                                          "eq_band_6",
                                          "eq_band_7",
                                          "eq_band_8",
                                          "eq_band_9",
                                          "eq_band_10",
                                          "standardQuality",
                                          "highQuality",
                                          "hrtfButton",
                                          "roomButton",
                                          "filterButton",
                                          "sizeButton",
                                          "spherical",
                                          "cartesian",
                                          "motion",
                                          "threeD",
                                          "side",
                                          "frontButton",
                                          "top",
                                          "regularSize",
                                          "HiResSize",
                                          "motionFree",
                                          "motionSync" };
    // Each index must be derived exactly when its id is in the set; the two indices just outside
    // the range must answer false.
    for (int i = 0; i < qev::ids::parameterCount; ++i)
        EXPECT_EQ (ParameterRules::isDerived (i), derived.count (qev::ids::order[i]) == 1) << qev::ids::order[i];
    EXPECT_FALSE (ParameterRules::isDerived (-1));
    EXPECT_FALSE (ParameterRules::isDerived (qev::ids::parameterCount));
}

TEST (ParameterRules, EachInputReachesItsRuleAndChangesOnlyWhatItDerives)
{
    struct Case
    {
        const char* what;
        Changes restored;
        std::vector<Input> inputs;
        Changes changed; // besides the inputs' own values
        bool roomChanged;
    };
    // Every case starts from this same fresh model plus its own restored values before applying
    // its inputs.
    const Model start = freshModel();
    // With z 8 the Bathroom brings z to 3.2; x and y stay 0 there, so distance equals z and takes
    // 3.2 as well.
    Changes bathroomWithZ3_2 = bathroom;
    bathroomWithZ3_2.insert (bathroomWithZ3_2.end(), { { "z", 3.2f }, { "distance", 3.2f } });
    // Worked from the fresh position (0, 0, 2): x 40 is held to 6, so azimuth = atan (6 / 2) =
    // 71.565 degrees and distance = sqrt (36 + 4) = 6.3246; azimuth 90 at distance 2 turns the
    // point to x = 2 sin 90 = 2, z = 2 cos 90 = 0; width 6 brings x 5 to 3, half the new width,
    // and distance to 3.
    const std::vector<Case> cases {
        // x 6 of the 12 m room: azimuth atan (6 / 2), distance sqrt (40).
        { "x 40",
          {},
          { input ("x", 40.0f, 2) },
          { { "x", 6.0f }, { "azimuth", 71.56505f }, { "distance", 6.324555f } },
          false },
        { "azimuth 90", {}, { input ("azimuth", 90.0f, 2) }, { { "x", 2.0f }, { "z", 0.0f } }, false },
        // Scale 2: the spherical set (0, 0, 8) -> z 4.5, distance 4.5.
        { "distScaler 2",
          { { "z", 8.0f }, { "distance", 8.0f } },
          { input ("distScaler", 2.0f, 2) },
          { { "z", 4.5f }, { "distance", 4.5f } },
          false },
        { "width 6: x 5 moves to 3, the preset to Custom",
          { { "x", 5.0f }, { "z", 0.0f }, { "azimuth", 90.0f }, { "distance", 5.0f } },
          { input ("width", 6.0f, 2) },
          { { "x", 3.0f }, { "distance", 3.0f }, { "roomPreset", 18.0f } },
          true },
        { "the Bathroom: its row; z 2 stays inside its 3.2", {}, { input ("roomPreset", 2.0f, 2) }, bathroom, true },
        { "the Bathroom with z 8: z and distance 3.2",
          { { "z", 8.0f }, { "distance", 8.0f } },
          { input ("roomPreset", 2.0f, 2) },
          bathroomWithZ3_2,
          true },
        { "the factory preset chosen again: the same room", {}, { input ("roomPreset", 1.0f, 2) }, {}, false },
        { "the room gain: Custom, but no rebuild (every frame reads it)",
          {},
          { input ("roomGain", -6.0f, 2) },
          { { "roomPreset", 18.0f } },
          false },
        { "the high shelf: a rebuild", {}, { input ("highShelfGain", -3.0f, 2) }, { { "roomPreset", 18.0f } }, true },
        { "the floor set to the value it holds: nothing", {}, { input ("floor", 0.4f, 2) }, {}, false },
        { "the motion tab on at scale 3: scale 1, the other tabs off, the top view, standard quality",
          { { "distScaler", 3.0f }, { "highQuality", 1.0f }, { "standardQuality", 0.0f } },
          { input ("motion", 1.0f, 2) },
          { { "distScaler", 1.0f },
            { "cartesian", 0.0f },
            { "threeD", 0.0f },
            { "top", 1.0f },
            { "standardQuality", 1.0f },
            { "highQuality", 0.0f } },
          true },
        { "high quality on: standard off, a rebuild",
          {},
          { input ("highQuality", 1.0f, 2) },
          { { "standardQuality", 0.0f } },
          true },
        { "a lower tab on: the others off",
          {},
          { input ("filterButton", 1.0f, 2) },
          { { "sizeButton", 0.0f } },
          false },
        { "a view off: nothing else", {}, { input ("threeD", 0.0f, 2) }, {}, false },
        { "the size switch's other side on: the first off",
          { { "regularSize", 1.0f }, { "HiResSize", 0.0f } },
          { input ("HiResSize", 1.0f, 2) },
          { { "regularSize", 0.0f } },
          false },
        { "sync on: free off", {}, { input ("motionSync", 1.0f, 2) }, { { "motionFree", 0.0f } }, false },
        { "the motion tab off at scale 3: nothing derived",
          { { "distScaler", 3.0f }, { "motion", 1.0f } },
          { input ("motion", 0.0f, 2) },
          {},
          false },
        { "treble on: its curve",
          {},
          { input ("trebleBoost", 1.0f, 2) },
          { { "eq_band_7", 1.0f }, { "eq_band_8", 5.0f }, { "eq_band_9", 3.0f }, { "eq_band_10", 4.0f } },
          false },
        { "bass on beside treble: both curves, band 8 at 3",
          { { "trebleBoost", 1.0f } },
          { input ("trebleBoost", 1.0f, 2), input ("bassBoost", 1.0f, 4) },
          { { "eq_band_1", 3.0f },
            { "eq_band_2", 3.0f },
            { "eq_band_3", 2.0f },
            { "eq_band_4", 1.0f },
            { "eq_band_7", 1.0f },
            { "eq_band_8", 3.0f },
            { "eq_band_9", 3.0f },
            { "eq_band_10", 4.0f } },
          false },
        { "a band", {}, { input ("eq_band_3", 5.0f, 2) }, {}, false },
        { "a parameter no rule reads", {}, { input ("master_gain", -6.0f, 2) }, {}, false },
        { "a user's gesture on x ending at 0.5 m: pushed out to 1 m",
          { { "x", 0.5f }, { "z", 0.0f }, { "azimuth", 90.0f }, { "distance", 0.5f } },
          { { at ("x"), 0.0f, 2, Input::Kind::gestureEnd } },
          { { "x", 1.0f }, { "distance", 1.0f } },
          false },
        { "a gesture on the master gain ending: nothing",
          { { "x", 0.5f }, { "z", 0.0f } },
          { { at ("master_gain"), 0.0f, 2, Input::Kind::gestureEnd } },
          {},
          false },
        { "a motion path's x: the spherical set stays", {}, { input ("x", 1.0f, 2, Input::Kind::path) }, {}, false },
        { "a value that is not a number: nothing", {}, { input ("x", std::nanf (""), 2) }, {}, false },
        { "an index past the parameters: nothing",
          {},
          { { qev::ids::parameterCount, 1.0f, 2, Input::Kind::host } },
          {},
          false },
    };
    // Each case gets a fresh ParameterRules, so no state carries from one case to the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Model restored = with (start, c.restored);
        ParameterRules rules (restored);
        Model want = restored;
        bool roomChanged = false;
        for (const auto& in : c.inputs)
        {
            // apply returns whether the room must be built anew; it is called first so every input
            // is applied even after an earlier one returned true, and one true among several
            // inputs is kept.
            roomChanged = rules.apply (in) || roomChanged;
            // The expected model takes each input's own value, except a gesture end, an index
            // outside the parameters or a value that is not finite, none of which is stored.
            if (in.kind != Input::Kind::gestureEnd && in.index >= 0 && in.index < qev::ids::parameterCount
                && std::isfinite (in.value))
                want[(std::size_t) in.index] = in.value;
        }
        // The case's derived changes then overwrite those values, so a case can expect a value
        // other than its input gave, as x 40 becomes 6.
        want = with (want, c.changed);
        expectModel (rules.model(), want);
        EXPECT_EQ (roomChanged, c.roomChanged);
    }
}

TEST (ParameterRules, WhatIsHeardIsTheModelsPositionScaleAndBands)
{
    // Fresh position (0, 0, 2) with scale 2; the inputs move x and y, switch bass on and set band
    // 10 by hand, each in its own stretch.
    ParameterRules rules (with (freshModel(), { { "distScaler", 2.0f } }));
    rules.apply (input ("x", 1.5f, 2));
    rules.apply (input ("y", -1.0f, 4));
    rules.apply (input ("bassBoost", 1.0f, 6));
    rules.apply (input ("eq_band_10", -7.0f, 8));

    // heard gives the model's x, y, z as they stand with the scale beside them: z is still 2, not
    // multiplied. The bands are the bass curve 3, 3, 2, 1 on bands 1 to 4 with band 10 at its own
    // -7, and the model holds the same ten values.
    const auto heard = rules.heard();
    EXPECT_EQ (heard.position.x, 1.5f);
    EXPECT_EQ (heard.position.y, -1.0f);
    EXPECT_EQ (heard.position.z, 2.0f);
    EXPECT_EQ (heard.scale, 2.0f);
    const qev::boost::Curve bands { 3, 3, 2, 1, 0, 0, 0, 0, 0, -7 };
    EXPECT_EQ (heard.bands, bands);
    for (int band = 0; band < 10; ++band)
        EXPECT_EQ (rules.model()[(std::size_t) at (qev::ids::eqBand[band])], bands[(std::size_t) band]);
}

TEST (ParameterRules, ARestoreDerivesNothingUntilTheNextInput)
{
    // Sets that disagree: x, y, z (0, 0, 4) and a spherical set at 90
    // degrees; bands that are no curve with both switches on; the Bathroom
    // with the factory's room.
    const Model held = with (freshModel(),
                             { { "z", 4.0f },
                               { "azimuth", 90.0f },
                               { "trebleBoost", 1.0f },
                               { "bassBoost", 1.0f },
                               { "eq_band_5", 9.0f },
                               { "roomPreset", 2.0f } });
    // The rules first derive from an x input, then restore replaces the whole model with held: the
    // result must equal held exactly, neither set being brought into line with the other.
    ParameterRules rules (freshModel());
    rules.apply (input ("x", 3.0f, 2));
    rules.restore (held);
    EXPECT_EQ (rules.model(), held);
    // heard reads the restored values as they are: z 4 from x, y, z and band 5 at 9 though both
    // boost switches are on.
    EXPECT_EQ (rules.heard().position.z, 4.0f);
    EXPECT_EQ (rules.heard().bands[4], 9.0f);

    // The next input derives: a motion path's z keeps the spherical set.
    rules.apply (input ("z", 3.0f, 4, Input::Kind::path));
    EXPECT_EQ (value (rules.model(), "azimuth"), 90.0f);
    EXPECT_EQ (value (rules.model(), "eq_band_5"), 9.0f);
    // The user's y: the spherical set follows (0, 1, 3).
    rules.apply (input ("y", 1.0f, 6, Input::Kind::user));
    EXPECT_NEAR (value (rules.model(), "azimuth"), 0.0f, 2.0e-4);
    EXPECT_NEAR (value (rules.model(), "elevation"), 18.43495f, 2.0e-4);
    EXPECT_NEAR (value (rules.model(), "distance"), 3.162278f, 2.0e-4);
}

TEST (ParameterRules, DerivedValuesAreHeldAsTheParametersHoldThem)
{
    // The quantiser stores derived values on the parameters' grid; x 2.5 in the Bathroom's 4 m
    // width is brought to 2, azimuth atan (2 / 2) = 45, distance sqrt (8) = 2.828 rounded to 2.83.
    ParameterRules rules (freshModel(), qev::rules::Quantiser (&snapToHundredths, nullptr));
    rules.apply (input ("x", 2.5f, 2));
    rules.apply (input ("roomPreset", 2.0f, 4)); // the Bathroom: x 2.5 -> 2
    for (const char* id : { "x", "y", "z", "azimuth", "elevation", "distance", "width", "length", "floor" })
        EXPECT_TRUE (onHundredthsGrid (value (rules.model(), id))) << id << " " << value (rules.model(), id);
    EXPECT_EQ (value (rules.model(), "x"), 2.0f);
    EXPECT_EQ (value (rules.model(), "azimuth"), 45.0f);
    EXPECT_EQ (value (rules.model(), "distance"), 2.83f);
}

TEST (ParameterRules, AHostsValueEqualToWhatTheRulesHoldChangesNothing)
{
    // The spherical set leads (azimuth 90: x 2 is its image). The host's x
    // and its azimuth 45 come in one stretch: an x of 2, what the rules
    // hold, changes nothing, and the azimuth leads as it would alone (x
    // 2 sin 45); an x of 2.5 is heard, the azimuth kept as given.
    struct Case
    {
        // x is the host's value sent in stretch 4; heardX is the x the audio then hears after the
        // azimuth 45 in that same stretch.
        float x, heardX;
    };
    for (const auto& c : { Case { 2.0f, 1.4142135f }, Case { 2.5f, 2.5f } })
    {
        SCOPED_TRACE (c.x);
        ParameterRules rules (freshModel());
        // Azimuth 90 at distance 2 gives the spherical set the lead, with x 2 as its image.
        rules.apply (input ("azimuth", 90.0f, 2));
        const Model led = rules.model();
        ASSERT_NEAR (value (led, "x"), 2.0f, 1.0e-6);

        rules.apply (input ("x", c.x, 4));
        // An x equal to what the rules hold must leave the model identical, not merely close.
        if (c.x == 2.0f)
        {
            EXPECT_EQ (rules.model(), led);
        }
        // With x 2 ignored, the azimuth 45 leads alone: x = 2 sin 45 = 1.41421. With x 2.5 both
        // given values of stretch 4 stand, so x stays 2.5 and the azimuth is kept as given.
        rules.apply (input ("azimuth", 45.0f, 4));
        EXPECT_NEAR (rules.heard().position.x, c.heardX, 1.0e-5);
        EXPECT_EQ (value (rules.model(), "azimuth"), 45.0f);
    }

    // The same for a boost switch the host sets to what it holds: a band
    // set afterwards in the same stretch is heard on the curve.
    ParameterRules rules (freshModel());
    rules.apply (input ("trebleBoost", 1.0f, 2));
    const Model curve = rules.model();
    // The second treble on equals what is held and must leave every band as the first one set it.
    rules.apply (input ("trebleBoost", 1.0f, 4));
    EXPECT_EQ (rules.model(), curve);
}

TEST (ParameterRules, TheHostsValuesOfOneStretchAreSetTogetherAndEachOfTheUsersLeads)
{
    // y 1.5 and elevation 90 in one stretch of the host's: its given set is
    // heard (each set keeps what it was given). In two stretches, or turned
    // by the user (a stretch each), the elevation leads: straight up at the
    // distance y 1.5 gave, 2.5 m.
    struct Case
    {
        Input::Kind kind;
        qev::rules::Stretch first, second;
        float y, z;
    };
    // Fresh point (0, 0, 2), distance 2.5 after y 1.5: sqrt (2.25 + 4). In one host stretch both
    // given values stand, y 1.5 and z 2; otherwise elevation 90 leads and turns the point straight
    // up, y 2.5, z 0.
    const Case cases[] = { { Input::Kind::host, 4, 4, 1.5f, 2.0f },
                           { Input::Kind::host, 4, 6, 2.5f, 0.0f },
                           { Input::Kind::user, 4, 5, 2.5f, 0.0f } };
    for (const auto& c : cases)
    {
        // Names the case by its two stretches; the two host cases differ only in these.
        SCOPED_TRACE (std::to_string (c.first) + ", " + std::to_string (c.second));
        ParameterRules rules (freshModel());
        rules.apply (input ("y", 1.5f, c.first, c.kind));
        rules.apply (input ("elevation", 90.0f, c.second, c.kind));
        EXPECT_NEAR (value (rules.model(), "y"), c.y, 1.0e-5);
        EXPECT_NEAR (value (rules.model(), "z"), c.z, 1.0e-5);
        // Elevation keeps its 90 in every case, whichever set is heard.
        EXPECT_EQ (value (rules.model(), "elevation"), 90.0f);
    }
}
