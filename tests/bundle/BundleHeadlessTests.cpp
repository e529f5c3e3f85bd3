// A host without an X display: loading the plug-in, processing audio and
// asking for its window reach for no X server (JUCE's X layer would fall
// back to ":0.0", whatever server holds it), and a window asked for then
// ends cleanly; with a display named, the plug-in connects to that one.
// Every connect() of the host's threads is seen through strace.
// And a window test whose screen cannot be had fails as the harness's fault.
#include "BundleTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace
{
    using namespace bundletest;

    // A display no server is expected on: its connection attempts show
    // where the plug-in looks, and reach nothing.
    constexpr const char* namedDisplay = ":4093";
    constexpr int namedDisplayNumber = 4093;

    /** The X display a connect() line of strace goes to (a socket of
        /tmp/.X11-unix, or a TCP port from 6000), if it is one. */
    std::optional<int> xDisplayOf (const std::string& connection)
    {
        const std::string socketFolder = "/tmp/.X11-unix/X", port = "_port=htons(";
        if (const auto at = connection.find (socketFolder); at != std::string::npos)
            return std::atoi (connection.c_str() + at + socketFolder.size());
        if (const auto at = connection.find (port); at != std::string::npos)
        {
            const int number = std::atoi (connection.c_str() + at + port.size());
            if (number >= 6000 && number < 6000 + 10000)
                return number - 6000;
        }
        return std::nullopt;
    }

    /** The X connections of a traced run: the displays they went to. */
    std::vector<int> xDisplaysOf (const TracedHostRun& traced)
    {
        std::vector<int> displays;
        for (const auto& connection : traced.connections)
            if (const auto display = xDisplayOf (connection))
                displays.push_back (*display);
        return displays;
    }

    std::string linesOf (const std::vector<std::string>& lines)
    {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }

    struct DisplayCase
    {
        const char* what;
        std::optional<std::string> display;
    };

    const DisplayCase withoutADisplay[] = { { "DISPLAY unset", std::nullopt }, { "DISPLAY empty", "" } };

    TEST (BundleWithoutADisplay, InfoAndRenderOpenNoXConnectionAndWithADisplayNamedOnlyThatOne)
    {
        TempDir dir;
        const std::vector<std::vector<std::string>> commands {
            { "info", bundlePath(), "--json" },
            { "render", bundlePath(), "--signal", "noise", "--samples", "22050", "--output", dir.file ("out.wav"),
              "--json" },
        };
        std::vector<DisplayCase> displays (std::begin (withoutADisplay), std::end (withoutADisplay));
        displays.push_back ({ "DISPLAY named", namedDisplay });

        for (const auto& command : commands)
            for (const auto& [what, display] : displays)
            {
                SCOPED_TRACE (command[0] + ", " + what);
                const auto traced = runHostTracingConnections (command, display);
                ASSERT_EQ (traced.run.exitCode, 0) << traced.run.err;
                JsonValue report;
                std::string error;
                ASSERT_TRUE (JsonValue::parse (traced.run.out, report, error)) << error;
                if (command[0] == "render")
                    EXPECT_GT (report["blocksProcessed"].asInt(), 0);
                else
                    EXPECT_EQ (report["plugin"]["name"].asString(), "QEV Sonarith");

                const auto xDisplays = xDisplaysOf (traced);
                if (display.has_value() && ! display->empty())
                {
                    // The plug-in's message thread opens its connection to the
                    // display given, and only to it.
                    EXPECT_FALSE (xDisplays.empty()) << "every connect():\n" << linesOf (traced.connections);
                    for (const int number : xDisplays)
                        EXPECT_EQ (number, namedDisplayNumber) << linesOf (traced.connections);
                }
                else
                    EXPECT_TRUE (xDisplays.empty()) << "X connections:\n" << linesOf (traced.connections);
            }
    }

    TEST (BundleWithoutADisplay, AWindowAskedForIsRefusedWithoutACrashOrAnXConnection)
    {
        // The editor command without a display still asks the plug-in for its
        // view, as a headless host may, then says it needs a display and fails.
        for (const auto& [what, display] : withoutADisplay)
        {
            SCOPED_TRACE (what);
            const auto traced = runHostTracingConnections ({ "editor", bundlePath() }, display);
            const auto& err = traced.run.err;
            EXPECT_EQ (traced.run.exitCode, 1) << err;
            EXPECT_NE (err.find ("the plug-in refused its view"), std::string::npos) << err;
            EXPECT_NE (err.find ("editor needs an X display"), std::string::npos) << err;
            EXPECT_EQ (juceAssertions (err), "") << err;
            EXPECT_TRUE (xDisplaysOf (traced).empty()) << "X connections:\n" << linesOf (traced.connections);
        }
    }

    TEST (BundleHarness, AWindowTestWhoseScreenCannotBeStartedFailsAsAHarnessFaultNotTheHosts)
    {
        // This program runs one of its window tests again, on a screen of its
        // own that a stand-in server refuses to give.
        TempDir dir;
        const auto server = dir.write ("server", "#!/bin/sh\necho 'stand-in: cannot open the framebuffer'\nexit 1\n");
        chmod (server.c_str(), 0755);
        const auto self = std::filesystem::read_symlink ("/proc/self/exe").string();
        const auto run = qev::test::runChild (
                { self, "--gtest_filter=BundleEditor.OpensInAHostWindowShowsTheSceneInBothSizesAndCloses" },
                { { "DISPLAY", namedDisplay }, { "SONARITH_TEST_OWN_SCREEN", "1" }, { "SONARITH_TEST_XVFB", server } },
                600);
        const auto all = run.out + run.err;
        EXPECT_NE (run.exitCode, 0) << all;
        EXPECT_EQ (all.find ("[       OK ]"), std::string::npos) << all;
        EXPECT_NE (all.find ("test harness, not the plug-in or the host"), std::string::npos) << all;
        EXPECT_NE (all.find ("stand-in: cannot open the framebuffer"), std::string::npos) << all;
        EXPECT_EQ (all.find ("editor needs an X display"), std::string::npos) << "reported as the host's failure:\n"
                                                                              << all;
    }
}
