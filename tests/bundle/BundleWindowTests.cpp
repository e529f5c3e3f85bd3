// The built bundle's window opened as a Linux host opens it: the headless
// host makes the view on its own thread (not the plug-in's message thread),
// after JUCE's hasEditor() probe or without it, in either size, and runs its
// own loop, which the view joins. Opening changes no saved value; opening
// and closing with boosts on, while a thread writes random values, and in
// the validator's kinds of order never crashes or asserts.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace bundletest;

namespace
{

    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    std::string joined (const std::vector<std::string>& args)
    {
        std::string text;
        for (const auto& a : args)
            text += " " + a;
        return text;
    }

    // Runs the editor command; fails the test unless the host exits 0 with no
    // assertion logged and prints one JSON report.
    JsonValue runWindow (std::vector<std::string> args)
    {
        args.insert (args.begin(), { "editor", bundlePath() });
        args.push_back ("--json");
        const auto run = runHost (args);
        EXPECT_EQ (run.exitCode, 0) << "host" << joined (args) << "\n" << run.err;
        EXPECT_EQ (juceAssertions (run.err), "") << "host" << joined (args);

        JsonValue report;
        std::string error;
        EXPECT_TRUE (JsonValue::parse (run.out, report, error)) << error << "\n" << run.out.substr (0, 2000);
        return report;
    }

