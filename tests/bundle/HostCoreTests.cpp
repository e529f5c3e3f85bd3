// Unit tests of the host tool's plug-in-independent parts: command line,
// test signals, measurements, block plans, parameter ID hashing and JSON.
#include "core/AudioSummary.h"
#include "core/BlockPlan.h"
#include "core/CommandLine.h"
#include "core/Json.h"
#include "core/JuceTrailer.h"
#include "core/ParameterIds.h"
#include "core/PlayHeadClock.h"
#include "core/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <iterator>
#include <numeric>

using namespace sonarith::host;

namespace
{

    // Parses a line that must succeed. EXPECT_TRUE is not fatal, so a refusal records the parser's
    // message and returns a default ParsedCommand, and the caller's checks then fail against it.
    ParsedCommand parseOk (const std::vector<std::string>& args)
    {
        ParsedCommand command;
        std::string error;
        EXPECT_TRUE (parseCommandLine (args, command, error)) << error;
        return command;
    }

} // namespace

//==============================================================================
TEST (HostCommandLine, InfoTakesRateListAndBlock)
{
    // Shows both option forms: "--rate" followed by its value, and "--block=256" in one word. The
    // rate list is split on commas into doubles, and probeRanges is on without being asked for.
    const auto c = parseOk ({ "info", "a.vst3", "--rate", "22050,44100,96000", "--block=256", "--json" });
    EXPECT_EQ (c.command, Command::info);
    EXPECT_EQ (c.bundlePath, "a.vst3");
    EXPECT_TRUE (c.json);
    EXPECT_EQ (c.info.sampleRates, (std::vector<double> { 22050.0, 44100.0, 96000.0 }));
    EXPECT_EQ (c.info.blockSize, 256);
    EXPECT_TRUE (c.info.probeRanges);
}

TEST (HostCommandLine, RenderCollectsSignalPlayHeadAndChanges)
{
    // One long render line covering each kind of argument. x=5 stands before any --at, so it is a
    // starting assignment. --at 0.5 and --at-sample 100 each attach the assignment that follows
    // them as a timed change.
    const auto c = parseOk (
            { "render",   "b.vst3",   "x=5",       "--signal", "noise",       "--channels", "1",
              "--seed",   "9",        "--samples", "1000",     "--rate",      "48000",      "--block-pattern",
              "64,1,511", "--at",     "0.5",       "z=-3",     "--at-sample", "100",        "master_gain=-6",
              "--tempo",  "90",       "--ppq",     "2.5",      "--loop",      "4:8",        "--time-sig",
              "3/4",      "--output", "o.wav",     "--offline" });
    const auto& r = c.render;
    EXPECT_EQ (c.command, Command::render);
    EXPECT_EQ (r.signal, SignalKind::noise);
    EXPECT_EQ (r.channels, 1);
    EXPECT_EQ (r.seed, 9u);
    EXPECT_EQ (r.lengthSamples, 1000);
    EXPECT_EQ (r.sampleRate, 48000.0);
    EXPECT_EQ (r.blocks.mode, BlockMode::pattern);
    EXPECT_EQ (r.blocks.pattern, (std::vector<int> { 64, 1, 511 }));
    ASSERT_EQ (r.assignments.size(), 1u);
    EXPECT_EQ (r.assignments[0].parameter, "x");
    EXPECT_EQ (r.assignments[0].value, 5.0);
    ASSERT_EQ (r.changes.size(), 2u);
    // A change placed in seconds carries atSample -1, which marks it as timed in seconds and not
    // in samples.
    EXPECT_EQ (r.changes[0].atSeconds, 0.5);
    EXPECT_EQ (r.changes[0].atSample, -1);
    EXPECT_EQ (r.changes[0].assignment.parameter, "z");
    EXPECT_EQ (r.changes[0].assignment.value, -3.0);
    EXPECT_EQ (r.changes[1].atSample, 100);
    EXPECT_EQ (r.changes[1].assignment.parameter, "master_gain");
    EXPECT_EQ (r.playHead.bpm, 90.0);
    EXPECT_EQ (r.playHead.ppqStart, 2.5);
    // --loop 4:8 turns on looping and splits into a start and an end in quarter notes.
    EXPECT_TRUE (r.playHead.looping);
    EXPECT_EQ (r.playHead.loopStartPpq, 4.0);
    EXPECT_EQ (r.playHead.loopEndPpq, 8.0);
    EXPECT_EQ (r.playHead.timeSigNumerator, 3);
    EXPECT_EQ (r.outputPath, "o.wav");
    EXPECT_TRUE (r.offline);
    // The play head plays unless told otherwise.
    EXPECT_TRUE (r.playHead.playing);
}

