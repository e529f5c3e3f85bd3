// The editor command's command line and its seeded cycles, without a plug-in
// or a display.
#include "core/EditorCycles.h"
#include "core/EditorOptions.h"

#include <gtest/gtest.h>

using namespace sonarith::host;

namespace
{

    // Every kind of argument is given in one call. The first non-option word is the bundle, and a
    // bare name=value is an assignment. A name=value after --switch goes to the switches instead.
    // Options that take a value read the next word. The two --switch items stay in the order
    // written, and --probe splits "10,20" into x and y.
    TEST (EditorOptions, ReadsTheBundleAssignmentsSwitchesProbesAndFlags)
    {
        EditorOptions o;
        std::string error;
        // The << error streams the parser's message into the failure report, so a refused line
        // shows why it was refused.
        ASSERT_TRUE (parseEditorCommandLine ({ "b.vst3", "width=20", "--switch", "regularSize=1", "--probe", "10,20",
                                               "--switch", "HiResSize=1", "--screenshots", "out", "--settle-ms", "50",
                                               "--json" },
                                             o, error))
                << error;
        EXPECT_EQ (o.bundlePath, "b.vst3");
        // Only width=20 counts as an assignment. regularSize=1 and HiResSize=1 follow --switch, so
        // they must not also appear here.
        ASSERT_EQ (o.assignments.size(), 1u);
        EXPECT_EQ (o.assignments[0].parameter, "width");
        EXPECT_EQ (o.assignments[0].value, 20.0);
        ASSERT_EQ (o.switches.size(), 2u);
        EXPECT_EQ (o.switches[0].parameter, "regularSize");
        EXPECT_EQ (o.switches[1].parameter, "HiResSize");
        ASSERT_EQ (o.probes.size(), 1u);
        EXPECT_EQ (o.probes[0].x, 10);
        EXPECT_EQ (o.probes[0].y, 20);
        EXPECT_EQ (o.screenshotFolder, "out");
        EXPECT_EQ (o.settleMs, 50);
        EXPECT_TRUE (o.json);
    }

    // Each row pairs a command line with every field it should produce. The first row holds only
    // the bundle, so it fixes the defaults the other rows differ from.
    TEST (EditorOptions, ReadsWhatAHostDoesAroundTheWindow)
    {
        struct Case
        {
            std::vector<std::string> args;
            // The expected field values, in the order each row lists them after args.
            bool probeFirst, randomWrites, restoreWhileOpen, reportState;
            int attachDelayMs, cycles;
            std::uint32_t seed;
            std::string restoreFile, loadFile;
        };
        // Row two gives 4294967295, the largest std::uint32_t, as the seed, so the full 32-bit
        // range must be accepted. Rows three and four set the two files apart. --restore-file
        // turns on restoreWhileOpen by itself, while --load does not. The x=1 after the load's
        // file is still read as an assignment and not as a second file.
        const Case cases[] = {
            { { "b.vst3" }, true, false, false, false, 0, 0, 1u, "", "" }, // the defaults
            { { "b.vst3", "--no-probe", "--random-writes", "--restore", "--report-state", "--attach-delay-ms", "500",
                "--cycles", "12", "--seed", "4294967295" },
              false,
              true,
              true,
              true,
              500,
              12,
              4294967295u,
              "",
              "" },
            // A given state restored while open.
            { { "b.vst3", "--restore-file", "state.bin" }, true, false, true, false, 0, 0, 1u, "state.bin", "" },
            // A session's state applied before the window opens: no restore while open.
            { { "b.vst3", "--load", "session.bin", "x=1" }, true, false, false, false, 0, 0, 1u, "", "session.bin" },
        };
        for (const auto& c : cases)
        {
            EditorOptions o;
            std::string error;
            ASSERT_TRUE (parseEditorCommandLine (c.args, o, error)) << error;
            EXPECT_EQ (o.probeFirst, c.probeFirst);
            EXPECT_EQ (o.randomWrites, c.randomWrites);
            EXPECT_EQ (o.restoreWhileOpen, c.restoreWhileOpen);
            EXPECT_EQ (o.reportState, c.reportState);
            EXPECT_EQ (o.attachDelayMs, c.attachDelayMs);
            EXPECT_EQ (o.cycles, c.cycles);
            EXPECT_EQ (o.seed, c.seed);
            EXPECT_EQ (o.restoreFile, c.restoreFile);
            EXPECT_EQ (o.loadFile, c.loadFile);
        }

        // Both file options refuse a missing value. The message is the option's own spelling
        // followed by " needs a value".
        for (const char* option : { "--restore-file", "--load" })
        {
            EditorOptions o;
            std::string error;
            EXPECT_FALSE (parseEditorCommandLine ({ "b.vst3", option }, o, error));
            EXPECT_EQ (error, std::string (option) + " needs a value");
        }
    }

