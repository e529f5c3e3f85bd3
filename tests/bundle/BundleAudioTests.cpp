// Audio through the bundle as a DAW drives it, and the host's own behaviour
// on bad input. These hold the output to what any rendering must give:
// stereo, finite, as long as the input; what the sound is, is tested in
// BundleRoomTests.cpp.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{

    // Holds the report's output section to two stereo channels of exactly `samples` length, with
    // nothing non-finite anywhere, and checks each channel's summary too.
    void expectFiniteStereo (const JsonValue& json, std::int64_t samples)
    {
        const auto& output = json["output"];
        EXPECT_EQ (output["channels"].asInt(), 2);
        EXPECT_EQ (output["layout"].asString(), "stereo");
        EXPECT_EQ (output["samples"].asInt (-1), samples);
        EXPECT_TRUE (output["allFinite"].asBool());
        // ASSERT rather than EXPECT, so the per-channel loop below only runs over exactly the two
        // summaries.
        ASSERT_EQ (output["channelSummaries"].size(), 2u);

        for (const auto& ch : output["channelSummaries"].items())
        {
            EXPECT_EQ (ch["nonFinite"].asInt (-1), 0);
            EXPECT_TRUE (ch["peak"].isNumber());
        }
    }

} // namespace

// Each case is a host command line; the input layout follows --channels, and the output must be
// stereo at the input's length. Derived lengths: 0.25 s at 96 kHz gives 24000 samples, and the
// last case gives 3441, which is its 3000 samples plus a 0.01 s tail (441 samples at 44.1 kHz).
// That case has no --channels yet reads as stereo.
TEST (BundleAudio, FiniteFullLengthStereoOutputForMonoAndStereoInput)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string inputLayout;
        std::int64_t samples;
    };

    // The block options vary the cut: a fixed pattern (1, 7, 300, 4096), random sizes between 1
    // and 2048 with a fixed seed, or a fixed size. This lets uneven and tiny blocks reach the
    // plug-in.
    const std::vector<Case> cases {
        // clang-format off
        { { "--signal", "sine", "--channels", "2", "--rate", "44100", "--samples", "44100" },                 "stereo", 44100 },
        { { "--signal", "noise", "--channels", "1", "--rate", "48000", "--samples", "9000",
            "--block-pattern", "1,7,300,4096" },                                                              "mono",   9000 },
        { { "--signal", "impulse", "--channels", "2", "--rate", "96000", "--length", "0.25",
            "--random-blocks", "1:2048", "--block-seed", "11" },                                              "stereo", 24000 },
        { { "--signal", "noise", "--channels", "2", "--rate", "22050", "--samples", "5000", "--block", "64" }, "stereo", 5000 },
        { { "--signal", "silence", "--channels", "1", "--rate", "192000", "--samples", "20000",
            "--block", "4096", "--offline" },                                                                 "mono",   20000 },
        { { "--signal", "sine", "--samples", "3000", "--tail", "0.01", "--stopped", "--no-playhead" },        "stereo", 3441 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        std::vector<std::string> args { "render", bundlePath() };
        args.insert (args.end(), c.args.begin(), c.args.end());
        // The trace shows the second and fourth arguments, which are the signal and channel count
        // for most cases.
        SCOPED_TRACE (c.args[1] + " " + c.args[3]);

        const auto json = runHostJson (args);
        EXPECT_EQ (json["input"]["layout"].asString(), c.inputLayout);
        EXPECT_EQ (json["input"]["samples"].asInt (-1), c.samples);
        expectFiniteStereo (json, c.samples);
    }
}

// A 4800-sample mono ramp rendered in blocks of 333, which leaves a short final block of 138 (4800
// = 14 × 333 + 138). The output file is then read back.
TEST (BundleAudio, WritesAndReadsFloatWavFiles)
{
    TempDir dir;

    // A mono input file at 48 kHz: the host takes the rate and the layout from it.
    std::vector<float> ramp (4800);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) std::sin (0.01 * (double) i);

    const auto input = dir.write ("in.wav", floatWav ({ ramp }, 48000));
    const auto output = dir.file ("out.wav");
    // No --rate is given, so 48000 in the report can only have come from the input file.
    const auto json = runHostJson ({ "render", bundlePath(), "--input", input, "--output", output, "--block", "333" });

    EXPECT_EQ (json["sampleRate"].asNumber(), 48000.0);
    EXPECT_EQ (json["input"]["channels"].asInt(), 1);
    EXPECT_EQ (json["input"]["layout"].asString(), "mono");
    expectFiniteStereo (json, 4800);

    WavData wav;
    ASSERT_TRUE (readFloatWav (output, wav));
    // Format tag 3 is the WAV code for IEEE float samples.
    EXPECT_EQ (wav.formatTag, 3);
    EXPECT_EQ (wav.bitsPerSample, 32);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    // ASSERT first, so indexing samples[0] below is in range.
    ASSERT_EQ (wav.samples.size(), 2u);
    EXPECT_EQ (wav.samples[0].size(), 4800u);

    for (const auto& ch : wav.samples)
        for (const float v : ch)
            ASSERT_TRUE (std::isfinite (v));

    // A file whose rate differs from --rate is refused rather than resampled.
    const auto mismatch = runHost ({ "render", bundlePath(), "--input", input, "--rate", "44100" });
    EXPECT_EQ (mismatch.exitCode, 1);
    // The error must name the file's rate, 48000, so the user sees why the file was refused.
    EXPECT_NE (mismatch.err.find ("48000"), std::string::npos) << mismatch.err;
}

