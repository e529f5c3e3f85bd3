// The private X screen of the tests: it never takes :0, it keeps the
// server's own output for a start that fails and tries once more, it tells a
// screen that went away, and a test program without its screen fails as a
// harness failure before any of its tests runs. Stand-in servers (shell
// scripts) fail as a real one can; the real Xvfb starts the rest.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestScreen.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
    using qev::test::PrivateScreen;

    constexpr const char* realServer = "/usr/bin/Xvfb";

    /** A folder of stand-in servers, each noting the display it was given
        (its first argument) in a file of runs. */
    struct StandIns
    {
        StandIns()
        {
            char pattern[] = "/tmp/sonarith-screen-test-XXXXXX";
            if (mkdtemp (pattern) != nullptr)
                folder = pattern;
        }

        ~StandIns()
        {
            std::error_code ignored;
            std::filesystem::remove_all (folder, ignored);
        }

        /** A server program made of `body` after the note of the run. */
        std::string make (const std::string& name, const std::string& body) const
        {
            const auto path = folder + "/" + name;
            std::ofstream (path) << "#!/bin/sh\necho \"$1\" >> '" << runsFile() << "'\n" << body << "\n";
            chmod (path.c_str(), 0755);
            return path;
        }

        std::string runsFile() const { return folder + "/runs"; }

        /** The displays the stand-ins were given, one a run. */
        std::vector<std::string> runs() const
        {
            std::vector<std::string> displays;
            std::ifstream file (runsFile());
            for (std::string line; std::getline (file, line);)
                displays.push_back (line);
            return displays;
        }

        std::string folder;
    };

    /** ":N" with N a number above 0, or why not. */
    ::testing::AssertionResult aDisplayAboveZero (const std::string& display)
    {
        if (display.size() < 2 || display[0] != ':' || display.find_first_not_of ("0123456789", 1) != std::string::npos)
            return ::testing::AssertionFailure() << "'" << display << "' is no display number";
        if (std::stoi (display.substr (1)) == 0)
            return ::testing::AssertionFailure() << display << " is the display hosts without one fall back to";
        return ::testing::AssertionSuccess();
    }

    /** The screen can be reached and is the size the windows need. */
    ::testing::AssertionResult reachableAndLargeEnough (const std::string& display)
    {
        Display* reached = XOpenDisplay (display.c_str());
        if (reached == nullptr)
            return ::testing::AssertionFailure() << display << " cannot be reached";
        const int screen = DefaultScreen (reached);
        const int width = DisplayWidth (reached, screen), height = DisplayHeight (reached, screen);
        XCloseDisplay (reached);
        if (width < qev::test::screenWidthNeeded || height < qev::test::screenHeightNeeded)
            return ::testing::AssertionFailure() << display << " is " << width << " x " << height;
        return ::testing::AssertionSuccess();
    }

    struct StartCase
    {
        const char* what;
        std::function<std::string (const StandIns&)> body; // the stand-in after the note of its run
        bool starts;                                       // whether the screen is had in the end
        size_t runs;                                       // how many times a server was started
        size_t numbers;                                    // how many display numbers they were given
        std::vector<const char*> said;                     // what the problem shows
    };

    TEST (TestScreen, AFailedStartIsTriedOnceMoreAndGivenUpWithTheServersOwnOutput)
    {
        const std::string real = std::string ("exec ") + realServer + " \"$@\"";
        const StartCase cases[] = {
            { "a server that ends at once",
              [] (const StandIns&) { return "echo 'stand-in: no screens found'; exit 1"; },
              false,
              2,
              1,
              { "stand-in: no screens found", "attempt 1", "attempt 2", "ended before it was ready" } },
            { "a server that says it is ready but cannot be reached",
              [] (const StandIns&) { return "echo \"stand-in: announcing $1\"; eval \"echo ${1#:} >&$3\"; exit 0"; },
              false,
              2,
              1,
              { "stand-in: announcing", "cannot be reached", "attempt 2" } },
            { "a server that fails once, then starts",
              [&] (const StandIns& s)
              {
                  const auto once = "'" + s.folder + "/once'";
                  return "if [ ! -e " + once + " ]; then touch " + once
                          + "; echo 'stand-in: first start fails'; exit 1; fi\n" + real;
              },
              true,
              2,
              1,
              {} },
            { "three display numbers taken before a free one",
              [&] (const StandIns& s)
              {
                  return "if [ $(wc -l < '" + s.runsFile()
                          + "') -le 3 ]; then echo \"Server is already active for display ${1#:}\"; exit 1; fi\n"
                          + real;
              },
              true,
              4,
              4,
              {} },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const StandIns standIns;
            PrivateScreen screen (standIns.make ("server", c.body (standIns)));
            const auto problem = screen.start();
            const auto runs = standIns.runs();

            EXPECT_EQ (runs.size(), c.runs);
            EXPECT_EQ (std::set<std::string> (runs.begin(), runs.end()).size(), c.numbers)
                    << "a taken number is passed over; a failed start is tried again on the same";
            for (const auto& display : runs)
                EXPECT_TRUE (aDisplayAboveZero (display));
            if (c.starts)
            {
                EXPECT_EQ (problem, "");
                EXPECT_TRUE (aDisplayAboveZero (screen.name()));
                EXPECT_TRUE (reachableAndLargeEnough (screen.name()));
                EXPECT_EQ (screen.problemNow(), "");
            }
            else
            {
                EXPECT_EQ (screen.name(), "");
                EXPECT_NE (screen.problemNow(), "");
            }
            for (const char* text : c.said)
                EXPECT_NE (problem.find (text), std::string::npos) << "'" << text << "' in:\n" << problem;
        }
    }

    /** How many times `what` is in `text`. */
    size_t timesIn (const std::string& text, const std::string& what)
    {
        size_t times = 0;
        for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + what.size()))
            ++times;
        return times;
    }

    TEST (TestScreen, EachAttemptsProblemShowsThatAttemptsOwnOutput)
    {
        // The stand-in says which run it is; the log is emptied before each
        // server starts, so that no attempt's output (nor a taken number's)
        // is shown as another's or taken for its own.
        const std::string runNumber = "run=$(wc -l < \"$(dirname \"$0\")/runs\")\n";
        struct
        {
            const char* what;
            std::string body;
            size_t runs;
            std::vector<size_t> failedRuns; // the run that ended each attempt
        } const cases[] = {
            { "two attempts that fail",
              runNumber
                      + "if [ $run -eq 1 ]; then echo 'first attempt output'; else echo 'second attempt output'; fi\n"
                        "exit 1",
              2,
              { 0, 1 } },
            { "a number taken, then two attempts that fail",
              runNumber
                      + "case $run in\n"
                        "  1) echo \"Server is already active for display ${1#:}\" ;;\n"
                        "  2) echo 'first attempt output' ;;\n"
                        "  *) echo 'second attempt output' ;;\n"
                        "esac\n"
                        "exit 1",
              3,
              { 1, 2 } },
        };
        const char* const outputs[] = { "first attempt output", "second attempt output" };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const StandIns standIns;
            const auto server = standIns.make ("server", c.body);
            PrivateScreen screen (server);
            const auto problem = screen.start();
            const auto runs = standIns.runs();
            ASSERT_EQ (runs.size(), c.runs) << problem;

            std::string expected = "the test screen could not be started (tried twice):\n";
            for (size_t attempt = 0; attempt < 2; ++attempt)
                expected += "attempt " + std::to_string (attempt + 1) + ": " + server + " "
                        + runs[c.failedRuns[attempt]] + " ended before it was ready (exit status 1); its output:\n"
                        + outputs[attempt] + "\n";
            EXPECT_EQ (problem, expected);
            for (const char* output : outputs)
                EXPECT_EQ (timesIn (problem, output), 1u) << "'" << output << "' in:\n" << problem;
            EXPECT_EQ (timesIn (problem, "already active"), 0u) << problem;
        }
    }

    TEST (TestScreen, AScreenStartedAtTheSecondAttemptShowsOnlyItsOwnServersOutput)
    {
        const StandIns standIns;
        const auto server = standIns.make ("server",
                                           "if [ $(wc -l < '" + standIns.runsFile()
                                                   + "') -eq 1 ]; then echo 'first attempt output'; exit 1; fi\n"
                                                     "echo 'second attempt output'\n"
                                                     "exec "
                                                   + realServer + " \"$@\"");
        PrivateScreen screen (server);
        ASSERT_EQ (screen.start(), "");
        ASSERT_EQ (standIns.runs().size(), 2u);

        // The server ends: the problem shows what it wrote, not the first
        // attempt's output.
        ASSERT_GT (screen.serverProcess(), 0);
        kill (screen.serverProcess(), SIGTERM);
        waitid (P_PID, (id_t) screen.serverProcess(), nullptr, WEXITED | WNOWAIT);
        const auto problem = screen.problemNow();
        EXPECT_EQ (timesIn (problem, "second attempt output"), 1u) << problem;
        EXPECT_EQ (timesIn (problem, "first attempt output"), 0u) << problem;
    }

    TEST (TestScreen, TheNumbersTriedStartWellAboveZeroWhateverTheProcessId)
    {
        // The first number tried is spread by the process id over 800
        // numbers from :200, clear of :0 (where hosts without a display
        // look) and of the few from :99 up that xvfb-run -a takes. A start
        // from a process whose id begins that spread (a multiple of 800, or
        // just above), against a stand-in that finds the first three numbers
        // taken and then fails: the four numbers it tries are :200 or above.
        const StandIns standIns;
        const auto server = standIns.make ("server",
                                           "if [ $(wc -l < '" + standIns.runsFile()
                                                   + "') -le 3 ]; then echo \"Server is already active for "
                                                     "display ${1#:}\"; fi\nexit 1");
        constexpr int spread = 800, window = 8;
        bool started = false;
        int exitStatus = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! started && std::chrono::steady_clock::now() < deadline)
        {
            // Process ids are handed out in turn, threads' ids among them: a
            // thread started and joined spends one cheaply (a fork is slow),
            // until the next id falls at the start of the spread.
            pid_t spent = 0;
            std::thread ([&spent] { spent = gettid(); }).join();
            if ((spent + 1) % spread >= window)
                continue;
            const pid_t child = fork();
            ASSERT_GE (child, 0);
            if (child == 0)
            {
                if (getpid() % spread >= window)
                    _exit (100);
                PrivateScreen screen (server);
                _exit (screen.start().empty() ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ (waitpid (child, &status, 0), child);
            started = child % spread < window;
            exitStatus = status;
        }
        ASSERT_TRUE (started) << "no process id within " << window << " above a multiple of " << spread;
        EXPECT_TRUE (WIFEXITED (exitStatus) && WEXITSTATUS (exitStatus) == 0) << "the start was not given up";

        const auto runs = standIns.runs();
        EXPECT_EQ (runs.size(), 5u);
        EXPECT_EQ (std::set<std::string> (runs.begin(), runs.end()).size(), 4u);
        for (const auto& display : runs)
        {
            ASSERT_TRUE (aDisplayAboveZero (display));
            EXPECT_GE (std::stoi (display.substr (1)), 200) << display;
        }
    }

    TEST (TestScreen, ScreensStartedTogetherTakeTheirOwnNumbersAboveZeroAndOneThatEndsIsTold)
    {
        PrivateScreen first (realServer), second (realServer);
        ASSERT_EQ (first.start(), "");
        ASSERT_EQ (second.start(), "");
        EXPECT_TRUE (aDisplayAboveZero (first.name()));
        EXPECT_TRUE (aDisplayAboveZero (second.name()));
        EXPECT_NE (first.name(), second.name());
        EXPECT_TRUE (reachableAndLargeEnough (first.name()));
        EXPECT_TRUE (reachableAndLargeEnough (second.name()));

        // The first server ends; the second screen is untouched.
        ASSERT_GT (first.serverProcess(), 0);
        kill (first.serverProcess(), SIGTERM);
        waitid (P_PID, (id_t) first.serverProcess(), nullptr, WEXITED | WNOWAIT);
        const auto problem = first.problemNow();
        EXPECT_NE (problem.find ("ended"), std::string::npos) << problem;
        EXPECT_NE (problem.find (first.name()), std::string::npos) << problem;
        EXPECT_EQ (second.problemNow(), "");
    }

    TEST (TestScreen, AGuiTestProgramWithoutItsScreenFailsAsAHarnessFailureAndRunsNoTest)
    {
        const StandIns standIns;
        const auto refusing = standIns.make ("server", "echo 'stand-in: cannot open the framebuffer'; exit 1");
        const auto harness = "test harness, not the code under test";
        struct
        {
            const char* what;
            qev::test::EnvironmentChanges environment;
            std::vector<const char*> said;
        } const cases[] = {
            { "a screen of its own that cannot be started",
              { { "DISPLAY", ":4093" }, { "SONARITH_TEST_OWN_SCREEN", "1" }, { "SONARITH_TEST_XVFB", refusing } },
              { harness, "stand-in: cannot open the framebuffer", "tried twice" } },
            { "no display at all",
              { { "DISPLAY", std::nullopt }, { "SONARITH_TEST_OWN_SCREEN", std::nullopt } },
              { harness, "no X display" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto run = qev::test::runChild (
                    { SONARITH_GUI_TEST_PROGRAM, "--gtest_filter=GuiSupport.ProbesReadKnownFills" }, c.environment,
                    600);
            const auto all = run.out + run.err;
            EXPECT_EQ (run.startError, "");
            EXPECT_EQ (run.signal, 0) << all;
            EXPECT_NE (run.exitCode, 0) << all;
            // Neither run nor skipped: CTest counts a skipped test as no failure.
            EXPECT_EQ (all.find ("[ RUN      ]"), std::string::npos) << "a test ran:\n" << all;
            EXPECT_EQ (all.find ("[  SKIPPED ]"), std::string::npos) << all;
            for (const char* text : c.said)
                EXPECT_NE (all.find (text), std::string::npos) << "'" << text << "' in:\n" << all;
        }
    }
}