    // Each --set-before-restore adds one change to setBeforeRestore, and its value is read as a
    // number. The changes keep command-line order wherever they stand relative to the restore
    // option.
    TEST (EditorOptions, ReadsTheHostsChangesJustBeforeTheRestoreInOrder)
    {
        struct Case
        {
            std::vector<std::string> args;
            std::vector<std::pair<std::string, double>> changes;
            // Whether every change in the row should carry the normalised mark. Row three shows
            // that --normalised reaches these changes too.
            bool normalised;
        };
        const Case cases[] = {
            { { "b.vst3", "--restore-file", "s.bin" }, {}, false },
            { { "b.vst3", "--set-before-restore", "azimuth=90", "--restore-file", "s.bin", "--set-before-restore",
                "x=-2.5" },
              { { "azimuth", 90.0 }, { "x", -2.5 } },
              false },
            // With the state saved before opening, in the host's 0..1 form,
            // the window's own assignments and switches apart.
            { { "b.vst3", "width=0.5", "--normalised", "--set-before-restore", "roomPreset=0.25", "--restore",
                "--switch", "top=1" },
              { { "roomPreset", 0.25 } },
              true },
        };
        for (const auto& c : cases)
        {
            EditorOptions o;
            std::string error;
            ASSERT_TRUE (parseEditorCommandLine (c.args, o, error)) << error;
            // The size check comes first and is fatal, so the loop below never indexes past either
            // vector.
            ASSERT_EQ (o.setBeforeRestore.size(), c.changes.size());
            for (size_t i = 0; i < c.changes.size(); ++i)
            {
                EXPECT_EQ (o.setBeforeRestore[i].parameter, c.changes[i].first);
                EXPECT_EQ (o.setBeforeRestore[i].value, c.changes[i].second);
                EXPECT_EQ (o.setBeforeRestore[i].normalised, c.normalised);
            }
            // Every row contains --restore or --restore-file, so restoreWhileOpen is on in all of
            // them.
            EXPECT_TRUE (o.restoreWhileOpen);
            // The bound is at most one, because only the third row has width=0.5 and --switch
            // top=1. The changes made before the restore must not be counted again as assignments
            // or switches.
            EXPECT_LE (o.assignments.size(), 1u);
            EXPECT_LE (o.switches.size(), 1u);
        }

        // No restore to come before, no value, a value that is no number.
        const std::pair<std::vector<std::string>, std::string> wrong[] = {
            { { "b.vst3", "--set-before-restore", "azimuth=90" },
              "--set-before-restore needs --restore or --restore-file" },
            { { "b.vst3", "--restore", "--set-before-restore" }, "--set-before-restore needs a value" },
            { { "b.vst3", "--restore", "--set-before-restore", "azimuth" }, "" },
            { { "b.vst3", "--restore", "--set-before-restore", "azimuth=left" }, "" },
        };
        // Only the first two errors are checked word for word. An empty expected message means any
        // non-empty error will do, as for a change with no '=' or a value that is not a number.
        for (const auto& [args, message] : wrong)
        {
            EditorOptions o;
            std::string error;
            // args.back() labels the failing row, since each row ends with a different word.
            EXPECT_FALSE (parseEditorCommandLine (args, o, error)) << args.back();
            EXPECT_FALSE (error.empty()) << args.back();
            if (! message.empty())
            {
                EXPECT_EQ (error, message);
            }
        }
    }

    // drawEditorCycles (count, seed) is checked three ways. The same seed repeats the cycles
    // exactly, a different seed changes most of them, and over 40 cycles no choice is stuck one
    // way.
    TEST (EditorCycles, TheSameSeedGivesTheSameCyclesAndEachChoiceVaries)
    {
        const auto a = drawEditorCycles (40, 7);
        const auto b = drawEditorCycles (40, 7);
        const auto c = drawEditorCycles (40, 8);
        ASSERT_EQ (a.size(), 40u);
        // A count of zero gives an empty list rather than a failure.
        EXPECT_TRUE (drawEditorCycles (0, 7).empty());

        // Compares every drawn field of two cycles, so a difference in any single flag or in
        // openMs marks the pair as different.
        auto same = [] (const EditorCycle& x, const EditorCycle& y)
        {
            return x.highResolution == y.highResolution && x.trebleBoost == y.trebleBoost && x.bassBoost == y.bassBoost
                    && x.restoreFirst == y.restoreFirst && x.probe == y.probe && x.randomWrites == y.randomWrites
                    && x.restoreWhileOpen == y.restoreWhileOpen && x.openMs == y.openMs;
        };
        int differentFromOtherSeed = 0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_TRUE (same (a[i], b[i])) << i;
            differentFromOtherSeed += same (a[i], c[i]) ? 0 : 1;
        }
        // Seeds 7 and 8 must differ in more than 30 of the 40 cycles, which rules out two seeds
        // that share most of their sequence.
        EXPECT_GT (differentFromOtherSeed, 30);