TEST (HostCommandLine, RenderPreparesTheLargestBlockUnlessToldOtherwise)
{
    // preparedBlockSize stays -1 unless --prepare-block is given, even when --block is set. An
    // explicit 0 is accepted, while -1 on the command line is refused. setupBlockSize likewise
    // stays -1 unless --setup-block is given.
    EXPECT_EQ (parseOk ({ "render", "a.vst3", "--block", "4096" }).render.preparedBlockSize, -1);
    EXPECT_EQ (parseOk ({ "render", "a.vst3", "--prepare-block", "64" }).render.preparedBlockSize, 64);
    EXPECT_EQ (parseOk ({ "render", "a.vst3", "--prepare-block=0" }).render.preparedBlockSize, 0);
    EXPECT_EQ (parseOk ({ "render", "a.vst3" }).render.setupBlockSize, -1);
    EXPECT_EQ (parseOk ({ "render", "a.vst3", "--setup-block", "4096" }).render.setupBlockSize, 4096);
}

TEST (HostCommandLine, RenderTracesAndPaces)
{
    const auto c = parseOk ({ "render", "a.vst3", "--trace", "x,z", "--trace-every", "4", "--realtime" });
    EXPECT_EQ (c.render.traced, (std::vector<std::string> { "x", "z" }));
    EXPECT_EQ (c.render.traceEvery, 4);
    EXPECT_TRUE (c.render.realtime);
    EXPECT_FALSE (parseOk ({ "render", "a.vst3" }).render.realtime);
}

TEST (HostCommandLine, RenderRestoresStatesAtTheirTimes)
{
    // --load-at takes two words, a time and a file, in either option form. The loads are kept in
    // the order given, not sorted by time.
    const auto c = parseOk ({ "render", "a.vst3", "--load-at", "1.5", "room.bin", "--load-at=0", "first.bin" });
    ASSERT_EQ (c.render.stateLoads.size(), 2u);
    EXPECT_EQ (c.render.stateLoads[0].atSeconds, 1.5);
    EXPECT_EQ (c.render.stateLoads[0].path, "room.bin");
    EXPECT_EQ (c.render.stateLoads[1].atSeconds, 0.0);
    EXPECT_EQ (c.render.stateLoads[1].path, "first.bin");
}

TEST (HostCommandLine, RenderTakesHostEventsInTheOrderGiven)
{
    // Host events keep command-line order, so the stop at 1 s stays ahead of the reset at 0.5 s.
    // Only --locate-at reads a second word, a position in quarter notes that may be negative. The
    // other events leave ppq at 0.
    const auto c = parseOk ({ "render", "a.vst3", "--stop-at", "1", "--reset-at=0.5", "--play-at", "1.5", "--locate-at",
                              "2", "8", "--locate-at=3", "-4", "--save-at", "2.5" });
    struct Expected
    {
        HostEventKind kind;
        double atSeconds, ppq;
    };
    const Expected expected[] = { { HostEventKind::stop, 1.0, 0.0 },    { HostEventKind::reset, 0.5, 0.0 },
                                  { HostEventKind::play, 1.5, 0.0 },    { HostEventKind::locate, 2.0, 8.0 },
                                  { HostEventKind::locate, 3.0, -4.0 }, { HostEventKind::save, 2.5, 0.0 } };
    ASSERT_EQ (c.render.hostEvents.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (c.render.hostEvents[i].kind, expected[i].kind) << i;
        EXPECT_EQ (c.render.hostEvents[i].atSeconds, expected[i].atSeconds) << i;
        EXPECT_EQ (c.render.hostEvents[i].ppq, expected[i].ppq) << i;
    }
    EXPECT_STREQ (hostEventName (HostEventKind::locate), "locate");
    EXPECT_STREQ (hostEventName (HostEventKind::reset), "reset");
    EXPECT_STREQ (hostEventName (HostEventKind::save), "save");
}

