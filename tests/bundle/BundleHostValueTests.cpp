// What a host sends and what it is told, through the built bundle: values a
// careless or hostile host sends (not a number, infinities, values outside
// 0..1) through the edit controller and through process calls, with and
// without the window; the tabs and views a host switches, which stand as it
// set them; and the host's view of the values a motion path moves.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

using namespace bundletest;

namespace
{

    // A host that hangs is killed then. The host itself gives up on a
    // plug-in whose messages never come to rest (30 s for a case) and
    // returns, so this only ends a host stuck in one call: generous, since
    // a busy machine makes the sweep of every value take many times longer.
    constexpr int hostTimeLimitSeconds = 1200;

    // 58 parameters and the framework's bypass, each value two ways.
    constexpr size_t sweptParameters = 59, paths = 2;

    // The sweep's own values (nan, inf, -inf, -0.5, 1.5), and those with
    // values far beyond 0..1 besides.
    struct Values
    {
        const char* option; // nullptr: the sweep's own
        size_t count;
    };
    const Values valueSets[] = { { nullptr, 5 }, { "nan,inf,-inf,-0.5,1.5,1e30,-1e30", 7 } };

    std::string describe (const JsonValue& c)
    {
        auto number
                = [] (const JsonValue& v) { return v.isNull() ? std::string ("null") : std::to_string (v.asNumber()); };
        return c["name"].asString() + " via " + c["path"].asString() + " sent " + c["sent"].asString() + ": held "
                + number (c["after"]) + ", expected " + number (c["expected"]) + ", controller "
                + number (c["controller"]) + ", text \"" + c["text"].asString ("(none)") + "\" (expected \""
                + c["textExpected"].asString ("(none)") + "\"), output "
                + (c["outputFinite"].asBool() ? "finite" : "NOT finite") + ", messages "
                + (c["restMs"].isNull() ? "NOT at rest" : "at rest");
    }

    // The first of the JUCE assertions the plug-in logged, and how many.
    std::string assertions (const std::string& log)
    {
        const std::string mark = "JUCE Assertion failure";
        int count = 0;
        for (auto at = log.find (mark); at != std::string::npos; at = log.find (mark, at + 1))
            ++count;
        const auto first = log.find (mark);
        return count == 0 ? std::string()
                          : std::to_string (count)
                        + " assertions, the first: " + log.substr (first, log.find ('\n', first) - first);
    }

    // Every parameter, each value through setParamNormalized and as a process
    // call's parameter change: a value that is not a number leaves the
    // parameter (and the controller's cached value) as it was, one outside
    // 0..1 takes what the end of the range gives (the end, or where a rule
    // of the plug-in's moves it: a position stays in the room), and the
    // audio that follows is finite. No value the host sent is lost: the
    // controller holds what the plug-in holds. The controller gives the text
    // of each value as sent, without an assertion: that of the value kept,
    // or of the end of the range.
    void expectEveryValueKeptOrClamped (bool window, const Values& values)
    {
        SCOPED_TRACE (values.option != nullptr ? values.option : "the sweep's own values");
        std::vector<std::string> args { "extremes", bundlePath(), "--json" };
        if (window)
            args.push_back ("--window");
        if (values.option != nullptr)
            args.insert (args.end(), { "--values", values.option });

        const auto run = runHost (args, hostTimeLimitSeconds);
        ASSERT_FALSE (run.timedOut) << "the host never returned: it is stuck in a call to the plug-in";
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (assertions (run.err), "");

        JsonValue report;
        std::string error;
        ASSERT_TRUE (JsonValue::parse (run.out, report, error)) << error << "\n" << run.out.substr (0, 2000);
        EXPECT_FALSE (report["stopped"].asBool (true));
        EXPECT_EQ (report["failures"].asInt (-1), 0);

        const auto& cases = report["cases"].items();
        EXPECT_EQ (cases.size(), sweptParameters * values.count * paths);

        std::set<std::string> names;
        std::string failed;
        int failedCount = 0;
        for (const auto& c : cases)
        {
            names.insert (c["name"].asString());
            const bool textRight = c["path"].asString() != "controller"
                    || (! c["text"].asString().empty() && c["text"].asString() == c["textExpected"].asString());
            if (c["ok"].asBool() && ! c["after"].isNull() && textRight)
                continue;
            if (++failedCount <= 20)
                failed += describe (c) + "\n";
        }
        EXPECT_EQ (failedCount, 0) << "the first of them:\n" << failed;
        EXPECT_EQ (names.count ("Bypass"), 1u);

        // The window closed and its messages came to rest (within the host's
        // limit); how soon is a matter of the machine's load.
        if (window)
        {
            ASSERT_FALSE (report["closeMs"].isNull()) << "the window did not close";
            ::testing::Test::RecordProperty ("closeMs", (int) report["closeMs"].asNumber());
        }
    }

