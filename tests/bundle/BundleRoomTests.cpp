// The source in the room, heard through the built bundle as a DAW plays it:
// latency, block-size independence, sides and gains, and the motion paths
// with the host's play head.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{

    // A render of the bundle with these arguments. The plug-in builds its room
    // while the host prepares it, so the render starts with the room: no
    // pre-roll and no waiting for the plug-in's message thread.
    std::vector<std::string> roomRender (const std::vector<std::string>& args)
    {
        std::vector<std::string> full { "render", bundlePath() };
        full.insert (full.end(), args.begin(), args.end());
        return full;
    }

    WavData renderToWav (const TempDir& dir, const std::string& name, std::vector<std::string> args)
    {
        auto full = roomRender (args);
        full.push_back ("--output");
        full.push_back (dir.file (name));
        const auto run = runHost (full);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        WavData wav;
        EXPECT_TRUE (readFloatWav (dir.file (name), wav)) << name;
        return wav;
    }

    double energyDb (const std::vector<float>& samples, size_t start, size_t end)
    {
        double sum = 1e-30;
        for (size_t i = start; i < std::min (end, samples.size()); ++i)
            sum += (double) samples[i] * samples[i];
        return 10.0 * std::log10 (sum);
    }

    size_t firstAbove (const std::vector<float>& samples, float threshold)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs (samples[i]) > threshold)
                return i;
        return samples.size();
    }

} // namespace

TEST (BundleRoom, HostBlockSizesGiveTheSameOutput)
{
    TempDir dir;
    for (const char* rate : { "44100", "48000", "96000" })
    {
        SCOPED_TRACE (rate);
        const std::vector<std::string> signal { "--signal", "noise", "--rate", rate, "--length", "0.4", "--seed", "5" };
        WavData reference;
        for (const char* block : { "256", "1", "100", "1000" })
        {
            auto args = signal;
            args.insert (args.end(), { "--block", block });
            const auto wav = renderToWav (dir, std::string ("out_") + rate + "_" + block + ".wav", args);
            ASSERT_EQ (wav.channels, 2);
            if (reference.channels == 0)
            {
                reference = wav;
                EXPECT_GT (energyDb (wav.samples[0], 0, wav.samples[0].size()), -40.0) << "sound came out";
                continue;
            }
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (wav.samples[(size_t) ch], reference.samples[(size_t) ch])
                        << "block " << block << " channel " << ch;
        }
    }
}

TEST (BundleRoom, AnImpulseComesOutAfterTheLatencyAndTheDirectPath)
{
    // Standard quality renders the direct path in a free field, delayed by
    // the HRIR's onset only (distance acts through its gain); high quality
    // renders it in the room, delayed by its travel time as well.
    TempDir dir;
    struct Case
    {
        double rate;
        const char* quality;
        bool travels;
    };
    for (const auto& c : { Case { 44100.0, "standardQuality=1", false }, Case { 48000.0, "standardQuality=1", false },
                           Case { 96000.0, "standardQuality=1", false }, Case { 48000.0, "standardQuality=0", true } })
    {
        SCOPED_TRACE (std::to_string (c.rate) + " " + c.quality);
        const int impulseAt = (int) (0.1 * c.rate);
        const auto json
                = runHostJson (roomRender ({ "--signal", "impulse", "--impulse-at", std::to_string (impulseAt),
                                             "--rate", std::to_string ((int) c.rate), "--length", "0.5", "--block",
                                             "512", c.quality, "--output", dir.file ("impulse.wav") }));
        WavData wav;
        ASSERT_TRUE (readFloatWav (dir.file ("impulse.wav"), wav));
        const int latency = (int) json["latencySamples"].asInt();
        EXPECT_EQ (latency, c.rate > 88000.0 ? 512 : 256);

        // The default source stands 2 m in front of the head.
        const int travel = c.travels ? (int) std::lround (2.0 / 343.0 * c.rate) : 0;
        const int earliest = impulseAt + latency + travel;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& samples = wav.samples[(size_t) ch];
            float peak = 0.0f;
            for (float s : samples)
                peak = std::max (peak, std::abs (s));
            ASSERT_GT (peak, 0.0f);
            const auto arrival = (int) firstAbove (samples, 0.01f * peak);
            EXPECT_GE (arrival, earliest);
            EXPECT_LE (arrival, earliest + (int) (0.0015 * c.rate)); // onsets stay below 1.5 ms
        }
    }
}

