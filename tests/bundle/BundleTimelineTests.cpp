// The frame grid on the host's timeline and the history cleared when the host
// asks, through the built bundle: a render is the same to the bit however many
// blocks the host processed before its transport started; frames begin at
// timeline positions that are multiples of the frame length; a reset or a
// transport start leaves nothing of what came before (the output equaliser
// included), and a reset sounds as a freshly prepared plug-in, bypassed too;
// a jump of the play head while the transport rolls (a loop back, a locate)
// keeps everything, so the output is the rendering of the spliced input as
// if nothing had jumped; no process call allocates for them. (The reset call
// itself is checked by the processor tests: a host's reset through JUCE's
// hosting also deactivates and activates the plug-in, whose VST3 layer
// allocates there.)
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>

using namespace bundletest;

namespace
{

    int frameLength (int rate) { return 256 * std::max (1, rate / 44100); }

    // A number in full precision, so that the host reads back the position meant.
    std::string exactly (double value)
    {
        std::ostringstream text;
        text << std::setprecision (17) << value;
        return text.str();
    }

    // Quarter notes at the default 120 bpm for a position in samples.
    std::string ppqAt (std::int64_t samples, int rate) { return exactly (2.0 * (double) samples / rate); }

    // A 1 kHz sine at a position on the timeline (in samples).
    float sineAt (std::int64_t timelineSample, int rate)
    {
        const double pi = 3.14159265358979323846;
        const auto cycle = (double) (timelineSample % rate); // whole seconds hold whole cycles
        return (float) (0.5 * std::sin (2.0 * pi * 1000.0 * cycle / rate));
    }

    // Mono noise, silent before `silentSamples`.
    std::vector<float> noiseAfter (int silentSamples, int totalSamples, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
        std::vector<float> samples ((size_t) totalSamples, 0.0f);
        for (int i = silentSamples; i < totalSamples; ++i)
            samples[(size_t) i] = uniform (generator);
        return samples;
    }

    struct Render
    {
        JsonValue json;
        WavData wav;
    };

    // An offline render (blocks back to back, as an export runs) of a mono
    // input file through the bundle.
    Render render (const TempDir& dir, const std::string& input, int rate, const std::string& name,
                   const std::vector<std::string>& extra)
    {
        std::vector<std::string> args { "render",   bundlePath(),    "--input",  input, "--rate", std::to_string (rate),
                                        "--output", dir.file (name), "--offline" };
        args.insert (args.end(), extra.begin(), extra.end());
        Render r;
        r.json = runHostJson (args);
        EXPECT_TRUE (readFloatWav (dir.file (name), r.wav)) << name;
        return r;
    }