// Assignments appear here in command order: motionRun at sample 1000 comes after master_gain at
// 0.25 s. Yet the report lists the changes sorted: 0.25 s × 44100 = 11025 lands between 1000 and
// 15000.
TEST (BundleAudio, ParameterChangesLandAtTheirSample)
{
    const auto json = runHostJson ({ "render",         bundlePath(),
                                     "--samples",      "20000",
                                     "--block",        "512",
                                     "master_gain=-6", "--at",
                                     "0.25",           "master_gain=-12.5",
                                     "--at-sample",    "1000",
                                     "motionRun=1",    "--at-sample",
                                     "15000",          "HRTFGain=3",
                                     "--tempo",        "96",
                                     "--ppq",          "3",
                                     "--loop",         "2:6",
                                     "--time-sig",     "7/8" });

    const auto& changes = json["changes"];
    // ASSERT, because the loop below indexes three changes.
    ASSERT_EQ (changes.size(), 3u);

    // Sorted by sample, each applied exactly where it falls (blocks are cut there).
    const std::int64_t expected[] { 1000, 11025, 15000 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (changes[i]["sample"].asInt(), expected[i]);
        // The requested sample and the sample it was applied at must match. Neither 1000 nor 11025
        // is a multiple of 512, so this only holds if blocks are split at each change.
        EXPECT_EQ (changes[i]["appliedAtSample"].asInt(), expected[i]);
    }

    // The first assignment is the plain master_gain=-6 given before any --at, applied as given.
    EXPECT_EQ (json["assignments"][0]["appliedPlain"].asNumber(), -6.0);

    const auto& after = json["parametersAfter"];
    // The indices 16, 24 and 19 are positions in the plug-in's parameter list, which the trailing
    // comments name. A reorder of parameters moves them.
    EXPECT_NEAR (after[16]["value"]["plain"].asNumber (NAN), -12.5, 1e-5); // master_gain
    EXPECT_EQ (after[24]["value"]["text"].asString(), "On");               // motionRun
    EXPECT_NEAR (after[19]["value"]["plain"].asNumber (NAN), 3.0, 1e-5);   // HRTFGain
    expectFiniteStereo (json, 20000);
}

TEST (BundleHost, ClearErrorsAndExitCodes)
{
    TempDir dir;

    // Exit code 1 marks a bad bundle, parameter or file; 2 marks bad usage (an invalid option
    // value or an unknown command).
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };

    const std::vector<Case> cases {
        // clang-format off
        { { "info", dir.file ("missing.vst3") },                          1, "no such bundle" },
        { { "info", dir.write ("plain.txt", "x") },                       1, "not a VST3 bundle" },
        { { "render", bundlePath(), "nosuchparam=1" },                    1, "no parameter" },
        { { "render", bundlePath(), "--input", dir.file ("none.wav") },   1, "cannot read" },
        { { "state", bundlePath(), "--load", dir.file ("none.bin") },     1, "cannot read" },
        { { "render", bundlePath(), "--block", "0" },                     2, "--block" },
        { { "frobnicate" },                                               2, "unknown command" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        std::string command;

        for (const auto& a : c.args)
            command += a + " ";

        SCOPED_TRACE (command);
        const auto run = runHost (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
        // A failing run must print nothing on standard output, so only the error text reaches
        // standard error.
        EXPECT_TRUE (run.out.empty()) << run.out;
    }

    // Help goes to standard output with exit 0 and documents the --at option.
    const auto help = runHost ({ "help", "render" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_NE (help.out.find ("--at SECONDS"), std::string::npos);
}

// width=100 still renders (exit 0), warns about clamping on standard error, and keeps the JSON
// report on standard output. It is applied as 30, the value the range clamps it to.
TEST (BundleHost, OutOfRangeValuesAreClampedWithAWarning)
{
    const auto run = runHost ({ "render", bundlePath(), "--samples", "64", "width=100", "--json" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_NE (run.err.find ("clamped"), std::string::npos) << run.err;

    JsonValue json;
    std::string error;
    ASSERT_TRUE (JsonValue::parse (run.out, json, error)) << error;
    EXPECT_EQ (json["assignments"][0]["appliedPlain"].asNumber(), 30.0);
}
