// The built bundle's window in a real host window: the headless host opens
// the editor as a DAW does (under Xvfb), photographs it in the regular size,
// switches the scene to its top view and the window to high resolution
// through their parameters, photographs each, and closes it. The X server's
// pictures include the scene's OpenGL frames.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace bundletest;

namespace
{

    struct Probe
    {
        int x, y;
    };

    // The tab that is on (cartesian, by default) shows its pressed picture in
    // the brand blue.
    constexpr Probe regularCartesianTab { 153, 108 }, hiResCartesianTab { 231, 163 };
    constexpr const char* brandBlue = "ff1d4ebf";

    // The scene of the default room (12 m wide, 18 m long): in the perspective
    // view from behind the listener the head fills the middle below the centre;
    // the top view shows 18 x 1.1 m across the scene, centred on the head, with
    // scene x to the left: the room's edge at x = 6 m, the grid's bright centre
    // line x = 0 and the dim line x = 1 m (the emphasis step is 4 m), and
    // nothing but the background beyond the room.
    struct SceneProbes
    {
        Probe centre;
        float pixelsPerMetre;

        Probe at (float sceneX, float sceneZ) const
        {
            return { (int) std::lround (centre.x - sceneX * pixelsPerMetre),
                     (int) std::lround (centre.y - sceneZ * pixelsPerMetre) };
        }
    };
    constexpr SceneProbes regularScene { { 649, 308 }, 478.0f / 19.8f }, hiResScene { { 973, 461 }, 714.0f / 19.8f };

    // Three pixels side by side: lines are antialiased across two or three.
    std::vector<Probe> row (Probe p) { return { { p.x - 1, p.y }, p, { p.x + 1, p.y } }; }

    // A patch of 5 x 5 pixels two apart around p.
    std::vector<Probe> patch (Probe p)
    {
        std::vector<Probe> probes;
        for (int dy = -4; dy <= 4; dy += 2)
            for (int dx = -4; dx <= 4; dx += 2)
                probes.push_back ({ p.x + dx, p.y + dy });
        return probes;
    }

    // In the perspective view: below the centre by the camera's downward tilt.
    Probe headInPerspective (const SceneProbes& s)
    {
        return { s.centre.x, s.centre.y + (int) std::lround (82.0f * s.pixelsPerMetre / (478.0f / 19.8f)) };
    }

    std::string probeArgument (Probe p) { return std::to_string (p.x) + "," + std::to_string (p.y); }

    std::string colourAt (const JsonValue& step, Probe p)
    {
        for (const auto& probe : step["probes"].items())
            if (probe["x"].asInt() == p.x && probe["y"].asInt() == p.y)
                return probe["argb"].asString();
        return "no probe";
    }

    struct Rgb
    {
        int r = -1, g = -1, b = -1;
    };

    Rgb rgbAt (const JsonValue& step, Probe p)
    {
        const auto argb = colourAt (step, p);
        if (argb.size() != 8)
            return {};
        const auto value = std::stoul (argb, nullptr, 16);
        return { (int) ((value >> 16) & 0xff), (int) ((value >> 8) & 0xff), (int) (value & 0xff) };
    }

    int distance (Rgb a, Rgb b)
    {
        return std::max ({ std::abs (a.r - b.r), std::abs (a.g - b.g), std::abs (a.b - b.b) });
    }

    // The probe of a set whose colour is nearest to expected, and how near.
    int nearest (const JsonValue& step, const std::vector<Probe>& probes, Rgb expected)
    {
        int best = 256;
        for (auto p : probes)
            best = std::min (best, distance (rgbAt (step, p), expected));
        return best;
    }

    int brightestBlue (const JsonValue& step, const std::vector<Probe>& probes)
    {
        int best = -1;
        for (auto p : probes)
            best = std::max (best, rgbAt (step, p).b);
        return best;
    }

    bool anyBright (const JsonValue& step, const std::vector<Probe>& probes)
    {
        for (auto p : probes)
            if (const auto c = rgbAt (step, p); std::min ({ c.r, c.g, c.b }) > 100)
                return true;
        return false;
    }

    const Rgb background { 15, 16, 19 }, roomEdge { 29, 78, 191 }, gridBright { 16, 43, 106 }, gridDim { 10, 28, 69 };

    bool fileIsPng (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        char magic[8] {};
        file.read (magic, 8);
        return file.gcount() == 8 && std::string (magic + 1, 3) == "PNG";
    }

    TEST (BundleEditor, OpensInAHostWindowShowsTheSceneInBothSizesAndCloses)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";

