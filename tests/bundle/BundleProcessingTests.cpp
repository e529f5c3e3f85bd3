// Processing through the bundle as a DAW drives it from the very first
// block: no pre-roll and no time for the plug-in's message thread, offline
// (blocks back to back, as a bounce runs) and in real time; a room change in
// the middle of an offline render; no heap allocation in any process
// call, the VST3 layer included; and blocks longer than the host prepared.
#include "BundleTestSupport.h"

#include "core/BlockPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace bundletest;

namespace
{

    int frameLength (int rate) { return 256 * std::max (1, rate / 44100); }

    // The longest run of samples at or below the threshold on both channels at
    // once, from `start` on.
    size_t longestSilence (const WavData& wav, size_t start, float threshold)
    {
        size_t longest = 0, run = 0;
        for (size_t i = start; i < wav.samples[0].size(); ++i)
        {
            const bool silent = std::abs (wav.samples[0][i]) <= threshold && std::abs (wav.samples[1][i]) <= threshold;
            run = silent ? run + 1 : 0;
            longest = std::max (longest, run);
        }
        return longest;
    }

} // namespace

TEST (BundleProcessing, SoundsFromTheFirstBlockAtEveryRate)
{
    // Two seconds of noise, no pre-roll, no settling: the output sounds
    // from the latency (one engine frame) plus the direct path's HRIR onset
    // on, offline and in real time alike.
    for (const int rate : { 44100, 48000, 96000, 192000 })
        for (const bool offline : { true, false })
        {
            SCOPED_TRACE (std::to_string (rate) + (offline ? " offline" : " real time"));
            std::vector<std::string> args { "render",   bundlePath(), "--signal",
                                            "noise",    "--rate",     std::to_string (rate),
                                            "--length", "2",          "--block",
                                            "512" };
            if (offline)
                args.push_back ("--offline");
            const auto json = runHostJson (args);

            const int latency = (int) json["latencySamples"].asInt();
            EXPECT_EQ (latency, frameLength (rate));
            for (const auto& channel : json["output"]["channelSummaries"].items())
            {
                const auto first = channel["firstNonSilent"].asInt (-1);
                EXPECT_GE (first, latency);
                EXPECT_LE (first, latency + (int) (0.0015 * rate)); // HRIR onsets stay below 1.5 ms
                EXPECT_GT (channel["rmsDb"].asNumber (-999.0), -40.0);
            }
        }
}

TEST (BundleProcessing, AnOfflineRoomChangeLeavesNoGapLongerThanTheFade)
{
    // At 1 s a saved state with a narrower room is restored, as a DAW
    // recalls a preset during a bounce: the output fades out, the room is
    // rebuilt within the render and fades back in. No run of silence may
    // outlast the 10 ms fade, whatever the host's block.
    TempDir dir;
    const auto narrow = dir.file ("narrow.bin");
    ASSERT_EQ (runHost ({ "state", bundlePath(), "width=8", "--save", narrow }).exitCode, 0);

    for (const int rate : { 44100, 48000, 96000, 192000 })
        for (const char* block : { "64", "512", "4096" })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, blocks of " + block);
            auto render = [&] (const std::string& name, bool change)
            {
                std::vector<std::string> args {
                    "render", bundlePath(), "--signal", "noise",     "--rate",   std::to_string (rate), "--length",
                    "2",      "--block",    block,      "--offline", "--output", dir.file (name)
                };
                if (change)
                    args.insert (args.end(), { "--load-at", "1.0", narrow });
                const auto json = runHostJson (args);
                WavData wav;
                EXPECT_TRUE (readFloatWav (dir.file (name), wav));
                return std::make_pair (json, wav);
            };
            const auto [json, changed] = render ("changed.wav", true);
            const auto [plainJson, plain] = render ("plain.wav", false);
            ASSERT_EQ (changed.samples.size(), 2u);
            ASSERT_EQ (plain.samples.size(), 2u);
            EXPECT_EQ (json["stateLoads"][0]["appliedAtSample"].asInt(), rate);

            // -80 dB against the rendered noise: nothing a listener hears.
            const size_t start = (size_t) json["latencySamples"].asInt() + (size_t) (0.0015 * rate);
            EXPECT_LE (longestSilence (changed, start, 1.0e-4f), (size_t) std::floor (0.01 * rate));

            // Until the restore both renders are one; after it the room is
            // another.
            const size_t at = (size_t) rate;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (std::equal (plain.samples[ch].begin(), plain.samples[ch].begin() + (long) at,
                                         changed.samples[ch].begin()));
                EXPECT_FALSE (std::equal (plain.samples[ch].begin() + (long) at, plain.samples[ch].end(),
                                          changed.samples[ch].begin() + (long) at));
            }
        }
}