    TEST (BundleHostValues, EveryParameterKeepsOrClampsWhatAHostSendsWithoutTheWindow)
    {
        for (const auto& values : valueSets)
            expectEveryValueKeptOrClamped (false, values);
    }

    TEST (BundleHostValues, EveryParameterKeepsOrClampsWhatAHostSendsWithTheWindowOpen)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        for (const auto& values : valueSets)
            expectEveryValueKeptOrClamped (true, values);
    }

    // A parameter of a report's list: the host's normalised value and the
    // plug-in's saved value.
    struct Seen
    {
        double host = NAN, plugin = NAN;
    };

    Seen seen (const JsonValue& parameters, const std::string& id)
    {
        for (const auto& p : parameters.items())
            if (p["id"].isString() && p["id"].asString() == id)
                return { p["value"]["normalised"].asNumber (NAN), p["value"]["plain"].asNumber (NAN) };
        return {};
    }

    // A host's switch of a tab or a view turns the others of its group off,
    // with the window open: the plug-in holds it so and tells the host. A
    // choice the host turns off changes nothing else.
    TEST (BundleHostValues, AHostsTabAndViewSwitchesTurnTheOthersOffWithTheWindowOpen)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        // The size tab and the 3-D view are on at first.
        const auto report = runHostJson ({ "editor", bundlePath(), "--settle-ms", "300", "--switch", "hrtfButton=1",
                                           "--switch", "hrtfButton=0", "--switch", "top=1", "--switch", "threeD=0" });
        const auto& steps = report["steps"];
        ASSERT_EQ (steps.size(), 5u);

        struct Expected
        {
            const char* step;
            std::vector<std::pair<const char*, double>> values; // the plug-in's, the host's the same
        };
        const Expected expected[] = {
            { "hrtfButton=1",
              { { "hrtfButton", 1 }, { "sizeButton", 0 }, { "roomButton", 0 }, { "filterButton", 0 } } },
            { "hrtfButton=0",
              { { "hrtfButton", 0 }, { "sizeButton", 0 }, { "roomButton", 0 }, { "filterButton", 0 } } },
            { "top=1", { { "top", 1 }, { "threeD", 0 }, { "side", 0 }, { "frontButton", 0 } } },
            { "threeD=0", { { "threeD", 0 }, { "top", 1 }, { "side", 0 }, { "frontButton", 0 } } },
        };

        for (size_t i = 0; i < 4; ++i)
        {
            const auto& step = steps[i + 1];
            SCOPED_TRACE (expected[i].step);
            ASSERT_EQ (step["name"].asString(), expected[i].step);

            for (const auto& [id, value] : expected[i].values)
            {
                const auto s = seen (step["parameters"], id);
                EXPECT_EQ (s.plugin, value) << id << " as the plug-in holds it";
                EXPECT_EQ (s.host, value) << id << " as the host holds it";
            }
        }

        EXPECT_GT (report["audio"]["blocks"].asInt(), 0);
        EXPECT_EQ (report["audio"]["nonFiniteBlocks"].asInt (-1), 0);
    }

    // A motion path writes x and z on the audio thread, which a VST3 host
    // hears of only through its process calls; the host's own view of the
    // values (what it reads back, records, and compares after a restore)
    // must still follow the path. A tempo-locked path on a stopped transport
    // holds one position; a free-running one moves slowly (30 s a cycle).
    TEST (BundleHostValues, TheHostSeesWhereAPathMovedTheSource)
    {
        struct Case
        {
            const char* name;
            std::vector<std::string> args;
        };
        const Case cases[] = {
            { "tempo-locked, stopped", { "--stopped", "motionSync=1", "motionFree=0" } },
            { "free-running", { "motionSpeed=30", "motionPreset=1" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            std::vector<std::string> args { "render",      bundlePath(), "--signal",   "silence",
                                            "--rate",      "48000",      "--length",   "0.5",
                                            "--block",     "480",        "--realtime", "motionRun=1",
                                            "cartesian=0", "x=-5",       "z=-5",       "--json" };
            args.insert (args.end(), c.args.begin(), c.args.end());
            const auto report = runHostJson (args);

            for (const char* id : { "x", "z" })
            {
                // Both range over -150..150 m.
                const auto s = seen (report["parametersAfter"], id);
                EXPECT_GT (std::abs (s.plugin + 5.0), 1.0) << id << ": the path did not move it";
                EXPECT_NEAR (-150.0 + 300.0 * s.host, s.plugin, 0.5) << id << " as the host holds it";
            }
        }
    }

    // The same with the window open: the host hears of the path's position
    // at every step (it may record it, or compare a restore with it).
    TEST (BundleHostValues, TheHostSeesWhereAPathMovedTheSourceWithTheWindowOpen)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        const auto report = runHostJson ({ "editor", bundlePath(), "--settle-ms", "400", "motionRun=1", "cartesian=0",
                                           "motionSpeed=2", "x=-5", "z=-5", "--switch", "master_gain=-1", "--switch",
                                           "master_gain=-2", "--switch", "master_gain=-3" });
        const auto& steps = report["steps"];
        ASSERT_EQ (steps.size(), 4u);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto& step = steps[i];
            SCOPED_TRACE (step["name"].asString());
            for (const char* id : { "x", "z" })
            {
                int edits = 0;
                for (const auto& edit : step["pluginEdits"].items())
                    if (edit["id"].isString() && edit["id"].asString() == id)
                        edits = edit["count"].asInt();
                EXPECT_GT (edits, 0) << id << ": the host heard nothing of the path";
                // Both range over -150..150 m; a path of 2 s a cycle moves
                // a few centimetres between two of the plug-in's reports.
                const auto s = seen (step["parameters"], id);
                EXPECT_NEAR (-150.0 + 300.0 * s.host, s.plugin, 0.5) << id << " as the host holds it";
            }
        }
    }

    /** What a state round trip's report says the plug-in saved for a
        parameter, in its own units. */
    double savedPlain (const JsonValue& report, const std::string& id)
    {
        for (const auto& p : report["parameters"].items())
            if (p["id"].isString() && p["id"].asString() == id)
                return p["saved"]["plain"].asNumber (NAN);
        ADD_FAILURE() << id << " is not in the report";
        return NAN;
    }

    // The beats dial of the open window snaps only the user's own turn of it:
    // a host's value stands as sent, window open or closed, and the plug-in
    // writes nothing back.
    TEST (BundleHostValues, AHostsBeatValueStandsAsSentWindowOpenOrClosed)
    {
        const auto closed = runHostJson ({ "state", bundlePath(), "motionBeatSpeed=4.75" });
        EXPECT_EQ (savedPlain (closed, "motionBeatSpeed"), 4.75) << "window closed";

        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";
        const auto report = runHostJson ({ "editor", bundlePath(), "--settle-ms", "300", "motionSync=1", "motion=1",
                                           "--switch", "motionBeatSpeed=4.75", "--switch", "motionBeatSpeed=1.25" });
        const auto& steps = report["steps"];
        ASSERT_EQ (steps.size(), 3u);
        const double sent[] = { 4.75, 1.25 };
        for (size_t i = 1; i < steps.size(); ++i)
        {
            const auto& step = steps[i];
            SCOPED_TRACE (step["name"].asString());
            const auto s = seen (step["parameters"], "motionBeatSpeed");
            EXPECT_EQ (s.plugin, sent[i - 1]) << "as the plug-in holds it";
            for (const auto& edit : step["pluginEdits"].items())
                EXPECT_NE (edit["id"].asString(), "motionBeatSpeed")
                        << "written back by the plug-in " << edit["count"].asInt() << " times";
        }
    }

    // Each choice group holds one choice with no window too: the host's choice
    // turned on turns the others of its group off, as the plug-in saves them.
    TEST (BundleHostValues, AChoiceTheHostTurnsOnTurnsTheOthersOffWithNoWindow)
    {
        struct Case
        {
            std::vector<std::string> set;
            std::vector<std::pair<const char*, double>> saved;
        };
        const Case cases[] = {
            { { "motion=1" },
              { { "motion", 1 }, { "cartesian", 0 }, { "spherical", 0 }, { "top", 1 }, { "threeD", 0 } } },
            { { "highQuality=1" }, { { "highQuality", 1 }, { "standardQuality", 0 } } },
            { { "regularSize=1" }, { { "regularSize", 1 }, { "HiResSize", 0 } } },
            { { "filterButton=1" }, { { "filterButton", 1 }, { "sizeButton", 0 } } },
            { { "side=1" }, { { "side", 1 }, { "threeD", 0 } } },
            { { "motionSync=1" }, { { "motionSync", 1 }, { "motionFree", 0 } } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.set.front());
            std::vector<std::string> args { "state", bundlePath() };
            args.insert (args.end(), c.set.begin(), c.set.end());
            const auto report = runHostJson (args);
            for (const auto& [id, value] : c.saved)
                EXPECT_EQ (savedPlain (report, id), value) << id;
        }
    }

} // namespace
