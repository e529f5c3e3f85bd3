// The parameter table as a DAW sees it through VST3: every row's ID, name,
// range, step, default, texts and flags, plus the framework's bypass.
#include "BundleTestSupport.h"
#include "tests/support/ParameterTable.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

using namespace bundletest;
using namespace qev::test;

namespace
{

    // The room and scale the position and distance texts depend on, at defaults.
    struct TextContext
    {
        double distScaler = 1.0;
        double width = 12.0, height = 8.0, length = 18.0;
    };

    std::string fixed (double v, int decimals)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, v);
        return buffer;
    }

    // Decimal places the framework shows for a float parameter's step.
    int decimalsForStep (double step)
    {
        if (step == 0.0)
            return 7;

        if (step == std::floor (step))
            return 0;

        int decimals = 7;
        auto v = (long long) std::llround (step * 1.0e7);

        while (v % 10 == 0 && decimals > 0)
        {
            --decimals;
            v /= 10;
        }

        return decimals;
    }

    std::string expectedText (const ParameterRow& row, double value, const TextContext& room = {})
    {
        const double v = (double) (float) value; // parameters hold floats

        auto position = [&] (double dimension)
        {
            const double lo = std::max (-dimension / 2.0, -150.0), hi = std::min (150.0, dimension / 2.0);
            const double t = v * room.distScaler;
            return fixed (t < lo ? lo : std::min (hi, t), 2);
        };

        switch (row.text)
        {
            case TextKind::positionWidth: return position (room.width);
            case TextKind::positionHeight: return position (room.height);
            case TextKind::positionLength: return position (room.length);
            case TextKind::distance:
            {
                const double t = v * room.distScaler;
                return fixed (t < 0.1 ? 0.1 : std::min (40.0, t), 2);
                // clang-format off
        }
        case TextKind::onOff:          return v < 0.5 ? "Off" : "On";
        case TextKind::framework:      break;
                // clang-format on
        }

        if (row.isInt)
            return std::to_string (std::llround (v));

        const int decimals = decimalsForStep (row.step);

        if (decimals > 0)
            return fixed (v, decimals);

        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%g", v);
        return buffer;
    }

    // Plain value the framework stores for a normalised value: linear map, then
    // snapped to the step.
    double plainAt (const ParameterRow& row, float normalised)
    {
        double v = row.min + (row.max - row.min) * normalised;

        if (row.step > 0.0)
            v = row.min + row.step * std::floor ((v - row.min) / row.step + 0.5);

        return std::min (row.max, std::max (row.min, v));
    }

    double tolerance (const ParameterRow& row)
    {
        return 1.0e-6 * std::max (std::fabs (row.min), std::fabs (row.max)) + 1.0e-7;
    }

    const JsonValue& parameters() { return bundleInfo()["parameters"]; }

} // namespace

TEST (BundleParameters, FiftyEightParametersAndTheFrameworkBypass)
{
    ASSERT_EQ (parameters().size(), 59u);
    EXPECT_EQ (bundleInfo()["parameterCount"].asInt(), 59);

    const auto& bypass = parameters()[58];
    EXPECT_TRUE (bypass["isBypass"].asBool());
    EXPECT_EQ (bypass["name"].asString(), "Bypass");
    EXPECT_EQ (bypass["vstId"].asInt(), (std::int64_t) sonarith::host::fourCharCode ("byps"));
    EXPECT_EQ (bypass["vstStepCount"].asInt(), 1);
    EXPECT_EQ (bypass["default"]["text"].asString(), "Off");
    EXPECT_EQ (bypass["range"]["maxText"].asString(), "On");

    for (size_t i = 0; i < 58; ++i)
        EXPECT_FALSE (parameters()[i]["isBypass"].asBool (true)) << i;
}

