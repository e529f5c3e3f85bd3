// The built bundle's window in a real host window: the headless host opens
// the editor as a DAW does (under Xvfb), photographs it in the regular size,
// switches it to high resolution through "regularSize", photographs it again,
// and closes it.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace bundletest;

namespace
{

struct Probe
{
    int x, y;
};

// The scene's clear colour fills the scene's place; the tab that is on
// (cartesian, by default) shows its pressed picture in the brand blue.
constexpr Probe regularSceneCentre { 649, 308 }, regularCartesianTab { 153, 108 };
constexpr Probe hiResSceneCentre { 973, 461 }, hiResCartesianTab { 231, 163 };
constexpr const char* sceneColour = "ff0f1013";
constexpr const char* brandBlue = "ff1d4ebf";

std::string probeArgument (Probe p) { return std::to_string (p.x) + "," + std::to_string (p.y); }

std::string colourAt (const JsonValue& step, Probe p)
{
    for (const auto& probe : step["probes"].items())
        if (probe["x"].asInt() == p.x && probe["y"].asInt() == p.y)
            return probe["argb"].asString();
    return "no probe";
}

// The plug-in logs JUCE's assertions. One comes from the framework itself
// when a host unloads the plug-in within seconds of closing its window: the
// image cache's purge timer is still running when the plug-in's JUCE shuts
// down on the host's thread, which after the window closed is no longer the
// plug-in's message thread. That one may appear once; every other assertion
// is returned, one a line.
std::string unexpectedAssertions (const std::string& log)
{
    std::string unexpected;
    int timerAtShutdown = 0;
    size_t start = 0;
    while (start < log.size())
    {
        const auto end = std::min (log.find ('\n', start), log.size());
        const auto line = log.substr (start, end - start);
        if (line.find ("JUCE Assertion failure") != std::string::npos
            && (line.find ("juce_Timer.cpp:325") == std::string::npos || ++timerAtShutdown > 1))
            unexpected += line + "\n";
        start = end + 1;
    }
    return unexpected;
}

bool fileIsPng (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    char magic[8] {};
    file.read (magic, 8);
    return file.gcount() == 8 && std::string (magic + 1, 3) == "PNG";
}

TEST (BundleEditor, OpensInAHostWindowSwitchesSizeThroughTheParametersAndCloses)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

    TempDir folder;
    std::vector<std::string> args { "editor", bundlePath(), "--screenshots", folder.file ("shots"),
                                    "--switch", "regularSize=1", "--switch", "regularSize=0" };
    for (auto p : { regularSceneCentre, regularCartesianTab, hiResSceneCentre, hiResCartesianTab })
        args.insert (args.end(), { "--probe", probeArgument (p) });

    auto jsonArgs = args;
    jsonArgs.push_back ("--json");
    const auto run = runHost (jsonArgs);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (unexpectedAssertions (run.err), "") << run.err;
    EXPECT_EQ (run.err.find ("X error"), std::string::npos) << run.err;

    JsonValue report;
    std::string error;
    ASSERT_TRUE (JsonValue::parse (run.out, report, error)) << error << "\n" << run.out;
    EXPECT_TRUE (report["closed"].asBool());

    const auto& steps = report["steps"];
    ASSERT_EQ (steps.size(), 3u);

    struct Expected
    {
        const char* name;
        int width, height;
        Probe scene, tab;
    };
    const Expected expected[] = {
        { "open", 1150, 624, regularSceneCentre, regularCartesianTab },
        { "regularSize=1", 1727, 936, hiResSceneCentre, hiResCartesianTab },
        // Turning the switch off again does not shrink the window: only the
        // other size button does.
        { "regularSize=0", 1727, 936, hiResSceneCentre, hiResCartesianTab },
    };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& step = steps[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (step["name"].asString(), e.name);
        EXPECT_EQ (step["width"].asInt(), e.width);
        EXPECT_EQ (step["height"].asInt(), e.height);
        EXPECT_TRUE (step["grabbed"].asBool());
        EXPECT_TRUE (fileIsPng (step["screenshot"].asString())) << step["screenshot"].asString();
        EXPECT_EQ (colourAt (step, e.scene), sceneColour);
        EXPECT_EQ (colourAt (step, e.tab), brandBlue);
    }
}

TEST (BundleEditor, RefusesToRunWithoutADisplay)
{
    // The command needs an X server; without one it says so and fails.
    const char* display = std::getenv ("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv ("DISPLAY");
    const auto run = runHost ({ "editor", bundlePath() });
    if (! saved.empty())
        setenv ("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_NE (run.err.find ("X display"), std::string::npos) << run.err;
}

} // namespace