    // The saved values the window changed, one "id: before -> after" a line.
    std::string changedByOpening (const JsonValue& report)
    {
        const auto& before = report["stateBefore"];
        const auto& after = report["stateAfter"];
        if (before.size() == 0 || before.size() != after.size())
            return "saved states of " + std::to_string (before.size()) + " and " + std::to_string (after.size())
                    + " values";

        std::string changed;
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i]["id"].asString() != after[i]["id"].asString()
                || before[i]["value"].asString() != after[i]["value"].asString())
                changed += before[i]["id"].asString() + ": " + before[i]["value"].asString() + " -> "
                        + after[i]["value"].asString() + "\n";
        return changed;
    }

    // Opens the window once with the saved values `args` and waits for its
    // controls' first values: the saved state is unchanged, and the window
    // opened `width` wide.
    void expectOpeningChangesNothing (std::vector<std::string> args, bool probe, int width)
    {
        args.insert (args.end(), { "--report-state", "--settle-ms", "300" });
        if (! probe)
            args.push_back ("--no-probe");

        const auto report = runWindow (args);
        EXPECT_EQ (changedByOpening (report), "");
        ASSERT_EQ (report["steps"].size(), 1u);
        EXPECT_EQ (report["steps"][0]["width"].asInt(), width);
    }

    const std::vector<std::string> highResolution { "regularSize=1", "HiResSize=0" };

    TEST (BundleWindow, OpeningChangesNoSavedValueInEitherSizeWithOrWithoutTheProbe)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        // The source in both coordinate sets on the spherical tab, a path's
        // size, the gains and both boosts.
        const std::vector<std::string> saved {
            "spherical=1",
            "cartesian=0",
            "x=2",
            "y=1",
            "z=3",
            "azimuth=33.69",
            "elevation=15.5",
            "distance=3.74",
            "motionScaler=70",
            "master_gain=-6",
            "input_balance=0.25",
            "HRTFGain=3",
            "roomGain=-2",
            "trebleBoost=1",
            "bassBoost=1",
        };
        for (const bool highRes : { false, true })
            for (const bool probe : { true, false })
            {
                SCOPED_TRACE (std::string (highRes ? "high resolution" : "regular size")
                              + (probe ? ", after the probe" : ", without the probe"));
                auto args = saved;
                if (highRes)
                    args.insert (args.end(), highResolution.begin(), highResolution.end());
                expectOpeningChangesNothing (args, probe, highRes ? 1727 : 1150);
            }
    }

    TEST (BundleWindow, TwoChoicesOfOneGroupARestoreLeftOnStayOnWhenTheWindowOpens)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        // A session's state with two choices on in each of the window's six
        // groups (the tabs of both slots, the views, the size switch, the
        // HRTF quality, free and sync): a restore stands as saved, and so
        // does the window's opening over it.
        const auto state = restoredState ("two on in every group",
                                          { { "spherical", 1 },
                                            { "cartesian", 1 },
                                            { "motion", 0 },
                                            { "hrtfButton", 1 },
                                            { "sizeButton", 1 },
                                            { "roomButton", 0 },
                                            { "filterButton", 0 },
                                            { "side", 1 },
                                            { "top", 1 },
                                            { "threeD", 0 },
                                            { "frontButton", 0 },
                                            { "regularSize", 1 },
                                            { "HiResSize", 1 },
                                            { "highQuality", 1 },
                                            { "standardQuality", 1 },
                                            { "motionSync", 1 },
                                            { "motionFree", 1 } });
        TempDir dir;
        const auto file = dir.write ("two-on.bin", state.blob);
        for (const bool probe : { true, false })
        {
            SCOPED_TRACE (probe ? "after the probe" : "without the probe");
            // The high-resolution size, the later of the two on.
            expectOpeningChangesNothing ({ "--load", file }, probe, 1727);
        }
    }

    // The host turns one choice of a group on: the processor turns the others
    // off, window open or closed, and the size switch follows the host's
    // values both ways.
    TEST (BundleWindow, AChoiceTheHostTurnsOnTurnsTheOthersOfItsGroupOff)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        const auto report
                = runWindow ({ "--settle-ms", "300", "--switch", "regularSize=1", "--switch", "HiResSize=1", "--switch",
                               "highQuality=1", "--switch", "motion=1", "--switch", "motionSync=1" });
        const auto& steps = report["steps"];
        ASSERT_EQ (steps.size(), 6u);
        struct Expected
        {
            int width;
            std::vector<std::pair<const char*, double>> values; // as the plug-in holds them and the host
        };
        const Expected expected[] = {
            { 1727, { { "regularSize", 1 }, { "HiResSize", 0 } } },
            { 1150, { { "regularSize", 0 }, { "HiResSize", 1 } } },
            { 1150, { { "highQuality", 1 }, { "standardQuality", 0 } } },
            // The motion tab chooses the top view and standard quality too.
            { 1150,
              { { "motion", 1 },
                { "cartesian", 0 },
                { "spherical", 0 },
                { "top", 1 },
                { "threeD", 0 },
                { "standardQuality", 1 },
                { "highQuality", 0 } } },
            { 1150, { { "motionSync", 1 }, { "motionFree", 0 } } },
        };
        for (size_t i = 0; i < std::size (expected); ++i)
        {
            const auto& step = steps[i + 1];
            SCOPED_TRACE (step["name"].asString());
            EXPECT_EQ (step["width"].asInt(), expected[i].width);
            for (const auto& [id, value] : expected[i].values)
                for (const auto& p : step["parameters"].items())
                    if (p["id"].isString() && p["id"].asString() == id)
                    {
                        EXPECT_EQ (p["value"]["plain"].asNumber (NAN), value) << id << " as the plug-in holds it";
                        EXPECT_EQ (p["value"]["normalised"].asNumber (NAN), value) << id << " as the host holds it";
                    }
        }
    }

    // {treble, bass, both} x {regular, high resolution} x {probe, none} x
    // {quiet, random writes}.
    struct BoostCase
    {
        int boosts; // 1 treble, 2 bass, 3 both
        bool highRes, probe, randomWrites;
    };

    std::vector<BoostCase> boostCases()
    {
        std::vector<BoostCase> cases;
        for (int boosts = 1; boosts <= 3; ++boosts)
            for (const bool highRes : { false, true })
                for (const bool probe : { true, false })
                    for (const bool writes : { false, true })
                        cases.push_back ({ boosts, highRes, probe, writes });
        return cases;
    }

    std::string nameOf (const BoostCase& c)
    {
        const char* boosts[] = { "", "Treble", "Bass", "Both" };
        return std::string (boosts[c.boosts]) + (c.highRes ? "HighResolution" : "Regular")
                + (c.probe ? "Probed" : "Unprobed") + (c.randomWrites ? "RandomWrites" : "Quiet");
    }

    std::string boostCaseName (const testing::TestParamInfo<BoostCase>& info) { return nameOf (info.param); }

    // How GoogleTest (and so CTest) shows a case.
    void PrintTo (const BoostCase& c, std::ostream* out) { *out << nameOf (c); }

    class BundleWindowBoosts : public testing::TestWithParam<BoostCase>
    {
    };

    TEST_P (BundleWindowBoosts, OpenAndCloseCleanly)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        const auto& c = GetParam();
        std::vector<std::string> args { c.boosts & 1 ? "trebleBoost=1" : "trebleBoost=0",
                                        c.boosts & 2 ? "bassBoost=1" : "bassBoost=0", "--settle-ms", "200" };
        if (c.highRes)
            args.insert (args.end(), highResolution.begin(), highResolution.end());
        if (! c.probe)
            args.push_back ("--no-probe");
        if (c.randomWrites)
            args.push_back ("--random-writes");

        const auto report = runWindow (args);
        EXPECT_TRUE (report["closed"].asBool());
    }

    INSTANTIATE_TEST_SUITE_P (AllCases, BundleWindowBoosts, testing::ValuesIn (boostCases()), boostCaseName);

    // What the validator's editor tests do, in an order drawn from a seed:
    // random values from a thread every 10 ms with the window open, state
    // restores on the message thread, the window opened and closed with and
    // without the probe, in both sizes, with boosts on and off.
    class BundleWindowCycles : public testing::TestWithParam<int>
    {
    };

    TEST_P (BundleWindowCycles, InASeededOrderRunCleanly)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        const auto report = runWindow ({ "--random-writes", "--restore", "--cycles", "12", "--seed",
                                         std::to_string (GetParam()), "--settle-ms", "200" });
        EXPECT_EQ (report["cycles"].asInt(), 12);
        EXPECT_TRUE (report["closed"].asBool());
    }

    INSTANTIATE_TEST_SUITE_P (Seeds, BundleWindowCycles, testing::Values (1, 2, 3));

    // A busy host made the view and attached it half a second later, running
    // no messages meanwhile, while values reached the plug-in through its
    // audio (a thread writes the size switches among them). The plug-in
    // resized its view in that time from a thread that was not the host's,
    // racing with the host's own work on the same components: a loaded
    // machine saw the host die. It now tells the host its size once
    // attached; the host fails the run on any move of the view from another
    // thread.
    TEST (BundleWindow, AViewNotYetAttachedNeverResizesItsFrameOffTheHostsThread)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        for (const bool probeFirst : { true, false })
        {
            SCOPED_TRACE (probeFirst ? "after the hasEditor() probe" : "without the probe");
            std::vector<std::string> args { "--random-writes", "--attach-delay-ms", "500", "--settle-ms", "200" };
            if (! probeFirst)
                args.push_back ("--no-probe");
            const auto report = runWindow (args);
            EXPECT_TRUE (report["closed"].asBool());
        }
    }

} // namespace

