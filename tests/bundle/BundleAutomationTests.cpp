// Automation through the bundle: what a block renders comes from the
// parameters given for it, so an export (offline, as fast as it goes), a
// second export, a plain render and one paced in real time are the same to
// the bit, and a move of the spherical set is heard from the same frame as
// the same move made on x, y, z.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace bundletest;

namespace
{

    constexpr int sampleRate = 44100;
    constexpr int frame = 256; // the engine's frame at 44.1 kHz, also the latency

    /** Renders two channels of noise (seed 5, 44.1 kHz) through the bundle,
        `length` seconds in blocks of `block`, with these extra arguments,
        and returns the output; `report`, if given, receives what the host
        printed. */
    WavData renderNoiseOf (const std::string& length, const std::string& block, const TempDir& dir,
                           const std::string& name, const std::vector<std::string>& extra, std::string* report)
    {
        std::vector<std::string> args { "render",  bundlePath(), "--signal", "noise",        "--channels", "2",
                                        "--seed",  "5",          "--length", length,         "--rate",     "44100",
                                        "--block", block,        "--output", dir.file (name) };
        args.insert (args.end(), extra.begin(), extra.end());
        const auto run = runHost (args);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        if (report != nullptr)
            *report = run.out;
        WavData wav;
        EXPECT_TRUE (readFloatWav (dir.file (name), wav)) << name;
        return wav;
    }

    /** 2.4 seconds in blocks of 512. */
    WavData renderNoise (const TempDir& dir, const std::string& name, const std::vector<std::string>& extra,
                         std::string* report = nullptr)
    {
        return renderNoiseOf ("2.4", "512", dir, name, extra, report);
    }

    /** The first sample index at which two renders differ in either
        channel, or -1. */
    long firstDifference (const WavData& a, const WavData& b)
    {
        if (a.channels != b.channels || a.samples.empty() || a.samples[0].size() != b.samples[0].size())
            return 0;
        for (size_t i = 0; i < a.samples[0].size(); ++i)
            for (int channel = 0; channel < a.channels; ++channel)
                if (a.samples[(size_t) channel][i] != b.samples[(size_t) channel][i])
                    return (long) i;
        return -1;
    }

    /** Right ear over left ear, in dB, between two times. */
    double rightOverLeftDb (const WavData& wav, double from, double to)
    {
        double energy[2] = {};
        for (int channel = 0; channel < 2; ++channel)
            for (auto i = (size_t) (from * sampleRate); i < (size_t) (to * sampleRate); ++i)
                energy[channel] += (double) wav.samples[(size_t) channel][i] * wav.samples[(size_t) channel][i];
        return 10.0 * std::log10 (energy[1] / energy[0]);
    }

    std::vector<std::string> at (double seconds, const std::string& assignment)
    {
        return { "--at", std::to_string (seconds), assignment };
    }

    void append (std::vector<std::string>& to, const std::vector<std::string>& more)
    {
        to.insert (to.end(), more.begin(), more.end());
    }

    /** The energy of a render's two channels between two times, or of the
        difference of two renders. */
    double energy (const WavData& a, const WavData* minus, double from, double to)
    {
        double sum = 0.0;
        for (size_t channel = 0; channel < 2; ++channel)
            for (auto i = (size_t) (from * sampleRate); i < (size_t) (to * sampleRate); ++i)
            {
                const double d = a.samples[channel][i] - (minus != nullptr ? minus->samples[channel][i] : 0.0f);
                sum += d * d;
            }
        return sum;
    }

    /** The value a render's report gives a parameter, as the plug-in holds
        it and as the host holds it (in units, over the range min..max). */
    std::pair<double, double> heldAfter (const std::string& report, const std::string& id, double min, double max)
    {
        JsonValue json;
        std::string error;
        EXPECT_TRUE (JsonValue::parse (report, json, error)) << error;
        for (const auto& p : json["parametersAfter"].items())
            if (p["id"].isString() && p["id"].asString() == id)
                return { p["value"]["plain"].asNumber (NAN),
                         min + (max - min) * p["value"]["normalised"].asNumber (NAN) };
        return { NAN, NAN };
    }

} // namespace