TEST (HostCommandLine, NormalisedFlagAppliesToEveryAssignmentWhereverItStands)
{
    // --normalised comes last, yet it marks both the starting assignment x and the timed change y.
    // So it is applied once all the words have been read.
    const auto c = parseOk ({ "render", "b.vst3", "x=0.25", "--at", "1", "y=1", "--normalised" });
    ASSERT_EQ (c.render.assignments.size(), 1u);
    EXPECT_TRUE (c.render.assignments[0].normalised);
    ASSERT_EQ (c.render.changes.size(), 1u);
    EXPECT_TRUE (c.render.changes[0].assignment.normalised);
}

TEST (HostCommandLine, StateTakesLoadSaveAndAssignments)
{
    // Assignments after the --load file keep their order, so left=0.1 is the second one.
    const auto c = parseOk ({ "state", "b.vst3", "--load", "blob.bin", "width=20", "left=0.1", "--settle-ms", "250" });
    EXPECT_EQ (c.command, Command::state);
    EXPECT_EQ (c.state.loadFile, "blob.bin");
    EXPECT_EQ (c.state.settleMs, 250);
    ASSERT_EQ (c.state.assignments.size(), 2u);
    EXPECT_EQ (c.state.assignments[1].parameter, "left");
}

TEST (HostCommandLine, StateHandsBackThePlugInsEditsOnlyWithALoad)
{
    // Hand-back is accepted only together with --load. Without it, the state command refuses with
    // a fixed message, and render refuses the option altogether.
    EXPECT_TRUE (parseOk ({ "state", "b.vst3", "--load", "blob.bin", "--hand-back", "azimuth=-30" }).state.handBack);
    EXPECT_FALSE (parseOk ({ "state", "b.vst3", "--load", "blob.bin" }).state.handBack);

    ParsedCommand c;
    std::string error;
    EXPECT_FALSE (parseCommandLine ({ "state", "b.vst3", "--hand-back" }, c, error));
    EXPECT_EQ (error, "--hand-back needs --load");
    EXPECT_FALSE (parseCommandLine ({ "render", "b.vst3", "--hand-back" }, c, error));
}

TEST (HostCommandLine, HelpForms)
{
    // An empty line asks for general help. "help render" and "state --help" both make the named
    // command the topic. The render usage text lists --block-pattern.
    EXPECT_EQ (parseOk ({}).command, Command::help);
    EXPECT_EQ (parseOk ({ "help", "render" }).helpTopic, Command::render);
    const auto c = parseOk ({ "state", "--help" });
    EXPECT_EQ (c.command, Command::help);
    EXPECT_EQ (c.helpTopic, Command::state);
    EXPECT_NE (commandUsage (Command::render).find ("--block-pattern"), std::string::npos);
}

TEST (HostCommandLine, RefusesWrongCommandLines)
{
    // Each line must be refused with a non-empty message. --random-blocks 9:3 puts its minimum
    // above its maximum, and --length with --samples gives two lengths. --locate-at refuses a
    // negative time but accepts a negative position. --trace-every 0 and --setup-block 0 are out
    // of range.
    const std::vector<std::vector<std::string>> cases {
        { "play", "a.vst3" },                       // unknown command
        { "info" },                                 // no bundle
        { "info", "a.vst3", "x=1" },                // info takes no assignments
        { "info", "a.vst3", "--rate", "0" },        // rate out of range
        { "info", "a.vst3", "--rate", "44100,," },  // empty list item
        { "render", "a.vst3", "--block", "0" },     // block size 0
        { "render", "a.vst3", "--block" },          // missing value
        { "render", "a.vst3", "--signal", "pink" }, // unknown signal
        { "render", "a.vst3", "--channels", "3" },  // host feeds mono or stereo
        { "render", "a.vst3", "x=nan" },            // not a finite number
        { "render", "a.vst3", "x=inf" },
        { "render", "a.vst3", "x=3abc" },
        { "render", "a.vst3", "=3" },                // no parameter
        { "render", "a.vst3", "--at", "1" },         // --at without assignment
        { "render", "a.vst3", "--at", "-1", "x=1" }, // negative time
        { "render", "a.vst3", "--load-at", "1" },    // --load-at without a file
        { "render", "a.vst3", "--load-at", "x", "s.bin" },
        { "state", "a.vst3", "--load-at", "1", "s.bin" }, // render only
        { "render", "a.vst3", "--reset-at", "-1" },       // negative time
        { "render", "a.vst3", "--stop-at", "soon" },
        { "render", "a.vst3", "--play-at" },
        { "render", "a.vst3", "--locate-at", "1" }, // --locate-at without a position
        { "render", "a.vst3", "--locate-at", "1", "nan" },
        { "render", "a.vst3", "--locate-at", "-1", "4" },
        { "state", "a.vst3", "--reset-at", "1" }, // render only
        { "render", "a.vst3", "--loop", "8:4" },  // empty loop
        { "render", "a.vst3", "--random-blocks", "9:3" },
        { "render", "a.vst3", "--length", "1", "--samples", "5" },
        { "render", "a.vst3", "--normalised", "x=1.5" },
        { "render", "a.vst3", "--stopped=yes" }, // a flag takes no value
        { "state", "a.vst3", "--frobnicate" },
        { "render", "a.vst3", "--trace", "x,,z" }, // empty trace item
        { "render", "a.vst3", "--trace-every", "0" },
        { "render", "a.vst3", "--prepare-block", "-1" },
        { "render", "a.vst3", "--setup-block", "0" },
    };

    for (const auto& args : cases)
    {
        ParsedCommand c;
        std::string error;
        // Labels the failure with the command and, when present, the first word after the bundle.
        EXPECT_FALSE (parseCommandLine (args, c, error)) << args[0] << " " << (args.size() > 2 ? args[2] : "");
        EXPECT_FALSE (error.empty());
    }
}