        // Open (regular size, perspective view), the top view, then the
        // high-resolution size (still the top view) and the size switch turned
        // off. No wait of its own: the host photographs each step once the
        // window has settled and the scene has shown frames drawn after that.
        // The host's photographs stay in the build tree for a person to look
        // at; the previous run's go first, so that only this run's can pass.
        const auto shots = std::filesystem::path (SONARITH_SCREENSHOT_FOLDER) / "bundle_tests" / "editor";
        std::error_code ignored;
        std::filesystem::remove_all (shots, ignored);
        std::vector<std::string> args { "editor",   bundlePath(),   "--screenshots", shots.string(), "--settle-ms",
                                        "0",        "--switch",     "top=1",         "--switch",     "regularSize=1",
                                        "--switch", "regularSize=0" };
        std::vector<Probe> probes { regularCartesianTab, hiResCartesianTab };
        auto add = [&probes] (const std::vector<Probe>& more)
        { probes.insert (probes.end(), more.begin(), more.end()); };
        for (const auto* s : { &regularScene, &hiResScene })
        {
            add (patch (headInPerspective (*s)));
            add (patch (s->centre));
            add (row (s->at (6.0f, 3.5f)));
            add (row (s->at (0.0f, 6.5f)));
            add (row (s->at (1.0f, 6.5f)));
            add ({ s->at (7.5f, 0.0f) });
        }
        for (auto p : probes)
            args.insert (args.end(), { "--probe", probeArgument (p) });

        auto jsonArgs = args;
        jsonArgs.push_back ("--json");
        const auto run = runHost (jsonArgs);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        // The plug-in is unloaded within seconds of its window closing, on a
        // thread that is then no longer its message thread: a timer still
        // running then would show here too.
        EXPECT_EQ (juceAssertions (run.err), "") << run.err;
        EXPECT_EQ (run.err.find ("X error"), std::string::npos) << run.err;

        JsonValue report;
        std::string error;
        ASSERT_TRUE (JsonValue::parse (run.out, report, error)) << error << "\n" << run.out;
        EXPECT_TRUE (report["closed"].asBool());

        // The scene's first frame after the window showed (the framework's
        // delayed start, its OpenGL context and the first frame in
        // software) came while the host waited for it; how soon is a
        // matter of the machine's load, recorded but not judged here.
        const double firstFrameMs = report["firstFrameMs"].asNumber (-1.0);
        EXPECT_GT (firstFrameMs, 0.0) << "a first frame";
        RecordProperty ("firstFrameMs", (int) firstFrameMs);

        const auto& steps = report["steps"];
        ASSERT_EQ (steps.size(), 4u);

        struct Expected
        {
            const char* name;
            int width, height;
            Probe tab;
            const SceneProbes* scene;
            bool topView;
        };
        const Expected expected[] = {
            { "open", 1150, 624, regularCartesianTab, &regularScene, false },
            { "top=1", 1150, 624, regularCartesianTab, &regularScene, true },
            { "regularSize=1", 1727, 936, hiResCartesianTab, &hiResScene, true },
            // Turning the switch off again does not shrink the window: only the
            // other size button does.
            { "regularSize=0", 1727, 936, hiResCartesianTab, &hiResScene, true },
        };

        for (size_t i = 0; i < 4; ++i)
        {
            const auto& step = steps[i];
            const auto& e = expected[i];
            SCOPED_TRACE (e.name);
            EXPECT_EQ (step["name"].asString(), e.name);
            EXPECT_EQ (step["width"].asInt(), e.width);
            EXPECT_EQ (step["height"].asInt(), e.height);
            EXPECT_TRUE (step["grabbed"].asBool());
            EXPECT_TRUE (fileIsPng (step["screenshot"].asString())) << step["screenshot"].asString();
            EXPECT_EQ (colourAt (step, e.tab), brandBlue);

            const auto& s = *e.scene;
            if (! e.topView)
            {
                EXPECT_TRUE (anyBright (step, patch (headInPerspective (s)))) << "the head";
                continue;
            }
            EXPECT_TRUE (anyBright (step, patch (s.centre))) << "the head from above";
            EXPECT_LE (nearest (step, row (s.at (6.0f, 3.5f)), roomEdge), 40) << "the room's edge";
            EXPECT_LE (nearest (step, row (s.at (0.0f, 6.5f)), gridBright), 30) << "the bright grid line";
            EXPECT_LE (nearest (step, row (s.at (1.0f, 6.5f)), gridDim), 20) << "a dim grid line";
            EXPECT_GT (brightestBlue (step, row (s.at (0.0f, 6.5f))),
                       brightestBlue (step, row (s.at (1.0f, 6.5f))) + 15);
            EXPECT_LE (distance (rgbAt (step, s.at (7.5f, 0.0f)), background), 2) << "beyond the room";
        }
    }

} // namespace