TEST (BundleAutomation, TwoExportsAPlainAndAPacedRenderOfTheSameAutomationAreTheSame)
{
    // Steps of azimuth, elevation and distance, a sweep of the azimuth, both
    // boosts on and one off, and one cartesian member after the spherical
    // set led.
    std::vector<std::string> automation;
    append (automation, at (0.3, "azimuth=90"));
    append (automation, at (0.5, "elevation=30"));
    append (automation, at (0.7, "distance=4"));
    append (automation, at (0.9, "trebleBoost=1"));
    for (int step = 0; step <= 30; ++step)
        append (automation, at (1.0 + 0.02 * step, "azimuth=" + std::to_string (-90 + 6 * step)));
    append (automation, at (1.7, "bassBoost=1"));
    append (automation, at (1.9, "trebleBoost=0"));
    append (automation, at (1.9, "y=1"));

    struct Mode
    {
        const char* what;
        std::vector<std::string> args;
    };
    const Mode modes[] = {
        { "an export", { "--offline" } },
        { "a second export", { "--offline" } },
        { "a plain render", {} },
        { "a render paced in real time", { "--realtime" } },
    };

    TempDir dir;
    std::vector<WavData> renders;
    for (const auto& mode : modes)
    {
        auto args = mode.args;
        append (args, automation);
        renders.push_back (renderNoise (dir, std::string (mode.what) + ".wav", args));
        ASSERT_EQ (renders.back().channels, 2) << mode.what;
    }

    for (size_t i = 1; i < renders.size(); ++i)
        EXPECT_EQ (firstDifference (renders[0], renders[i]), -1) << modes[i].what << " differs from the export";
}

TEST (BundleAutomation, ASphericalMoveIsHeardFromTheSameFrameAsTheSameMoveOnXYZ)
{
    // From 2 m ahead: straight up (elevation 90), to the right (azimuth 90,
    // elevation 0), then 3 m to the right; the same places given in x, y, z.
    // A block carries the changes of one time in the parameters' order (x,
    // y, z), and a point given at the listener moves to 1 m ahead: so each
    // move on x, y, z keeps away from the origin on its way (up: y then z;
    // to the right: x then y).
    std::vector<std::string> spherical, cartesian;
    append (spherical, at (0.5, "elevation=90"));
    for (const auto& a : { "azimuth=90", "elevation=0" })
        append (spherical, at (1.0, a));
    append (spherical, at (1.5, "distance=3"));
    for (const auto& a : { "y=2", "z=0" })
        append (cartesian, at (0.5, a));
    for (const auto& a : { "x=2", "y=0" })
        append (cartesian, at (1.0, a));
    append (cartesian, at (1.5, "x=3"));

    TempDir dir;
    auto offline = [] (std::vector<std::string> args)
    {
        args.insert (args.begin(), "--offline");
        return args;
    };
    const auto bySpherical = renderNoise (dir, "spherical.wav", offline (spherical));
    const auto byCartesian = renderNoise (dir, "cartesian.wav", offline (cartesian));
    const auto still = renderNoise (dir, "still.wav", offline ({}));
    const auto startingRight = renderNoise (dir, "right.wav", offline ({ "x=2", "z=0" }));

    EXPECT_EQ (firstDifference (bySpherical, byCartesian), -1);

    // The first move is heard within the frames around its time, not later.
    const long moved = firstDifference (bySpherical, still);
    EXPECT_GE (moved, (long) (0.5 * sampleRate));
    EXPECT_LE (moved, (long) (0.5 * sampleRate) + 3 * frame);
    EXPECT_EQ (firstDifference (byCartesian, still), moved);

    // Right after the move to the right the ears hear what a render that
    // starts there hears (its room's tail from before the move aside).
    EXPECT_NEAR (rightOverLeftDb (bySpherical, 1.05, 1.5), rightOverLeftDb (startingRight, 1.05, 1.5), 1.0);
    EXPECT_GT (rightOverLeftDb (bySpherical, 1.05, 1.5), 6.0);
}