// Both parsers take the whole string or nothing: no surrounding spaces, no trailing characters,
// and no comma as a decimal mark. parseFiniteDouble also refuses nan, inf and 1e400, which
// overflows a double. parseInteger refuses a fraction and any value beyond std::int64_t.
TEST (HostCommandLine, NumberParsersAcceptOnlyCompleteFiniteNumbers)
{
    double d = 0;
    EXPECT_TRUE (parseFiniteDouble ("-2.5e-3", d));
    EXPECT_EQ (d, -2.5e-3);

    for (const char* bad : { "", " 1", "1 ", "1e400", "nan", "inf", "0x", "1,5" })
        EXPECT_FALSE (parseFiniteDouble (bad, d)) << bad;

    std::int64_t i = 0;
    EXPECT_TRUE (parseInteger ("-42", i));
    EXPECT_EQ (i, -42);

    for (const char* bad : { "", "4.0", "99999999999999999999", "12x" })
        EXPECT_FALSE (parseInteger (bad, i)) << bad;
}

//==============================================================================
TEST (HostSignals, ImpulseSineNoiseAndSilence)
{
    // One spec is reused and changed between cases: 1000 samples at 1000 Hz. It is stereo by
    // default, as the impulse result's size shows.
    SignalSpec signal;
    signal.samples = 1000;
    signal.sampleRate = 1000.0;

    signal.kind = SignalKind::impulse;
    signal.impulseOffset = 10;
    // The impulse is a single 1.0 at the offset in every channel, so channel 0 sums to exactly 1.
    auto imp = generateSignal (signal);
    ASSERT_EQ (imp.size(), 2u);
    EXPECT_EQ (imp[1][10], 1.0f);
    EXPECT_EQ (std::accumulate (imp[0].begin(), imp[0].end(), 0.0), 1.0);

    // An offset equal to the length is past the last sample. The signal then stays silent rather
    // than failing.
    signal.impulseOffset = 1000; // beyond the end
    imp = generateSignal (signal);
    EXPECT_EQ (std::accumulate (imp[0].begin(), imp[0].end(), 0.0), 0.0);

    signal.kind = SignalKind::sine;
    // Four samples per period put sample 1 at the peak and sample 3 at the trough. So the sine
    // starts at 0 and has an amplitude of 0.5.
    signal.frequency = 250.0; // period of 4 samples
    const auto sine = generateSignal (signal);
    EXPECT_EQ (sine[0][0], 0.0f);
    EXPECT_NEAR (sine[0][1], 0.5f, 1e-6);
    EXPECT_NEAR (sine[0][3], -0.5f, 1e-6);

    signal.kind = SignalKind::noise;
    signal.channels = 2;
    signal.seed = 5;
    // The same seed gives the same noise, and the two channels differ from each other. A different
    // seed changes channel 0.
    const auto noiseA = generateSignal (signal);
    const auto noiseB = generateSignal (signal);
    EXPECT_EQ (noiseA, noiseB);
    EXPECT_NE (noiseA[0], noiseA[1]);

    signal.seed = 6;
    EXPECT_NE (generateSignal (signal)[0], noiseA[0]);

    double mean = 0.0;

    // Each noise sample stays within ±0.5, and the mean over the 1000 samples stays within 0.05 of
    // zero.
    for (const float v : noiseA[0])
    {
        EXPECT_LE (std::fabs (v), 0.5f);
        mean += v;
    }

    EXPECT_NEAR (mean / 1000.0, 0.0, 0.05);

    signal.kind = SignalKind::silence;
    signal.channels = 1;
    const auto silence = generateSignal (signal);
    // Silence follows the requested channel count, here one channel, with every sample zero.
    ASSERT_EQ (silence.size(), 1u);
    EXPECT_EQ (*std::max_element (silence[0].begin(), silence[0].end()), 0.0f);
}