    // The first sample from `from` on (of `a`; `b` is read from `offset` less)
    // where two stereo outputs differ, or -1.
    std::int64_t firstDifference (const WavData& a, const WavData& b, size_t from = 0, size_t offset = 0)
    {
        if (a.channels != 2 || b.channels != 2 || a.samples[0].size() != b.samples[0].size() + offset)
            return -2;
        for (size_t i = from; i < a.samples[0].size(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (a.samples[(size_t) ch][i] != b.samples[(size_t) ch][i - offset])
                    return (std::int64_t) i;
        return -1;
    }

    double peakFrom (const WavData& wav, size_t from)
    {
        double peak = 0.0;
        for (const auto& channel : wav.samples)
            for (size_t i = from; i < channel.size(); ++i)
                peak = std::max (peak, (double) std::abs (channel[i]));
        return peak;
    }

    void expectNoAllocations (const JsonValue& json, const std::string& what)
    {
        const auto& allocations = json["allocations"];
        ASSERT_TRUE (allocations["counted"].asBool()) << "the host cannot count allocations";
        EXPECT_EQ (allocations["total"].asInt (-1), 0) << what << ": in process calls";
    }

    // Spherical steps and boost switches (seconds into the render proper).
    const std::vector<std::string> automation {
        "azimuth=90", "distance=2",    "--at", "0.06", "azimuth=-90", "--at", "0.09", "trebleBoost=1", "--at",
        "0.12",       "elevation=40",  "--at", "0.15", "bassBoost=1", "--at", "0.18", "distance=5",    "--at",
        "0.21",       "trebleBoost=0", "--at", "0.24", "azimuth=30",  "--at", "0.27", "trebleBoost=1",
    };

    class BundleTimelineAtRate : public ::testing::TestWithParam<int>
    {
    };

} // namespace

TEST_P (BundleTimelineAtRate, SilentBlocksBeforeTheTransportStartsChangeNothingAfterIt)
{
    // As an export: the host processes a few blocks with its transport
    // stopped at the start, then plays. However many, the render from the
    // play head's start is the same to the bit.
    const int rate = GetParam();
    TempDir dir;
    const auto input
            = dir.write ("noise.wav", floatWav ({ noiseAfter (0, (int) (0.32 * rate), (unsigned) rate) }, rate));
    for (const int block : { 100, 512, 1024 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        std::vector<std::string> args { "--block", std::to_string (block) };
        args.insert (args.end(), automation.begin(), automation.end());

        auto withPreroll = [&] (int blocks)
        {
            auto runArgs = args;
            runArgs.insert (runArgs.end(), { "--preroll-blocks", std::to_string (blocks) });
            return render (dir, input, rate, "preroll" + std::to_string (blocks) + ".wav", runArgs);
        };
        const auto first = withPreroll (2);
        ASSERT_GT (peakFrom (first.wav, 0), 1.0e-3) << "the render sounds";
        for (const int blocks : { 3, 5 })
            EXPECT_EQ (firstDifference (withPreroll (blocks).wav, first.wav), -1)
                    << blocks << " silent blocks against 2";
    }
}

TEST_P (BundleTimelineAtRate, FramesBeginAtMultiplesOfTheFrameLengthOnTheTimeline)
{
    // The same input on the timeline (silent at first, so that both starts
    // have faded in before it sounds), rendered from position 0 and from
    // half a frame and a few samples later, with the same steps at the same
    // timeline positions: both cut the timeline into the same frames, so
    // their outputs agree wherever both play.
    const int rate = GetParam();
    const int frame = frameLength (rate);
    const int later = frame / 2 + 3;
    const int silent = frame + rate / 20;
    const int total = (int) (0.3 * rate);
    const auto samples = noiseAfter (silent, total, 11);
    TempDir dir;
    const auto fromStart = dir.write ("start.wav", floatWav ({ samples }, rate));
    const auto fromLater
            = dir.write ("later.wav", floatWav ({ std::vector<float> (samples.begin() + later, samples.end()) }, rate));

    auto stepsFrom = [rate] (int start)
    {
        std::vector<std::string> args { "--block", "512", "--ppq", ppqAt (start, rate), "azimuth=90" };
        for (const int at : { 2 * rate / 10 - 7, 2 * rate / 10 + 200 })
            args.insert (args.end(), { "--at-sample", std::to_string (at - start), "azimuth=-60" });
        args.insert (args.end(), { "--at-sample", std::to_string (rate / 4 - start), "distance=4" });
        return args;
    };
    const auto a = render (dir, fromStart, rate, "a.wav", stepsFrom (0));
    const auto b = render (dir, fromLater, rate, "b.wav", stepsFrom (later));
    ASSERT_GT (peakFrom (a.wav, (size_t) silent), 1.0e-3) << "the render sounds";
    EXPECT_EQ (firstDifference (a.wav, b.wav, (size_t) later, (size_t) later), -1);
}

TEST_P (BundleTimelineAtRate, AJumpWhileRollingPlaysTheSplicedInputOn)
{
    // A host loops 0.1 .. 0.25 s of a 1 kHz tone (the play head jumps back
    // at the end of each pass), then locates forward while playing: the
    // plug-in hears the tone spliced at each jump. Rendered so, and rendered
    // from the same spliced input with the play head running straight on
    // (the blocks cut at the same samples), the output is the same to the
    // bit: nothing rendered, held or faded is dropped at a jump, in the room
    // with the equaliser on and bypassed alike.
    const int rate = GetParam();
    struct Jump
    {
        double at; // seconds into the render
        double to; // where the play head goes on the timeline, seconds
    };
    const Jump jumps[] = { { 0.25, 0.1 }, { 0.4, 0.1 }, { 0.55, 1.3 } };
    const double length = 0.75;

    // The input as the host reads it off the timeline, and where the play
    // head stands at each jump had it not jumped.
    const auto total = (std::int64_t) std::llround (length * rate);
    std::vector<float> spliced ((size_t) total);
    std::vector<std::string> jumping, runningOn;
    std::int64_t from = 0, timeline = 0;
    auto splice = [&] (std::int64_t until)
    {
        for (auto i = from; i < until; ++i)
            spliced[(size_t) i] = sineAt (timeline + (i - from), rate);
        timeline += until - from;
        from = until;
    };
    for (const auto& jump : jumps)
    {
        splice (std::llround (jump.at * rate));
        jumping.insert (jumping.end(), { "--locate-at", exactly (jump.at), exactly (2.0 * jump.to) });
        runningOn.insert (runningOn.end(), { "--locate-at", exactly (jump.at), ppqAt (from, rate) });
        timeline = std::llround (jump.to * rate);
    }
    splice (total);

    TempDir dir;
    const auto input = dir.write ("spliced.wav", floatWav ({ spliced }, rate));
    struct Case
    {
        int block;
        bool bypassed;
    };
    const Case cases[]
            = { { 100, false }, { 512, false }, { 1024, false }, { 100, true }, { 512, true }, { 1024, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.block) + (c.bypassed ? ", bypassed" : ", active"));
        std::vector<std::string> common { "--block", std::to_string (c.block), "--tempo", "120", "--ppq", "0" };
        if (c.bypassed)
            common.push_back ("byps=1");
        else
            common.insert (common.end(), { "x=2", "z=1", "trebleBoost=1" });
        auto withJumps = common;
        withJumps.insert (withJumps.end(), jumping.begin(), jumping.end());
        auto straightOn = common;
        straightOn.insert (straightOn.end(), runningOn.begin(), runningOn.end());

        const auto jumped = render (dir, input, rate, "jumped.wav", withJumps);
        const auto reference = render (dir, input, rate, "straight.wav", straightOn);
        expectNoAllocations (jumped.json, "jumps");
        ASSERT_GT (peakFrom (reference.wav, (size_t) (0.2 * rate)), 1.0e-2) << "the render sounds";
        EXPECT_EQ (firstDifference (jumped.wav, reference.wav), -1) << "the first sample that differs";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, BundleTimelineAtRate, ::testing::Values (44100, 48000, 96000, 192000),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::to_string (info.param); });

TEST (BundleTimeline, ABoostSwitchedOnAgainAfterTheHistoryWasClearedSoundsAsIfSwitchedOnOnce)
{
    // Treble boost on, off, then on again with a reset or a transport start
    // between: from there on the render equals one
    // whose boost was off until the last switch-on (the equaliser kept
    // nothing of its first time on).
    constexpr int rate = 48000;
    TempDir dir;
    const auto input = dir.write ("noise.wav", floatWav ({ noiseAfter (0, (int) (0.5 * rate), 5) }, rate));
    struct Case
    {
        const char* what;
        std::vector<std::string> events;
        double clearedAt; // seconds: where the history starts afresh
    };
    const Case cases[] = {
        { "reset", { "--reset-at", "0.2" }, 0.2 },
        { "transport start", { "--stop-at", "0.2", "--play-at", "0.23" }, 0.23 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::string> common { "--block", "256", "--at", "0.3", "trebleBoost=1" };
        common.insert (common.end(), c.events.begin(), c.events.end());
        auto twice = common;
        // Off on a block's edge.
        twice.insert (twice.end(), { "trebleBoost=1", "--at-sample", "4864", "trebleBoost=0" });
        const auto onTwice = render (dir, input, rate, "twice.wav", twice);
        const auto onOnce = render (dir, input, rate, "once.wav", common);
        expectNoAllocations (onTwice.json, c.what);
        const auto cleared = (size_t) std::llround (c.clearedAt * rate);
        ASSERT_GT (peakFrom (onOnce.wav, (size_t) (0.3 * rate)), 1.0e-3) << "the render sounds";
        EXPECT_EQ (firstDifference (onTwice.wav, onOnce.wav, cleared), -1);
    }
}

TEST (BundleTimeline, AResetDuringPlaybackSoundsAsAFreshlyPreparedPlugIn)
{
    // Noise through a room with the equaliser on, or bypassed; the host
    // resets the plug-in in the middle (as it stops processing and starts
    // again). From there the output is what a freshly prepared plug-in makes
    // of the rest of the input, with the play head where it stands or with
    // none: bypassed, the delay line starts empty rather than replaying the
    // input from before the reset.
    struct Case
    {
        int rate, block;
        bool playHead, bypassed;
    };
    const Case cases[] = { { 48000, 512, true, false },  { 48000, 100, false, false }, { 192000, 512, true, false },
                           { 96000, 333, false, false }, { 48000, 100, false, true },  { 96000, 1024, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, blocks of " + std::to_string (c.block)
                      + (c.playHead ? ", play head" : ", no play head") + (c.bypassed ? ", bypassed" : ""));
        TempDir dir;
        const int total = (int) (0.4 * c.rate);
        const int resetAt = c.rate / 5 + 37; // not on a frame's edge
        const auto samples = noiseAfter (0, total, 3);
        const auto whole = dir.write ("whole.wav", floatWav ({ samples }, c.rate));
        const auto rest = dir.write (
                "rest.wav", floatWav ({ std::vector<float> (samples.begin() + resetAt, samples.end()) }, c.rate));
        std::vector<std::string> common { "--block", std::to_string (c.block), "azimuth=60", "distance=3",
                                          "bassBoost=1" };
        if (c.bypassed)
            common.push_back ("byps=1");
        if (! c.playHead)
            common.push_back ("--no-playhead");

        auto withReset = common;
        withReset.insert (withReset.end(), { "--reset-at", exactly ((double) resetAt / c.rate) });
        const auto reset = render (dir, whole, c.rate, "reset.wav", withReset);
        auto fresh = common;
        if (c.playHead)
            fresh.insert (fresh.end(), { "--ppq", ppqAt (resetAt, c.rate) });
        const auto freshRender = render (dir, rest, c.rate, "fresh.wav", fresh);

        ASSERT_EQ (reset.json["hostEvents"][0]["appliedAtSample"].asInt(), resetAt);
        expectNoAllocations (reset.json, "reset");
        ASSERT_GT (peakFrom (freshRender.wav, 0), 1.0e-3) << "the render sounds";
        EXPECT_EQ (firstDifference (reset.wav, freshRender.wav, (size_t) resetAt, (size_t) resetAt), -1);
    }
}