TEST (BundleParameters, EveryRowOfTheTable)
{
    ASSERT_EQ (parameterTable().size(), 58u);
    ASSERT_GE (parameters().size(), 58u);

    const auto& info = bundleInfo();
    int automatable = 0;

    for (const auto& row : parameterTable())
    {
        SCOPED_TRACE ("#" + std::to_string (row.index) + " " + row.id);
        const auto& p = parameters()[(size_t) row.index];

        EXPECT_EQ (p["index"].asInt (-1), row.index);
        EXPECT_EQ (p["id"].asString(), row.id);
        EXPECT_EQ (p["vstId"].asInt (-1), (std::int64_t) vstIdFor (row.id)); // the ID as VST3 carries it
        EXPECT_EQ (p["name"].asString(), row.name);
        EXPECT_EQ (p["label"].asString(), row.label);
        EXPECT_EQ (p["automatable"].asBool (! row.automatable), row.automatable);
        automatable += row.automatable ? 1 : 0;

        // Floats and ints alike reach a VST3 host as continuous parameters
        // (no bool or choice class is used), so the step shows in the values.
        EXPECT_EQ (p["vstStepCount"].asInt (-1), 0);

        // Range in units and its ends as texts.
        EXPECT_NEAR (p["range"]["min"].asNumber (NAN), row.min, tolerance (row));
        EXPECT_NEAR (p["range"]["max"].asNumber (NAN), row.max, tolerance (row));
        EXPECT_EQ (p["range"]["minText"].asString(), expectedText (row, row.min));
        EXPECT_EQ (p["range"]["maxText"].asString(), expectedText (row, row.max));

        // Default: in units (saved state), normalised (VST3 info) and as text.
        EXPECT_NEAR (p["default"]["plain"].asNumber (NAN), row.defaultValue, tolerance (row));
        EXPECT_NEAR (p["default"]["normalised"].asNumber (NAN), (row.defaultValue - row.min) / (row.max - row.min),
                     1.0e-6);
        EXPECT_EQ (p["default"]["text"].asString(), expectedText (row, row.defaultValue));

        // A fresh instance stands at its defaults.
        EXPECT_EQ (p["current"]["text"].asString(), p["default"]["text"].asString());
        EXPECT_NEAR (p["current"]["plain"].asNumber (NAN), row.defaultValue, tolerance (row));

        // The step: an arbitrary normalised value lands on the step grid.
        const auto probe = (float) p["probe"]["normalised"].asNumber (NAN);
        EXPECT_NEAR (p["probe"]["plain"].asNumber (NAN), plainAt (row, probe), tolerance (row));
    }

    EXPECT_EQ (automatable, 16);

    const auto& state = info["state"];
    EXPECT_TRUE (state["isXml"].asBool());
    EXPECT_EQ (state["root"].asString(), "zqMH3DParams2");
    EXPECT_EQ (state["paramCount"].asInt(), 58);
}

TEST (BundleParameters, IdsAreDistinctAndNamesMayRepeat)
{
    std::set<std::int64_t> ids;

    for (const auto& p : parameters().items())
        ids.insert (p["vstId"].asInt());

    EXPECT_EQ (ids.size(), parameters().size());

    // "FRONT" names both the front wall and the front view button.
    EXPECT_EQ (parameters()[12]["name"].asString(), "FRONT");
    EXPECT_EQ (parameters()[51]["name"].asString(), "FRONT");
}

TEST (BundleParameters, HostFindsParametersByCaseSensitiveId)
{
    const auto ok = runHostJson ({ "render", bundlePath(), "--samples", "64", "side=1", "WIDTH=20" });
    const auto& after = ok["parametersAfter"];
    EXPECT_EQ (after[50]["value"]["plain"].asNumber(), 1.0); // "side" by ID
    EXPECT_EQ (after[7]["value"]["plain"].asNumber(), 20.0); // "width" by its name

    const auto wrongCase = runHost ({ "render", bundlePath(), "--samples", "64", "Side=1" });
    EXPECT_EQ (wrongCase.exitCode, 1);
    EXPECT_NE (wrongCase.err.find ("case-sensitive"), std::string::npos) << wrongCase.err;

    const auto sharedName = runHost ({ "render", bundlePath(), "--samples", "64", "FRONT=0.5" });
    EXPECT_EQ (sharedName.exitCode, 1);
    EXPECT_NE (sharedName.err.find ("shared"), std::string::npos) << sharedName.err;
}

TEST (BundleParameters, TextsFollowRoomSizeAndDistanceScale)
{
    struct Case
    {
        std::vector<std::string> assignments;
        std::string id;
        std::string text;
    };

    const std::vector<Case> cases {
        // clang-format off
        { { "distScaler=2", "x=5" },               "x",        "6.00" },   // 10 m bounded by half the width
        { { "x=-2" },                              "x",        "-2.00" },
        { { "width=30", "distScaler=2", "x=5" },   "x",        "10.00" },
        { { "height=3", "y=2.5" },                 "y",        "1.50" },
        { { "length=10", "z=-7" },                 "z",        "-5.00" },
        // Straight ahead, beyond the front wall (at 18 / 2 / 2 = 4.5 m): it
        // stops there, shown scaled (9 m), with or without a window.
        { { "distScaler=2", "distance=30" },       "distance", "9.00" },
        { { "distScaler=0.1", "distance=0.5" },    "distance", "0.10" },
        { { "motionRun=1" },                       "motionRun", "On" },
        { { "eq_band_4=-3.25" },                   "eq_band_4", "-3.2500000" },
        { { "motionBeatSpeed=2.5" },               "motionBeatSpeed", "2.50" },
        { { "roomPreset=17" },                     "roomPreset", "17" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        std::vector<std::string> args { "state", bundlePath() };
        args.insert (args.end(), c.assignments.begin(), c.assignments.end());
        const auto result = runHostJson (args);

        for (const auto& p : result["parameters"].items())
        {
            if (p["id"].asString() != c.id)
                continue;

            SCOPED_TRACE (c.id + " after " + c.assignments.back());
            EXPECT_EQ (p["saved"]["text"].asString(), c.text);
            EXPECT_EQ (p["restored"]["text"].asString(), c.text);
        }
    }
}