//==============================================================================
TEST (HostSummary, PeakRmsFirstSoundAndNonFinite)
{
    // Eight samples: a tiny 0.001 at index 3, -0.5 at index 5 and a NaN at index 6.
    std::vector<float> x (8, 0.0f);
    x[3] = 0.001f;
    x[5] = -0.5f;
    x[6] = std::numeric_limits<float>::quiet_NaN();

    // The NaN is counted in nonFinite and left out of everything else. The peak is the largest
    // magnitude, 0.5. The RMS divides the finite squares, 0.001² + 0.25, by the 7 finite samples
    // rather than by 8.
    const auto s = summariseChannel (x.data(), (std::int64_t) x.size(), 0.0);
    EXPECT_EQ (s.peak, 0.5);
    EXPECT_EQ (s.firstNonSilent, 3);
    EXPECT_EQ (s.nonFinite, 1);
    EXPECT_NEAR (s.rms, std::sqrt ((0.001 * 0.001 + 0.25) / 7.0), 1e-9);

    // The third argument is a threshold compared against magnitudes. At 0.0 the first sound is
    // 0.001 at index 3, and at 0.01 it is -0.5 at index 5.
    const auto t = summariseChannel (x.data(), (std::int64_t) x.size(), 0.01);
    EXPECT_EQ (t.firstNonSilent, 5);

    const std::vector<float> silent (4, 0.0f);
    const auto z = summariseChannel (silent.data(), 4, 0.0);
    // An all-zero channel reports -1 for no sound, and a zero peak converts to an infinite decibel
    // value. 0.5 gives 20·log10(0.5), about -6.0206 dB.
    EXPECT_EQ (z.firstNonSilent, -1);
    EXPECT_EQ (z.peak, 0.0);
    EXPECT_TRUE (std::isinf (toDecibels (z.peak)));
    EXPECT_NEAR (toDecibels (0.5), -6.0206, 1e-4);
}

//==============================================================================
TEST (HostBlockPlan, FixedPatternRandomAndCuts)
{
    // Drives a plan the way a render loop would. It asks for the next block from the current
    // position with the samples left, advances by it, and collects the sizes until the total is
    // covered.
    auto run = [] (BlockPlan& plan, std::int64_t total)
    {
        std::vector<int> sizes;

        for (std::int64_t pos = 0; pos < total;)
        {
            sizes.push_back (plan.nextBlock (pos, total - pos));
            pos += sizes.back();
        }

        return sizes;
    };

    BlockOptions fixed;
    fixed.size = 100;
    BlockPlan a (fixed, {});
    EXPECT_EQ (a.maximumBlockSize(), 100);
    // A fixed size of 100 over 250 samples gives 100, 100 and the 50 left over.
    EXPECT_EQ (run (a, 250), (std::vector<int> { 100, 100, 50 }));

    BlockOptions pattern;
    pattern.mode = BlockMode::pattern;
    pattern.pattern = { 3, 1, 7 };
    BlockPlan b (pattern, {});
    EXPECT_EQ (b.maximumBlockSize(), 7);
    // The pattern repeats, and the last block is cut to what remains. 3+1+7+3+1 is 15, so the
    // final 7 becomes 5.
    EXPECT_EQ (run (b, 20), (std::vector<int> { 3, 1, 7, 3, 1, 5 }));

    BlockOptions random;
    random.mode = BlockMode::random;
    random.randomMin = 5;
    random.randomMax = 9;
    random.seed = 3;
    BlockPlan c1 (random, {}), c2 (random, {});
    const auto r1 = run (c1, 10000);
    // Two plans built from the same seed draw the same sizes, and the sizes add up to exactly the
    // total.
    EXPECT_EQ (r1, run (c2, 10000));
    EXPECT_EQ (std::accumulate (r1.begin(), r1.end(), 0), 10000);

    // The last block is skipped, since the remainder may cut it below the minimum of 5.
    for (size_t i = 0; i + 1 < r1.size(); ++i)
    {
        EXPECT_GE (r1[i], 5);
        EXPECT_LE (r1[i], 9);
    }

    // A change point inside a block ends that block exactly there.
    BlockPlan d (fixed, { 150, 150, 30, 400 });
    // From 0, the cut at 30 ends the first block. 30 to 130 holds no cut, and 130 to 230 is cut at
    // 150, giving 20. Then come 150 to 250 and the last 50. The repeated 150 cuts only once, and
    // 400, past the end, does not cut at all.
    EXPECT_EQ (run (d, 300), (std::vector<int> { 30, 100, 20, 100, 50 }));
}