namespace
{

    // The window opens after the host's own change of the spherical set and
    // of a switch, with audio playing; the state is restored while it is
    // open. The window shows what the restore set and writes nothing back:
    // no conversion, clamp, curve or preset. The saves after the window has
    // settled, and after it has closed, hold the state's values.
    void expectKeptWithTheWindowOpen (const RestoredState& state)
    {
        SCOPED_TRACE (state.what);
        TempDir dir;
        const auto report = runWindow ({ "azimuth=-30", "trebleBoost=1", "--no-probe", "--settle-ms", "300",
                                         "--restore-file", dir.write ("state.bin", state.blob), "--report-state" });
        expectSavedAs (report["stateAfterRestore"], state, "window open");
        expectSavedAs (report["stateAfterClosing"], state, "window closed");
    }

    const std::string everyMaximum = "every parameter at its maximum";

} // namespace

TEST (BundleWindow, AStateRestoredWhileTheWindowIsOpenReadsBackAsSaved)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    for (const auto& state : restoredStates())
        if (state.what != everyMaximum)
            expectKeptWithTheWindowOpen (state);
}

// Every tab, view and size switch on at once: the window's choice groups
// leave them all on, the motion tab leaves the scale, and no room preset is
// written over the room values.
TEST (BundleWindow, EveryParameterAtItsMaximumRestoredWhileTheWindowIsOpenReadsBackAsSaved)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    for (const auto& state : restoredStates())
        if (state.what == everyMaximum)
            expectKeptWithTheWindowOpen (state);
}