TEST (BundleAutomation, WithNoWindowADistanceChangeAfterXYZKeepsTheSourceOnItsSideAndTellsTheHost)
{
    // On the left through the spherical set (azimuth -60, 3 m), then on the
    // right through x, y, z, then the distance alone: the source moves along
    // its direction from x, y, z (azimuth atan2 (2.5, 1) = 68.2, elevation
    // 0), to 2 m. An export, whose blocks may all run before the plug-in's
    // message thread does, hears the same as a render paced in real time.
    std::vector<std::string> automation { "azimuth=-60", "distance=3" };
    for (const auto& a : { "x=2.5", "y=0", "z=1" })
        append (automation, at (0.5, a));
    append (automation, at (1.5, "distance=2"));

    const double azimuth = std::atan2 (2.5, 1.0) * 180.0 / 3.14159265358979;
    const double scale = 2.0 / std::sqrt (2.5 * 2.5 + 1.0);
    TempDir dir;
    const auto there = renderNoise (
            dir, "there.wav",
            { "--offline", "x=" + std::to_string (2.5 * scale), "y=0", "z=" + std::to_string (1.0 * scale) });

    for (const bool realtime : { true, false })
    {
        SCOPED_TRACE (realtime ? "paced in real time" : "an export");
        auto args = automation;
        args.insert (args.begin(), realtime ? "--realtime" : "--offline");
        args.push_back ("--json");
        std::string out;
        const auto wav = renderNoise (dir, realtime ? "paced.wav" : "export.wav", args, &out);
        ASSERT_EQ (wav.channels, 2);

        EXPECT_LT (rightOverLeftDb (wav, 0.1, 0.5), -3.0) << "on the left first";
        EXPECT_GT (rightOverLeftDb (wav, 0.6, 1.5), 3.0) << "on the right after x, y, z";
        EXPECT_GT (rightOverLeftDb (wav, 1.6, 2.4), 3.0) << "still on the right after the distance";
        EXPECT_NEAR (rightOverLeftDb (wav, 1.7, 2.4), rightOverLeftDb (there, 1.7, 2.4), 1.0)
                << "where a render that starts there hears it";

        if (! realtime)
            continue;

        // The host's own view of the spherical set (and of x, y, z), which
        // the plug-in's message thread wrote while the blocks went on.
        JsonValue report;
        std::string error;
        ASSERT_TRUE (JsonValue::parse (out, report, error)) << error;
        struct Expected
        {
            const char* id;
            double min, max, value;
        };
        const Expected expected[] = {
            { "azimuth", -180, 180, azimuth }, { "elevation", -90, 90, 0 }, { "distance", 0.1, 40, 2 },
            { "x", -150, 150, 2.5 * scale },   { "y", -150, 150, 0 },       { "z", -150, 150, 1.0 * scale },
        };
        for (const auto& e : expected)
        {
            double host = NAN, plugin = NAN;
            for (const auto& p : report["parametersAfter"].items())
                if (p["id"].isString() && p["id"].asString() == e.id)
                {
                    host = e.min + (e.max - e.min) * p["value"]["normalised"].asNumber (NAN);
                    plugin = p["value"]["plain"].asNumber (NAN);
                }
            EXPECT_NEAR (plugin, e.value, 0.01) << e.id << " as the plug-in holds it";
            EXPECT_NEAR (host, e.value, 0.01) << e.id << " as the host holds it";
        }
    }
}

// Paced in real time with short blocks: z beyond the front wall (it stops at
// -9 m, the spherical set following: azimuth 180), then z 2 m ahead (azimuth
// 0, which the plug-in writes back in its own time), then a block later the
// host's azimuth 180. The host's azimuth is the last word, whatever the
// plug-in wrote before it: the source ends 2 m behind, held so and heard
// so, in every run.
TEST (BundleAutomation, AHostsAzimuthRightAfterAMoveOnZIsTheLastWord)
{
    // 1.5 seconds in blocks of 128.
    auto render = [] (const TempDir& dir, const std::string& name, std::vector<std::string> args, std::string* out)
    {
        args.push_back ("--json");
        return renderNoiseOf ("1.5", "128", dir, name, args, out);
    };

    TempDir dir;
    const auto behind = render (dir, "behind.wav", { "--offline", "azimuth=180" }, nullptr);
    const auto ahead = render (dir, "ahead.wav", { "--offline" }, nullptr);
    ASSERT_EQ (behind.channels, 2);
    ASSERT_EQ (ahead.channels, 2);
    const double aheadFromBehind = energy (behind, &ahead, 1.1, 1.5);
    ASSERT_GT (aheadFromBehind, 0.1 * energy (behind, nullptr, 1.1, 1.5));

    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        std::string report;
        const auto moved = render (dir, "moved.wav",
                                   { "--realtime", "--at", "0.95", "z=-150", "--at-sample", "44032", "z=2",
                                     "--at-sample", "44160", "azimuth=180" },
                                   &report);
        ASSERT_EQ (moved.channels, 2);

        struct Expected
        {
            const char* id;
            double min, max, value;
        };
        const Expected expected[] = {
            { "azimuth", -180, 180, 180 }, { "elevation", -90, 90, 0 }, { "distance", 0.1, 40, 2 },
            { "x", -150, 150, 0 },         { "y", -150, 150, 0 },       { "z", -150, 150, -2 },
        };
        for (const auto& e : expected)
        {
            const auto [plugin, host] = heldAfter (report, e.id, e.min, e.max);
            EXPECT_NEAR (plugin, e.value, 0.01) << e.id << " as the plug-in holds it";
            EXPECT_NEAR (host, e.value, 0.01) << e.id << " as the host holds it";
        }

        // Heard behind: what a render with the source behind from the start
        // hears, not what one with it ahead hears.
        EXPECT_LT (energy (moved, &behind, 1.1, 1.5), 0.01 * aheadFromBehind);
    }
}