//==============================================================================
TEST (HostParameterIds, HashesAsTheVst3WrapperDoes)
{
    // The ID starts from 0 and, for each character, multiplies by 31 and adds the character's
    // code. So "x" is 120 and "ab" is 97·31+98.
    EXPECT_EQ (vst3ParamIdForString ("x"), 120u);
    EXPECT_EQ (vst3ParamIdForString ("ab"), 97u * 31u + 98u);

    // 32-bit wrap-around, then the top bit cleared.
    std::uint64_t h = 0;

    // The reference value is worked out here with the same multiply-and-add, keeping 32 bits at
    // each step and clearing bit 31 at the end. This covers a name long enough to wrap.
    for (const char c : std::string ("motionBeatSpeed"))
        h = (h * 31u + (unsigned char) c) & 0xffffffffu;

    EXPECT_EQ (vst3ParamIdForString ("motionBeatSpeed"), (std::uint32_t) (h & 0x7fffffffu));

    // Code points, not UTF-8 bytes, are hashed.
    EXPECT_EQ (vst3ParamIdForString ("\xc3\xa9"), 0xe9u);

    // The hash is case sensitive.
    EXPECT_NE (vst3ParamIdForString ("side"), vst3ParamIdForString ("Side"));
}

TEST (HostParameterIds, FourCharacterCodes)
{
    // Characters are packed into the highest byte first, and a short code is padded with spaces
    // (0x20). fourCharText goes back the other way, and it gives an empty string for 0x01020304.
    EXPECT_EQ (fourCharCode ("byps"), 0x62797073u);
    EXPECT_EQ (fourCharCode ("ab"), 0x61622020u);
    EXPECT_EQ (fourCharText (0x4d616e75u), "Manu");
    EXPECT_EQ (fourCharText (0x4d716876u), "Mqhv");
    EXPECT_EQ (fourCharText (0x01020304u), "");
}

//==============================================================================
TEST (HostJuceTrailer, SplitsOnlyATrailerWhoseSizeFits)
{
    // own state, int64 0, private data, its size (little-endian int64), id
    auto withTrailer = [] (const std::string& own, const std::string& privateData, std::uint64_t sizeField)
    {
        // Builds the own state, eight zero bytes, the private data, the size field written low
        // byte first, and then the id.
        std::string s = own + std::string (8, '\0') + privateData;

        for (int i = 0; i < 8; ++i)
            s += (char) ((sizeField >> (8 * i)) & 0xff);

        return s + "JUCEPrivateData";
    };

    struct Case
    {
        const char* what;
        std::string bytes;
        std::optional<std::size_t> length;
    };
    // When the trailer is well formed, the expected length is the size of the own state, 6 for
    // "<own/>". std::nullopt is expected in three cases: the size field claims more than the bytes
    // hold, the size field is all ones, or the bytes hold no whole trailer.
    const std::vector<Case> cases {
        // clang-format off
        { "own state and private data", withTrailer ("<own/>", "PRIV", 4),                 6 },
        { "empty private data",         withTrailer ("<own/>", "", 0),                     6 },
        { "no own state",               withTrailer ("", "PRIV", 4),                       0 },
        { "size beyond the bytes",      withTrailer ("<own/>", "PRIV", 15),                std::nullopt },
        { "size near 2^64",             withTrailer ("<own/>", "PRIV", ~(std::uint64_t) 0), std::nullopt },
        { "no trailer",                 "<own/>",                                          std::nullopt },
        { "id alone",                   "JUCEPrivateData",                                 std::nullopt },
        { "empty",                      "",                                                std::nullopt },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE adds the case's label to any failure reported inside this loop iteration.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (lengthBeforeJuceTrailer (c.bytes.data(), c.bytes.size()), c.length);
    }
}