TEST (BundleProcessing, ProcessCallsAllocateNothing)
{
    // Every process call of the render proper, from the first block on and
    // with the VST3 layer around the plug-in, in both qualities, with mono
    // and stereo input, host blocks from 1 to 4096 samples, parameter
    // changes, a restored room (rebuilt on the plug-in's message thread while
    // the audio plays on, at the speed of the audio) and a
    // running motion path that writes parameters from the audio thread.
    TempDir dir;
    const auto narrow = dir.file ("narrow.bin");
    ASSERT_EQ (runHost ({ "state", bundlePath(), "width=8", "--save", narrow }).exitCode, 0);
    const std::vector<std::vector<std::string>> cases {
        { "--rate", "48000", "--block", "256" },
        { "--rate", "44100", "--block", "1", "--length", "0.1" },
        { "--rate", "96000", "--random-blocks", "1:4096", "--block-seed", "5", "--channels", "1" },
        { "--rate", "192000", "--block", "64", "standardQuality=0" },
        { "--rate", "48000", "--block", "480", "--at", "0.5", "master_gain=-6", "--load-at", "0.7", narrow,
          "--realtime" },
        { "--rate", "48000", "--block", "128", "motionRun=1", "cartesian=0", "motionPreset=1", "--tempo", "120" },
    };
    for (const auto& c : cases)
    {
        std::string name;
        for (const auto& a : c)
            name += a + " ";
        SCOPED_TRACE (name);
        std::vector<std::string> args { "render", bundlePath(), "--signal", "noise", "--length", "1.5" };
        args.insert (args.end(), c.begin(), c.end());
        const auto json = runHostJson (args);
        const auto& allocations = json["allocations"];
        ASSERT_TRUE (allocations["counted"].asBool()) << "the host cannot count allocations";
        EXPECT_EQ (allocations["total"].asInt (-1), 0);
        EXPECT_EQ (allocations["firstBlock"].asInt (0), -1);
    }
}