namespace
{
    /** A lane that ramps one parameter in steps of one value per block of
        512, from sample 14336 (the 29th block) on, and another that holds one
        parameter of the other coordinate set still, which the host sends
        again with every one of those blocks as a DAW sends every playing
        lane's value with every block. */
    struct HeldBesideMoving
    {
        const char* moving;
        double from, to;
        const char* held;
        double value;
        std::vector<std::string> start; // further values before the first block
    };

    void PrintTo (const HeldBesideMoving& c, std::ostream* os)
    {
        *os << c.moving << " " << c.from << " to " << c.to << ", " << c.held << " held at " << c.value;
    }

    constexpr int rampBlocks = 48, rampStart = 14336, rampBlock = 512;

    /** The value a render's report gives a parameter as the plug-in holds it. */
    double plainAfter (const JsonValue& report, const std::string& id)
    {
        for (const auto& p : report["parametersAfter"].items())
            if (p["id"].isString() && p["id"].asString() == id)
                return p["value"]["plain"].asNumber (NAN);
        ADD_FAILURE() << id << " is not in the report";
        return NAN;
    }

    std::vector<std::string> rampOf (const HeldBesideMoving& c, bool repeatHeld)
    {
        std::vector<std::string> args = c.start;
        args.push_back (std::string (c.held) + "=" + std::to_string (c.value));
        for (int k = 0; k < rampBlocks; ++k)
        {
            const auto sample = std::to_string (rampStart + rampBlock * k);
            const double v = c.from + (c.to - c.from) * k / (rampBlocks - 1);
            append (args, { "--at-sample", sample, std::string (c.moving) + "=" + std::to_string (v) });
            if (repeatHeld)
                append (args, { "--at-sample", sample, std::string (c.held) + "=" + std::to_string (c.value) });
        }
        return args;
    }

    class HeldLaneBesideAMovingOne : public ::testing::TestWithParam<HeldBesideMoving>
    {
    };
}

// A lane that holds still changes nothing when the host sends its value again
// with every block: the source follows the moving lane of the other
// coordinate set as it does without it, to the bit (an export). Every pair
// across the two sets, each way round.
TEST_P (HeldLaneBesideAMovingOne, FollowsTheMovingLaneAsWithoutIt)
{
    const auto& c = GetParam();
    TempDir dir;
    auto render = [&] (const std::string& name, std::vector<std::string> args)
    {
        args.insert (args.begin(), "--offline");
        return renderNoiseOf ("1.6", "512", dir, name, args, nullptr);
    };
    const auto still = render ("still.wav", rampOf ({ c.moving, c.from, c.from, c.held, c.value, c.start }, false));
    const auto alone = render ("alone.wav", rampOf (c, false));
    const auto beside = render ("beside.wav", rampOf (c, true));
    ASSERT_EQ (alone.channels, 2);
    ASSERT_EQ (beside.channels, 2);

    const long moved = firstDifference (alone, still);
    ASSERT_NE (moved, -1) << "the moving lane moves the source";
    EXPECT_GE (moved, (long) rampStart);
    EXPECT_EQ (firstDifference (alone, beside), -1);
}