//==============================================================================
TEST (HostJson, WriterOutputParsesBackExactly)
{
    JsonWriter w;
    // Writes one value of each kind, including escapes, a control character, a NaN and nested
    // containers. It then parses the text back to check that every value survives.
    w.beginObject();
    w.key ("text").value ("quote \" backslash \\ newline \n tab \t ctl \x01");
    w.key ("float").valueFloat (0.1f);
    w.key ("double").value (1.0 / 3.0);
    w.key ("nan").value (std::numeric_limits<double>::quiet_NaN());
    w.key ("big").value ((std::int64_t) 2147483647);
    w.key ("flag").value (true);
    w.key ("none").null();
    w.key ("empty").beginArray().endArray();
    w.key ("list").beginArray().value (1).beginObject().key ("a").value ("b").endObject().endArray();
    w.endObject();

    JsonValue v;
    std::string error;
    ASSERT_TRUE (JsonValue::parse (w.text(), v, error)) << error << "\n" << w.text();
    EXPECT_EQ (v["text"].asString(), "quote \" backslash \\ newline \n tab \t ctl \x01");
    // The number is narrowed to float before comparing, so 0.1f must be written with enough digits
    // to restore the same float.
    EXPECT_EQ ((float) v["float"].asNumber(), 0.1f);
    EXPECT_EQ (v["double"].asNumber(), 1.0 / 3.0);
    // A NaN has no JSON form and is read back as null.
    EXPECT_TRUE (v["nan"].isNull());
    EXPECT_EQ (v["big"].asInt(), 2147483647);
    EXPECT_TRUE (v["flag"].asBool());
    EXPECT_TRUE (v["none"].isNull());
    EXPECT_TRUE (v["empty"].isArray());
    EXPECT_EQ (v["empty"].size(), 0u);
    EXPECT_EQ (v["list"][1]["a"].asString(), "b");
    // A missing key and an index past the end both give a null value rather than a failure.
    EXPECT_TRUE (v["missing"].isNull());
    EXPECT_TRUE (v["list"][7].isNull());

    // Keys keep their order.
    EXPECT_EQ (v.members().front().first, "text");
    EXPECT_EQ (v.members().back().first, "list");
}

TEST (HostJson, ReaderDecodesEscapes)
{
    JsonValue v;
    std::string error;
    ASSERT_TRUE (JsonValue::parse (R"(["\u00e9\ud83d\ude00\/", -0.5e1, 0])", v, error)) << error;
    EXPECT_EQ (v[0].asString(), "\xc3\xa9\xf0\x9f\x98\x80/");
    EXPECT_EQ (v[1].asNumber(), -5.0);
    EXPECT_EQ (v[2].asNumber(), 0.0);
}

TEST (HostJson, ReaderRefusesMalformedDocuments)
{
    // Each document must be refused with a message. The cases cover trailing commas, an unquoted
    // key, a missing colon and an unterminated string. They also cover a leading zero, incomplete
    // numbers and literals, content after the value, an unknown escape, lone surrogate halves, a
    // raw tab inside a string, and arrays nested 300 deep.
    const std::vector<std::string> bad { "",
                                         "{",
                                         "[1,]",
                                         "{\"a\":1,}",
                                         "{\"a\" 1}",
                                         "{a:1}",
                                         "\"open",
                                         "01",
                                         "1.",
                                         "-",
                                         "1e",
                                         "tru",
                                         "[1] 2",
                                         "\"\\x\"",
                                         "\"\\ud800\"",
                                         "\"\\udc00\"",
                                         "\"tab\there\"",
                                         std::string (300, '[') + std::string (300, ']') };

    for (const auto& text : bad)
    {
        JsonValue v;
        std::string error;
        EXPECT_FALSE (JsonValue::parse (text, v, error)) << text;
        EXPECT_FALSE (error.empty()) << text;
    }
}