TEST (BundleRoom, TheSourceSideIsTheLouderEar)
{
    TempDir dir;
    struct Case
    {
        const char* x;
        bool rightLouder;
    };
    for (const auto& c : { Case { "x=3", true }, Case { "x=-3", false } })
        for (const char* quality : { "standardQuality=1", "standardQuality=0" })
        {
            SCOPED_TRACE (std::string (c.x) + " " + quality);
            const auto wav = renderToWav (
                    dir, "side.wav",
                    { "--signal", "noise", "--rate", "48000", "--length", "0.5", c.x, "z=0.5", quality });
            const double left = energyDb (wav.samples[0], 4800, wav.samples[0].size());
            const double right = energyDb (wav.samples[1], 4800, wav.samples[1].size());
            EXPECT_GT (c.rightLouder ? right - left : left - right, 3.0);
        }
}

TEST (BundleRoom, AutomatedAzimuthMovesTheSourceWithNoWindowOpen)
{
    // The host sets the spherical set only; with no window open the plug-in
    // turns it into x, y, z by itself, whichever tab was saved.
    TempDir dir;
    struct Case
    {
        std::vector<std::string> settings;
        bool rightLouder;
    };
    const Case cases[] = { { { "spherical=1", "cartesian=0", "azimuth=90" }, true }, { { "azimuth=-90" }, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.back());
        std::vector<std::string> args { "--signal", "noise", "--rate", "48000", "--length", "0.5", "distance=2.5" };
        args.insert (args.end(), c.settings.begin(), c.settings.end());
        const auto wav = renderToWav (dir, "spherical.wav", args);
        const double left = energyDb (wav.samples[0], 4800, wav.samples[0].size());
        const double right = energyDb (wav.samples[1], 4800, wav.samples[1].size());
        EXPECT_GT (c.rightLouder ? right - left : left - right, 3.0);
    }
}

TEST (BundleRoom, GainsChangeWhatTheyShould)
{
    TempDir dir;
    const std::vector<std::string> impulse { "--signal", "impulse", "--impulse-at", "9600",
                                             "--rate",   "48000",   "--length",     "1" };
    auto render = [&] (const std::string& name, std::vector<std::string> extra)
    {
        auto args = impulse;
        args.insert (args.end(), extra.begin(), extra.end());
        return renderToWav (dir, name, args);
    };
    const auto plain = render ("plain.wav", {});
    const auto master = render ("master.wav", { "master_gain=-6" });
    const auto hrtf = render ("hrtf.wav", { "HRTFGain=-24" });
    const auto room = render ("room.wav", { "roomGain=-24" });

    // Direct path: right after the latency and the HRIR's onset; the room's
    // first reflection comes metres later. Late part: from 100 ms on.
    const size_t direct = 9600 + 256 + 10;
    auto early = [&] (const WavData& w) { return energyDb (w.samples[0], direct - 10, direct + 120); };
    auto late = [&] (const WavData& w) { return energyDb (w.samples[0], 9600 + 4800, w.samples[0].size()); };

    EXPECT_NEAR (early (master) - early (plain), -6.0, 0.1);
    EXPECT_NEAR (late (master) - late (plain), -6.0, 0.1);
    EXPECT_NEAR (early (hrtf) - early (plain), -24.0, 1.0);
    EXPECT_NEAR (late (hrtf) - late (plain), 0.0, 0.1);
    EXPECT_NEAR (late (room) - late (plain), -24.0, 0.1);
    EXPECT_NEAR (early (room) - early (plain), 0.0, 1.0);

    // Input balance: a left-only input is heard at -1 and silent at +1.
    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.3f * (float) std::sin (0.05 * (double) i);
    const auto input = dir.write ("left_only.wav", floatWav ({ left, right }, 48000));
    const auto heard = renderToWav (dir, "heard.wav", { "--input", input, "input_balance=-1" });
    const auto muted = renderToWav (dir, "muted.wav", { "--input", input, "input_balance=1" });
    EXPECT_GT (energyDb (heard.samples[0], 0, 48000), -20.0);
    EXPECT_LT (energyDb (muted.samples[0], 0, 48000), -200.0);
}