        // Over 40 cycles every choice is taken both ways, and the window
        // stays open from not at all to 400 ms.
        struct Choice
        {
            const char* name;
            // A pointer to a bool member of EditorCycle. With it, one loop can count any of the
            // seven flags through cycle.*choice.flag.
            bool EditorCycle::*flag;
        };
        const Choice choices[] = {
            { "size", &EditorCycle::highResolution },
            { "treble", &EditorCycle::trebleBoost },
            { "bass", &EditorCycle::bassBoost },
            { "restore first", &EditorCycle::restoreFirst },
            { "probe", &EditorCycle::probe },
            { "writes", &EditorCycle::randomWrites },
            { "restore while open", &EditorCycle::restoreWhileOpen },
        };
        for (const auto& choice : choices)
        {
            int on = 0;
            for (const auto& cycle : a)
                on += cycle.*choice.flag ? 1 : 0;
            EXPECT_GT (on, 0) << choice.name;
            EXPECT_LT (on, 40) << choice.name;
        }
        for (const auto& cycle : a)
        {
            EXPECT_GE (cycle.openMs, 0);
            EXPECT_LE (cycle.openMs, 400);
        }
    }

    // --hand-back and --settle-before-restore are accepted with --restore or with --restore-file.
    // They may stand in any order with --set-before-restore, and both are refused when no restore
    // is asked for.
    TEST (EditorOptions, HandsBackThePlugInsEditsAndSettlesOnlyAroundARestore)
    {
        for (const auto& args : { std::vector<std::string> { "b.vst3", "--restore", "--hand-back" },
                                  std::vector<std::string> { "b.vst3", "--hand-back", "--set-before-restore",
                                                             "roomPreset=5", "--restore-file", "s.bin" } })
        {
            EditorOptions o;
            std::string error;
            ASSERT_TRUE (parseEditorCommandLine (args, o, error)) << error;
            EXPECT_TRUE (o.handBack);
            EXPECT_TRUE (o.restoreWhileOpen);
        }

        EditorOptions plain;
        std::string error;
        ASSERT_TRUE (parseEditorCommandLine ({ "b.vst3", "--restore" }, plain, error)) << error;
        EXPECT_FALSE (plain.handBack);

        // The plain restore line doubles as the default case for settling, which stays off unless
        // asked for.
        EXPECT_FALSE (plain.settleBeforeRestore);

        EditorOptions settling;
        ASSERT_TRUE (parseEditorCommandLine ({ "b.vst3", "--restore", "--settle-before-restore" }, settling, error))
                << error;
        EXPECT_TRUE (settling.settleBeforeRestore);

        // error is reused here, and each failing parse overwrites it. The message names the option
        // followed by " needs --restore or --restore-file".
        for (const auto* option : { "--hand-back", "--settle-before-restore" })
        {
            EditorOptions o;
            EXPECT_FALSE (parseEditorCommandLine ({ "b.vst3", option }, o, error));
            EXPECT_EQ (error, std::string (option) + " needs --restore or --restore-file");
        }
    }

    // Every row must be refused with a non-empty message. The rows show the limits: --cycles from
    // 0 to 1000, --attach-delay-ms from 0 to 10000, and a probe needing two non-negative
    // coordinates.
    TEST (EditorOptions, RefusesWhatItCannotRead)
    {
        const std::vector<std::vector<std::string>> wrong {
            {},                                      // no bundle
            { "b.vst3", "--probe", "10" },           // one coordinate
            { "b.vst3", "--probe", "-1,4" },         // outside the editor
            { "b.vst3", "--probe" },                 // no value
            { "b.vst3", "--switch", "regularSize" }, // no value for the parameter
            { "b.vst3", "--settle-ms", "lots" },
            { "b.vst3", "--normalised", "x=2" }, // a normalised value above 1
            { "b.vst3", "--frobnicate" },
            { "b.vst3", "--cycles" },       // no value
            { "b.vst3", "--cycles", "-1" }, // negative
            { "b.vst3", "--cycles", "1001" },
            { "b.vst3", "--attach-delay-ms" },          // no value
            { "b.vst3", "--attach-delay-ms", "-5" },    // negative
            { "b.vst3", "--attach-delay-ms", "10001" }, // beyond ten seconds
            { "b.vst3", "--seed", "4294967296" },       // beyond 32 bits
            { "b.vst3", "--seed", "one" },
        };
        for (const auto& args : wrong)
        {
            EditorOptions o;
            std::string error;
            std::string line;
            // The words are joined with spaces only to label the failing row in the report.
            for (const auto& a : args)
                line += a + " ";
            EXPECT_FALSE (parseEditorCommandLine (args, o, error)) << line;
            EXPECT_FALSE (error.empty()) << line;
        }
    }

} // namespace