namespace
{

    // A saved state's values by ID, as the plug-in wrote them.
    std::map<std::string, std::string> savedById (const JsonValue& params)
    {
        std::map<std::string, std::string> values;
        for (const auto& p : params.items())
            values[p["id"].asString()] = p["value"].asString();
        return values;
    }

    // "id: got (want)" for every value that differs, one a line.
    std::string differences (const JsonValue& got, const std::map<std::string, std::string>& want)
    {
        const auto values = savedById (got);
        if (values.size() != want.size())
            return std::to_string (values.size()) + " values saved, " + std::to_string (want.size()) + " wanted\n";
        std::string text;
        for (const auto& [id, value] : want)
        {
            const auto found = values.find (id);
            if (found == values.end() || found->second != value)
                text += id + ": " + (found == values.end() ? "(none)" : found->second) + " (want " + value + ")\n";
        }
        return text;
    }

    // A state, and the host's change of one value it also holds.
    struct ChangeThenRestore
    {
        const char* what;
        std::map<std::string, double> state;
        std::pair<std::string, double> change;
    };

    const ChangeThenRestore changesThenRestores[] = {
        { "the room preset", { { "roomPreset", 5 }, { "width", 25 } }, { "roomPreset", 5 } },
        // Coordinate sets that disagree: azimuth 90 alone would put the
        // source at x 2, y 0, z 0.
        { "azimuth", { { "x", 3 }, { "y", -2 }, { "z", 4 }, { "azimuth", 90 } }, { "azimuth", 90 } },
        // Bands that are not the treble curve.
        { "a boost", { { "trebleBoost", 1 }, { "eq_band_10", -7 }, { "eq_band_1", 3 } }, { "trebleBoost", 1 } },
        { "the width", { { "width", 25 }, { "roomPreset", 5 }, { "x", 11 } }, { "width", 25 } },
    };

    // The host sets a parameter to the value a state also holds and
    // restores the state at once, on its message thread with the window
    // open (no message runs between the two). The values after the restore
    // are the state's own, as a fresh instance reads them, with the window
    // open and after it closed. `extra`: more of the host's options;
    // `editsHandedBack`: the plug-in has written about the change before the
    // restore, and those edits are handed back after it.
    void expectNothingDerivedAfterTheRestore (const std::vector<std::string>& extra, bool editsHandedBack = false)
    {
        for (const auto& c : changesThenRestores)
        {
            SCOPED_TRACE (c.what);
            TempDir dir;
            const auto file = dir.write ("state.bin", restoredState (c.what, c.state).blob);
            const auto change = c.change.first + "=" + std::to_string (c.change.second);

            // The host's change gives the very value the state holds.
            const auto changed = savedById (runHostJson ({ "state", bundlePath(), change })["saved"]["params"]);
            ASSERT_EQ (changed.count (c.change.first), 1u);
            ASSERT_EQ (std::stod (changed.at (c.change.first)), c.change.second);

            const auto want = savedById (runHostJson ({ "state", bundlePath(), "--load", file })["nextSave"]["params"]);
            std::vector<std::string> args { "--no-probe", "--settle-ms",    "300", "--set-before-restore",
                                            change,       "--restore-file", file,  "--report-state" };
            args.insert (args.end(), extra.begin(), extra.end());
            const auto report = runWindow (args);
            EXPECT_EQ (differences (report["stateAfterRestore"], want), "") << "window open";
            EXPECT_EQ (differences (report["stateAfterClosing"], want), "") << "window closed";
            if (editsHandedBack)
            {
                EXPECT_GT (report["handedBack"].size(), 0u);
            }
        }
    }

} // namespace