INSTANTIATE_TEST_SUITE_P (EveryPairAcrossTheSets, HeldLaneBesideAMovingOne,
                          ::testing::Values (
                                  // The spherical set moves, a member of x, y, z holds still.
                                  HeldBesideMoving { "azimuth", 30, 150, "x", -2, { "z=1" } },
                                  HeldBesideMoving { "azimuth", 30, 150, "y", 1, { "z=2" } },
                                  HeldBesideMoving { "azimuth", 30, 150, "z", 1, { "x=-2" } },
                                  HeldBesideMoving { "elevation", -30, 60, "x", 2, { "z=1" } },
                                  HeldBesideMoving { "elevation", -30, 60, "y", 0.5, { "z=2" } },
                                  HeldBesideMoving { "elevation", -30, 60, "z", 2, { "x=1" } },
                                  HeldBesideMoving { "distance", 1.5, 4, "x", 2, { "z=1" } },
                                  HeldBesideMoving { "distance", 1.5, 4, "y", 1, { "z=2" } },
                                  HeldBesideMoving { "distance", 1.5, 4, "z", -2, { "x=1" } },
                                  // x, y, z move, a member of the spherical set holds still.
                                  HeldBesideMoving { "x", -3, 3, "azimuth", 30, {} },
                                  HeldBesideMoving { "x", -3, 3, "elevation", 20, {} },
                                  HeldBesideMoving { "x", -3, 3, "distance", 3, {} },
                                  HeldBesideMoving { "y", -1, 2, "azimuth", 60, {} },
                                  HeldBesideMoving { "y", -1, 2, "elevation", -10, {} },
                                  HeldBesideMoving { "y", -1, 2, "distance", 2.5, {} },
                                  HeldBesideMoving { "z", -3, 3, "azimuth", -45, { "x=1.5" } },
                                  HeldBesideMoving { "z", -3, 3, "elevation", 15, { "x=1.5" } },
                                  HeldBesideMoving { "z", -3, 3, "distance", 3, { "x=1.5" } }),
                          [] (const ::testing::TestParamInfo<HeldBesideMoving>& info)
                          { return std::string (info.param.moving) + "Moving" + info.param.held + "Held"; });

// The same paced in real time: the plug-in's message thread writes the
// values the moving lane derives meanwhile, and the host hands its writes
// back with its next process call, among the held lane's repeats. The source
// still follows the azimuth as an export without the held lane does, to the
// bit.
TEST (BundleAutomation, AHeldXLaneBesideAMovingAzimuthPacedInRealTimeFollowsTheAzimuth)
{
    const HeldBesideMoving c { "azimuth", 30, 150, "x", -2, { "z=1" } };
    TempDir dir;
    auto exported = rampOf (c, false);
    exported.insert (exported.begin(), "--offline");
    const auto alone = renderNoiseOf ("1.6", "512", dir, "alone.wav", exported, nullptr);
    auto paced = rampOf (c, true);
    paced.insert (paced.begin(), "--realtime");
    const auto beside = renderNoiseOf ("1.6", "512", dir, "beside.wav", paced, nullptr);
    ASSERT_EQ (beside.channels, 2);
    EXPECT_EQ (firstDifference (alone, beside), -1);

    // It sweeps from the right (azimuth 30) through to behind on the right
    // (150) without ever crossing to the left.
    for (int k = 0; k < rampBlocks; k += 4)
    {
        const double t = (rampStart + rampBlock * k + 256) / (double) sampleRate;
        EXPECT_GT (rightOverLeftDb (beside, t, t + rampBlock / (double) sampleRate), 2.0) << "block " << k;
    }
}

// Default room; the host sets azimuth 0, elevation 60 and distance 10, which
// the ceiling holds at 4 m: elevation 38.66 and distance 6.4031 follow, which
// the plug-in writes in its own time (and the host may hand back). Later the
// host repeats its distance 10, then, a block after, sends 6.4031 itself,
// then azimuth 30. Whether or not the plug-in's writes came in between, the
// host's values end at one point: azimuth 30 on the elevation and distance
// the host asked for, held at the ceiling: 5 (sin 30, cos 30) = (2.5, 4.33)
// across and ahead, 4 up; elevation atan (4 / 5) = 38.66, distance 6.403.
TEST (BundleAutomation, OneHostInputEndsAtOnePointWhateverThePluginWroteMeanwhile)
{
    struct Mode
    {
        const char* what;
        std::vector<std::string> args;
    };
    const Mode modes[] = { { "an export, blocks of 128", { "--offline", "--block", "128" } },
                           { "paced in real time, blocks of 128", { "--realtime", "--block", "128" } },
                           { "paced in real time, blocks of 256", { "--realtime", "--block", "256" } } };
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.what);
        const int block = std::stoi (mode.args.back());
        std::vector<std::string> args { "render",
                                        bundlePath(),
                                        "--signal",
                                        "silence",
                                        "--length",
                                        "1.3",
                                        "--normalised",
                                        "azimuth=0.5",
                                        "elevation=0.833333313",
                                        "distance=0.248120308",
                                        "--at-sample",
                                        "39680",
                                        "distance=0.248120308",
                                        "--at-sample",
                                        std::to_string (39680 + block),
                                        "distance=0.157973036",
                                        "--at",
                                        "1.1",
                                        "azimuth=0.583333313" };
        args.insert (args.end(), mode.args.begin(), mode.args.end());
        const auto report = runHostJson (args);
        for (const auto& [id, value] : std::vector<std::pair<const char*, double>> {
                     { "x", 2.5 }, { "y", 4.0 }, { "z", 4.3301 }, { "elevation", 38.66 }, { "distance", 6.403 } })
            EXPECT_NEAR (plainAfter (report, id), value, 0.01) << id;
    }
}

