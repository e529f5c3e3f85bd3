// The treble and bass boost switches heard through the built bundle with no
// editor open: the processor writes the switches' curve into the output
// equaliser's bands, so a host that automates a switch hears it.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace bundletest;

namespace
{

    constexpr int sampleRate = 44100;

    // Probe tones at band centres (31.25 Hz x 2^m). A window of 0.64 s holds a
    // whole number of periods of every one of them, so each is read without
    // leakage from the others.
    const std::vector<double> probeHz { 31.25, 62.5, 125.0, 500.0, 2000.0, 4000.0, 8000.0 };
    constexpr int windowStart = 2 * sampleRate;
    constexpr int windowLength = 28224;

    std::vector<float> probeSignal (double seconds)
    {
        std::vector<float> samples ((size_t) (seconds * sampleRate));
        for (size_t n = 0; n < samples.size(); ++n)
        {
            double s = 0.0;
            for (double f : probeHz)
                s += 0.05 * std::sin (2.0 * M_PI * f * (double) n / sampleRate);
            samples[n] = (float) s;
        }
        return samples;
    }

    // Power of one probe tone in the output window, summed over both ears.
    double tonePower (const WavData& wav, double hz)
    {
        double power = 0.0;
        for (const auto& channel : wav.samples)
        {
            std::complex<double> sum;
            for (int n = 0; n < windowLength; ++n)
                sum += (double) channel[(size_t) (windowStart + n)]
                        * std::polar (1.0, -2.0 * M_PI * hz * n / sampleRate);
            power += std::norm (sum);
        }
        return power;
    }

    WavData renderWith (const TempDir& dir, const std::string& input, const std::string& name,
                        const std::vector<std::string>& assignments)
    {
        // Offline, as an export: a block that finds the room still to be
        // built (its first build after the host's changes) builds it or
        // waits for it, whatever the plug-in's message thread is doing, so
        // the render proper starts with the room heard. The bands heard
        // follow the switches on the audio thread itself.
        std::vector<std::string> args { "render", bundlePath(), "--input",  input,          "--block",
                                        "512",    "--offline",  "--output", dir.file (name) };
        args.insert (args.end(), assignments.begin(), assignments.end());

        const auto run = runHost (args);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        WavData wav;
        EXPECT_TRUE (readFloatWav (dir.file (name), wav)) << name;
        return wav;
    }

} // namespace

TEST (BundleBoost, EachSwitchLiftsItsBandsByItsCurveWithNoEditorOpen)
{
    TempDir dir;
    const auto input = dir.write ("probe.wav", floatWav ({ probeSignal (3.0) }, sampleRate));
    const auto plain = renderWith (dir, input, "plain.wav", {});
    ASSERT_EQ (plain.channels, 2);
    ASSERT_GE (plain.samples[0].size(), (size_t) (windowStart + windowLength));

    // Expected lift in dB at each probe tone; the equaliser meets a boost
    // curve within 0.5 dB at its band centres.
    struct Case
    {
        const char* name;
        std::vector<std::string> switches;
        std::vector<double> liftDb;
    };
    const Case cases[] = {
        { "treble", { "trebleBoost=1" }, { 0, 0, 0, 0, 1, 5, 3 } },
        { "bass", { "bassBoost=1" }, { 3, 3, 2, 0, 0, 0, 0 } },
        { "both", { "trebleBoost=1", "bassBoost=1" }, { 3, 3, 2, 0, 1, 3, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto boosted = renderWith (dir, input, std::string (c.name) + ".wav", c.switches);
        ASSERT_EQ (boosted.channels, 2);
        ASSERT_GE (boosted.samples[0].size(), (size_t) (windowStart + windowLength));
        for (size_t i = 0; i < probeHz.size(); ++i)
        {
            const double plainPower = tonePower (plain, probeHz[i]);
            ASSERT_GT (plainPower, 1.0e-6) << probeHz[i] << " Hz reaches the output";
            const double lift = 10.0 * std::log10 (tonePower (boosted, probeHz[i]) / plainPower);
            EXPECT_NEAR (lift, c.liftDb[i], 0.5) << probeHz[i] << " Hz";
        }
    }
}