//==============================================================================
namespace
{
    struct Point
    {
        double x, z;
    };

    std::vector<Point> tracedPath (const JsonValue& json)
    {
        std::vector<Point> points;
        const auto& traces = json["traces"];
        EXPECT_EQ (traces.size(), 2u);
        if (traces.size() != 2u)
            return points;
        const auto& xs = traces.items()[0]["values"].items();
        const auto& zs = traces.items()[1]["values"].items();
        for (size_t i = 0; i < std::min (xs.size(), zs.size()); ++i)
            points.push_back ({ xs[i].asNumber(), zs[i].asNumber() });
        return points;
    }
}

TEST (BundleMotion, CircleAroundHeadSwingsLeftAndRightWithThePathsPeriod)
{
    // Free-running, two seconds per cycle, the default room (12 x 18 m) and
    // scaler 50: a circle of 3.5 m radius.
    TempDir dir;
    const auto json
            = runHostJson (roomRender ({ "--signal", "noise", "--rate", "48000", "--length", "6", "--block", "480",
                                         "motionRun=1", "cartesian=0", "motionSpeed=2", "motionPreset=1", "--trace",
                                         "x,z", "--trace-every", "10", "--output", dir.file ("circle.wav") }));

    // The host saw x and z change: the path the plug-in wrote.
    const auto path = tracedPath (json);
    ASSERT_GT (path.size(), 50u);
    int signChanges = 0;
    for (size_t i = 1; i < path.size(); ++i)
    {
        EXPECT_NEAR (std::hypot (path[i].x, path[i].z), 3.5, 1e-3) << i;
        if ((path[i].x > 0.0) != (path[i - 1].x > 0.0))
            ++signChanges;
    }
    EXPECT_GE (signChanges, 5); // three cycles: x crosses zero twice per cycle
    EXPECT_LE (signChanges, 7);

    // The level difference between the ears follows the source's side,
    // window by window (100 ms; the path moves 18 degrees per window).
    WavData wav;
    ASSERT_TRUE (readFloatWav (dir.file ("circle.wav"), wav));
    int agree = 0, compared = 0;
    for (size_t i = 1; i < path.size(); ++i)
    {
        if (std::abs (path[i].x) < 1.5)
            continue;
        const size_t end = i * 4800, start = end - 4800;
        const double difference = energyDb (wav.samples[1], start, end) - energyDb (wav.samples[0], start, end);
        ++compared;
        if ((difference > 0.0) == (path[i].x > 0.0))
            ++agree;
    }
    ASSERT_GT (compared, 20);
    EXPECT_GE (agree, compared * 9 / 10);
}

TEST (BundleMotion, TempoLockTakesThePhaseFromTheHostsPosition)
{
    // 120 bpm at 48 kHz: 1/24000 quarter notes per sample; a one-bar cycle
    // (beat speed 1) with its offset of 2.99 quarter notes. After each block
    // of 256 the last frame completed at the block's last sample.
    const auto json
            = runHostJson (roomRender ({ "--signal", "silence", "--rate", "48000", "--samples", "96000", "--block",
                                         "256", "--tempo", "120", "--ppq", "0", "motionRun=1", "cartesian=0",
                                         "motionSync=1", "motionFree=0", "motionBeatSpeed=1", "--trace", "x,z" }));
    const auto path = tracedPath (json);
    ASSERT_EQ (path.size(), 96000u / 256u + 1u);
    const double pi = 3.14159265358979323846;
    for (size_t b = 1; b < path.size(); b += 7)
    {
        const double ppq = (double) (b * 256 - 1) / 24000.0;
        const double phase = std::fmod (ppq + 2.99, 4.0) / 4.0;
        const double angle = -2.0 * pi * phase;
        EXPECT_NEAR (path[b].x, 3.5 * std::cos (angle), 2e-3) << b;
        EXPECT_NEAR (path[b].z, 3.5 * std::sin (angle), 2e-3) << b;
    }
}