// Values of both coordinate sets (or a boost switch and a band) sent together
// before a block end the same, whether the host sends them before the first
// block or while the blocks play: the host's given set is heard and each set
// keeps what it was given.
TEST (BundleAutomation, ValuesOfBothSetsSentTogetherEndTheSameBeforeTheFirstBlockAndWhilePlaying)
{
    struct Case
    {
        std::vector<std::string> values;
        std::vector<std::pair<const char*, double>> after;
    };
    const Case cases[] = {
        { { "y=1.5", "elevation=90" }, { { "x", 0 }, { "y", 1.5 }, { "z", 2 }, { "elevation", 90 } } },
        { { "bassBoost=1", "eq_band_3=5" },
          { { "bassBoost", 1 }, { "eq_band_1", 0 }, { "eq_band_2", 0 }, { "eq_band_3", 5 }, { "eq_band_4", 0 } } },
    };
    for (const auto& c : cases)
        for (const bool beforeTheFirstBlock : { true, false })
            for (const char* pace : { "--realtime", "--offline" })
            {
                SCOPED_TRACE (c.values.front() + (beforeTheFirstBlock ? " before the first block, " : " at 1024, ")
                              + pace);
                std::vector<std::string> args { "render", bundlePath(), "--signal", "silence", "--length",
                                                "0.3",    "--block",    "512",      pace };
                for (const auto& v : c.values)
                {
                    if (! beforeTheFirstBlock)
                        append (args, { "--at-sample", "1024" });
                    args.push_back (v);
                }
                const auto report = runHostJson (args);
                for (const auto& [id, value] : c.after)
                    EXPECT_NEAR (plainAfter (report, id), value, 1.0e-4) << id;
            }
}

// An export hears a room the host changes while it renders, as its preset or
// as its twelve values (the same room, to the bit), and whether or not the
// host saves the plug-in's state meanwhile; the source kept to the new
// room's wall too.
TEST (BundleAutomation, AnExportHearsARoomChangeWhateverTheHostSaves)
{
    TempDir dir;
    auto render = [&] (const std::string& name, std::vector<std::string> args)
    {
        args.insert (args.begin(), "--offline");
        return renderNoiseOf ("3", "512", dir, name, args, nullptr);
    };
    const std::vector<std::pair<const char*, const char*>> bathroom {
        { "width", "4" },    { "length", "6.4" },  { "height", "2.5" },      { "left", "0.8" },
        { "right", "0.8" },  { "front", "0.8" },   { "back", "0.8" },        { "ceiling", "0.75" },
        { "floor", "0.35" }, { "roomGain", "-3" }, { "highShelfGain", "0" }, { "cutOff_freq", "20000" },
    };
    std::vector<std::string> twelve;
    for (const auto& [id, value] : bathroom)
        append (twelve, at (1.0, std::string (id) + "=" + value));
    append (twelve, at (2.0, "x=40"));

    const auto byPreset = render ("preset.wav", { "--at", "1.0", "roomPreset=2", "--at", "2.0", "x=40" });
    const auto byValues = render ("values.wav", twelve);
    const auto saved
            = render ("saved.wav",
                      { "--at", "1.0", "roomPreset=2", "--save-at", "1.5", "--save-at", "2.2", "--at", "2.0", "x=40" });
    const auto factory = render ("factory.wav", { "--at", "2.0", "x=2" });
    ASSERT_EQ (byPreset.channels, 2);

    EXPECT_EQ (firstDifference (byPreset, byValues), -1);
    EXPECT_EQ (firstDifference (byPreset, saved), -1);
    const long differs = firstDifference (byPreset, factory);
    EXPECT_GE (differs, (long) sampleRate) << "the same room until the change";
    EXPECT_LE (differs, (long) (1.1 * sampleRate)) << "the new room from the change on";
}