// The window's reaction to the host's change, and the plug-in's own writes
// about it, still to come when the restore ran, derive nothing after it.
TEST (BundleWindow, AHostsChangeJustBeforeARestoreDerivesNothingAfterIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    expectNothingDerivedAfterTheRestore ({});
}

// The same with the edits the plug-in reported before the restore handed to
// its processor after it, every time (the host holds its audio meanwhile),
// as a host under load hands them over too late: they are the plug-in's
// own, no input, and leave the restored values alone. JUCE's hosting then
// hands back the restored values of every parameter changed before the
// restore, the host's own change among them: no input either.
TEST (BundleWindow, AHostsChangeJustBeforeARestoreDerivesNothingAfterItWithTheEditsHandedBackLate)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    expectNothingDerivedAfterTheRestore ({ "--hand-back" });
}

// The host's change, and what the plug-in derives from it and writes (the
// window settles before the restore), made before a restore and handed back
// after it: the plug-in's own writes, each already handed back once to its
// edit controller (JUCE's hosting sets the controller to every value the
// plug-in reports), are no input either, and leave the restored values
// alone.
TEST (BundleWindow, ThePlugInsWritesAboutAHostsChangeHandedBackAfterARestoreDeriveNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    expectNothingDerivedAfterTheRestore ({ "--settle-ms", "100", "--settle-before-restore", "--hand-back" }, true);
}

namespace
{

    // A parameter's value in a step's report: as the plug-in holds it and as
    // the host holds it (in units, over the range min..max), and how often
    // the plug-in wrote it during the step.
    struct InStep
    {
        double plugin = NAN, host = NAN;
        int edits = 0;
    };

    InStep inStep (const JsonValue& step, const std::string& id, double min, double max)
    {
        InStep seen;
        for (const auto& p : step["parameters"].items())
            if (p["id"].isString() && p["id"].asString() == id)
            {
                seen.plugin = p["value"]["plain"].asNumber (NAN);
                seen.host = min + (max - min) * p["value"]["normalised"].asNumber (NAN);
            }
        for (const auto& e : step["pluginEdits"].items())
            if (e["id"].isString() && e["id"].asString() == id)
                seen.edits = e["count"].asInt();
        return seen;
    }

} // namespace

// A state with the source 4 m ahead given on x, y, z (the spherical set
// left at its defaults: the two disagree), restored with the window open on
// the spherical tab; then the host makes the room 6 m long. The source
// stops at the front wall, 3 m ahead, the spherical set follows it, and the
// plug-in writes each value once or so: a host listening to its parameters
// hears no storm of writes (the window's dials and the writer must not
// chase each other), and the values hold still.
TEST (BundleWindow, ARoomChangeThatMovesARestoredSourceIsWrittenOnceNotInAStorm)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    TempDir dir;
    const auto state = restoredState ("4 m ahead on the spherical tab",
                                      { { "spherical", 1 }, { "cartesian", 0 }, { "x", 0 }, { "y", 0 }, { "z", 4 } });
    const auto report = runWindow ({ "--no-probe", "--settle-ms", "250", "--restore-file",
                                     dir.write ("state.bin", state.blob), "--switch", "length=6" });
    ASSERT_EQ (report["steps"].size(), 2u);
    const auto& step = report["steps"][1];
    ASSERT_EQ (step["name"].asString(), "length=6");

    struct Expected
    {
        const char* id;
        double min, max, value;
    };
    const Expected expected[] = {
        { "length", 2, 30, 6 },      { "z", -150, 150, 3 },       { "distance", 0.1, 40, 3 },  { "x", -150, 150, 0 },
        { "azimuth", -180, 180, 0 }, { "elevation", -90, 90, 0 }, { "roomPreset", 1, 24, 18 },
    };
    constexpr int fewWrites = 3;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        const auto seen = inStep (step, e.id, e.min, e.max);
        EXPECT_NEAR (seen.plugin, e.value, 1.0e-3) << "as the plug-in holds it";
        EXPECT_NEAR (seen.host, e.value, 1.0e-3) << "as the host holds it";
        EXPECT_LE (seen.edits, fewWrites) << "written by the plug-in";
    }
}