//==============================================================================
TEST (HostPlayHeadClock, AdvancesWhilePlayingAndWrapsInsideTheLoop)
{
    // A start of 1.0 quarter note at 120 bpm is 0.5 s in. So the sample count starts at 24000 at
    // 48 kHz, not at 0.
    PlayHeadOptions o;
    o.bpm = 120.0; // 2 quarter notes per second
    o.ppqStart = 1.0;
    PlayHeadClock clock (o, 48000.0);
    EXPECT_EQ (clock.samples(), 24000);
    EXPECT_DOUBLE_EQ (clock.seconds(), 0.5);

    clock.advance (12000); // a quarter second: half a quarter note
    // Position and sample count advance together, giving 1.5 quarter notes and 36000 samples.
    EXPECT_DOUBLE_EQ (clock.ppq(), 1.5);
    EXPECT_EQ (clock.samples(), 36000);

    o.looping = true;
    o.loopStartPpq = 4.0;
    o.loopEndPpq = 6.0;
    o.ppqStart = 5.5;
    PlayHeadClock loop (o, 48000.0);
    // Samples follow the wrapped position, not the time played. 5.0 quarter notes is 2.5 s, or
    // 120000 samples, not the 168000 that 7.0 would give.
    loop.advance (36000); // +1.5 quarter notes: 7.0 wraps to 5.0
    EXPECT_DOUBLE_EQ (loop.ppq(), 5.0);
    EXPECT_EQ (loop.samples(), 120000);

    o.looping = false;
    o.playing = false;
    PlayHeadClock stopped (o, 48000.0);
    // While stopped, advancing leaves the position at its start of 5.5.
    stopped.advance (48000);
    EXPECT_DOUBLE_EQ (stopped.ppq(), 5.5);

    o.playing = true;
    o.bpm = 0.0; // no tempo: samples run, the position stands
    PlayHeadClock noTempo (o, 48000.0);
    // Without a tempo, the start position cannot become a time, so the sample count starts at 0
    // and then counts the 480 samples.
    noTempo.advance (480);
    EXPECT_EQ (noTempo.samples(), 480);
    EXPECT_DOUBLE_EQ (noTempo.ppq(), 5.5);
}

TEST (HostPlayHeadClock, StopsStartsAndJumpsWhenTheHostSays)
{
    PlayHeadOptions o;
    o.bpm = 120.0;
    // The defaults play from sample 0. While stopped, the 480 samples are not counted; after
    // restarting, they are.
    PlayHeadClock clock (o, 48000.0);
    EXPECT_TRUE (clock.isPlaying());
    clock.setPlaying (false);
    clock.advance (480);
    EXPECT_EQ (clock.samples(), 0);
    clock.setPlaying (true);
    clock.advance (480);
    EXPECT_EQ (clock.samples(), 480);

    // locate moves both the position and the sample count, and later advances continue from the
    // new place. 24000 samples are half a second, which adds one quarter note.
    clock.locate (3.0); // 1.5 s at 2 quarter notes per second
    EXPECT_EQ (clock.samples(), 72000);
    EXPECT_DOUBLE_EQ (clock.ppq(), 3.0);
    clock.advance (24000);
    EXPECT_DOUBLE_EQ (clock.ppq(), 4.0);
}

TEST (HostPlayHeadClock, BarStartFollowsTheTimeSignature)
{
    // A bar spans numerator × 4 / denominator quarter notes, and the bar start is the last whole
    // bar at or before the position. At 7.25 in 3/4, bars of 3 give a start of 6.0. In 7/8, bars
    // are 3.5 long, and two of them reach 7.0.
    PlayHeadOptions o;
    o.ppqStart = 7.25;
    o.timeSigNumerator = 3; // 3/4: bars of 3 quarter notes
    o.timeSigDenominator = 4;
    EXPECT_DOUBLE_EQ (PlayHeadClock (o, 44100.0).lastBarStartPpq(), 6.0);

    o.timeSigNumerator = 7; // 7/8: bars of 3.5 quarter notes
    o.timeSigDenominator = 8;
    EXPECT_DOUBLE_EQ (PlayHeadClock (o, 44100.0).lastBarStartPpq(), 7.0);
}