TEST (BundleProcessing, BlocksLongerThanPreparedAreRefusedWithSilence)
{
    // A host that prepares one block size and plays longer blocks (or
    // prepares 0 samples) breaks the VST3 contract; JUCE 7.0.5's layer
    // copied such a block into buffers sized at preparation, writing past
    // them. Each longer call must come back silent, with nothing written
    // outside a buffer (the AddressSanitizer build of the bundle and host
    // sees that), and the plug-in plays on with the next ordinary block.
    // A host that sets processing up again while the plug-in is active (no
    // new preparation) leaves the smaller of the two sizes as the bound: the
    // plug-in was prepared for the one, the layer's buffers for the other.
    using sonarith::host::BlockMode;
    using sonarith::host::BlockOptions;
    using sonarith::host::BlockPlan;

    struct Case
    {
        const char* what;
        int prepared;
        BlockOptions blocks;
        std::vector<std::string> blockArgs;
        int setUp = 0; // set up again for this many samples after preparing; 0: not
    };
    auto pattern = [] (std::vector<int> sizes)
    {
        BlockOptions o;
        o.mode = BlockMode::pattern;
        o.pattern = std::move (sizes);
        return o;
    };
    auto listed = [] (const std::vector<int>& sizes)
    {
        std::string text;
        for (const int s : sizes)
            text += (text.empty() ? "" : ",") + std::to_string (s);
        return text;
    };
    const std::vector<int> longThenShort64 { 4096, 64, 64, 64, 64, 64, 64, 64, 64 };
    const std::vector<int> longThenShort1 { 512, 1, 1, 1, 1, 1, 1, 1, 1 };
    const std::vector<int> longThenShort512 { 4096, 512, 512, 512, 512, 512, 512, 512, 512 };
    BlockOptions random;
    random.mode = BlockMode::random;
    random.randomMin = 1;
    random.randomMax = 8192;
    random.seed = 3;

    const std::vector<Case> cases {
        { "64 prepared, 4096 played", 64, pattern (longThenShort64), { "--block-pattern", listed (longThenShort64) } },
        { "1 prepared, 512 played", 1, pattern (longThenShort1), { "--block-pattern", listed (longThenShort1) } },
        { "0 prepared, 512 played", 0, pattern ({ 512 }), { "--block", "512" } },
        { "256 prepared, 1 to 8192 played",
          256,
          random,
          { "--random-blocks", "1:8192", "--block-seed", std::to_string (random.seed) } },
        { "512 prepared, set up again for 4096, 4096 played",
          512,
          pattern (longThenShort512),
          { "--block-pattern", listed (longThenShort512) },
          4096 },
        { "4096 prepared, set up again for 64, 4096 played",
          4096,
          pattern (longThenShort64),
          { "--block-pattern", listed (longThenShort64) },
          64 },
    };

    constexpr int rate = 48000;
    constexpr int samples = 3 * rate;
    TempDir dir;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::string> args { "render", bundlePath(), "--signal", "noise", "--rate", std::to_string (rate),
                                        "--samples", std::to_string (samples), "--output", dir.file ("out.wav"),
                                        "--prepare-block", std::to_string (c.prepared), "--offline",
                                        // The plug-in never sees a refused block: the play head it
                                        // would find moved on by it is left out, the blocks are the
                                        // subject here.
                                        "--no-playhead" };
        args.insert (args.end(), c.blockArgs.begin(), c.blockArgs.end());
        if (c.setUp > 0)
            args.insert (args.end(), { "--setup-block", std::to_string (c.setUp) });
        const auto json = runHostJson (args);
        EXPECT_EQ (json["preparedBlockSize"].asInt (-1), c.prepared);
        const int bound = c.setUp > 0 ? std::min (c.prepared, c.setUp) : c.prepared;
        WavData wav;
        ASSERT_TRUE (readFloatWav (dir.file ("out.wav"), wav));
        ASSERT_EQ (wav.samples.size(), 2u);
        ASSERT_EQ (wav.samples[0].size(), (size_t) samples);

        // The blocks as the host cut them; the ordinary ones are heard once
        // the plug-in's latency and the direct path's onset have passed.
        const int startUp = (int) json["latencySamples"].asInt() + 128;
        BlockPlan plan (c.blocks, {});
        int refused = 0, heard = 0, ordinarySamples = 0;
        for (std::int64_t position = 0; position < samples;)
        {
            const int n = plan.nextBlock (position, samples - position);
            float peak = 0.0f;
            for (const auto& channel : wav.samples)
                for (int i = 0; i < n; ++i)
                    peak = std::max (peak, std::abs (channel[(size_t) (position + i)]));

            if (n > bound)
            {
                ++refused;
                EXPECT_EQ (peak, 0.0f) << "a block of " << n << " at sample " << position;
            }
            else
            {
                if (ordinarySamples >= startUp)
                {
                    ++heard;
                    EXPECT_GT (peak, 0.0f) << "the ordinary block of " << n << " at sample " << position;
                }
                ordinarySamples += n;
            }
            position += n;
        }
        EXPECT_GT (refused, 0);
        if (bound > 0 && c.blocks.mode == BlockMode::pattern)
        {
            EXPECT_GT (heard, 0);
        }
    }
}
