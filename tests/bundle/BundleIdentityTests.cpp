// What a DAW learns when it scans and opens the bundle: identity, classes,
// buses, accepted layouts and the latency it must compensate.
#include "BundleTestSupport.h"

#include <gtest/gtest.h>

using namespace bundletest;

TEST (BundleIdentity, NameVendorVersionAndCategory)
{
    const auto& plugin = bundleInfo()["plugin"];
    EXPECT_EQ (plugin["name"].asString(), "QEV Sonarith");
    EXPECT_EQ (plugin["vendor"].asString(), "Trellaxo");
    EXPECT_EQ (plugin["version"].asString(), "1.1.0");
    EXPECT_EQ (plugin["category"].asString(), "Fx|Spatial");
    EXPECT_EQ (plugin["format"].asString(), "VST3");
    EXPECT_FALSE (plugin["isInstrument"].asBool (true));
    EXPECT_EQ (plugin["manufacturerCode"].asString(), "Manu");
    EXPECT_EQ (plugin["pluginCode"].asString(), "Mqhv");
}

TEST (BundleIdentity, FactoryExportsTheComponentAndItsController)
{
    const auto& factory = bundleInfo()["factory"];
    ASSERT_TRUE (factory["ok"].asBool()) << factory["error"].asString();
    EXPECT_EQ (factory["vendor"].asString(), "Trellaxo");

    // Class IDs in the framework's scheme end in the codes "Manu" and "Mqhv".
    struct Expected
    {
        const char* category;
        const char* cid;
    };
    const Expected expected[] { { "Audio Module Class", "ABCDEF019182FAEB4D616E754D716876" },
                                { "Component Controller Class", "ABCDEF011234ABCD4D616E754D716876" } };

    const auto& classes = factory["classes"];
    ASSERT_EQ (classes.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        const auto& c = classes[i];
        EXPECT_EQ (c["category"].asString(), expected[i].category);
        EXPECT_EQ (c["cid"].asString(), expected[i].cid);
        EXPECT_EQ (c["name"].asString(), "QEV Sonarith");
        EXPECT_EQ (c["vendor"].asString(), "Trellaxo");
        EXPECT_EQ (c["version"].asString(), "1.1.0");
        EXPECT_EQ (c["subCategories"].asString(), "Fx|Spatial");
    }
}

TEST (BundleIdentity, NoMidiAndNoTail)
{
    const auto& plugin = bundleInfo()["plugin"];
    EXPECT_FALSE (plugin["acceptsMidi"].asBool (true));
    EXPECT_FALSE (plugin["producesMidi"].asBool (true));
    EXPECT_EQ (plugin["tailSeconds"].asNumber (-1), 0.0);
}

TEST (BundleBuses, OneStereoInputAndOneStereoOutput)
{
    const auto& buses = bundleInfo()["buses"];
    ASSERT_EQ (buses["inputs"].size(), 1u);
    ASSERT_EQ (buses["outputs"].size(), 1u);

    EXPECT_EQ (buses["inputs"][0]["name"].asString(), "Input");
    EXPECT_EQ (buses["inputs"][0]["defaultLayout"].asString(), "stereo");
    EXPECT_TRUE (buses["inputs"][0]["enabledByDefault"].asBool());

    EXPECT_EQ (buses["outputs"][0]["name"].asString(), "Output");
    EXPECT_EQ (buses["outputs"][0]["defaultLayout"].asString(), "stereo");
    EXPECT_TRUE (buses["outputs"][0]["enabledByDefault"].asBool());
}

TEST (BundleBuses, MonoOrStereoInIntoStereoOutOnly)
{
    // A disabled bus is no layout question in VST3 (buses are switched off
    // separately from their speaker arrangement), so only arrangements are
    // checked here.
    struct Case
    {
        const char* input;
        const char* output;
        bool accepted;
    };
    const Case cases[] { // clang-format off
        { "mono",   "stereo", true },
        { "stereo", "stereo", true },
        { "stereo", "mono",   false },
        { "mono",   "mono",   false },
        { "stereo", "5.1",    false },
        { "5.1",    "stereo", false } };
    // clang-format on

    const auto& layouts = bundleInfo()["layouts"];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.input) + " -> " + c.output);
        bool found = false;

        for (const auto& l : layouts.items())
        {
            if (l["input"].asString() == c.input && l["output"].asString() == c.output)
            {
                found = true;
                EXPECT_EQ (l["accepted"].asBool (! c.accepted), c.accepted);
            }
        }

        EXPECT_TRUE (found);
    }
}

TEST (BundleLatency, OneEngineFrameAtEveryRate)
{
    // N = 256 · max (1, floor (rate / 44100)): the output lags by one frame and
    // the plug-in says so, also below 44.1 kHz where the frame stays 256.
    struct Case
    {
        double rate;
        int samples;
    };
    const Case cases[] { { 22050, 256 }, { 44100, 256 }, { 48000, 256 },
                         { 88200, 512 }, { 96000, 512 }, { 192000, 1024 } };

    for (const char* block : { "64", "512", "4096" })
    {
        const auto info = runHostJson ({ "info", bundlePath(), "--no-probe", "--block", block, "--rate",
                                         "22050,44100,48000,88200,96000,192000" });
        const auto& latency = info["latency"];
        ASSERT_EQ (latency.size(), std::size (cases));

        for (size_t i = 0; i < std::size (cases); ++i)
        {
            SCOPED_TRACE (std::to_string (cases[i].rate) + " Hz, block " + block);
            EXPECT_EQ (latency[i]["sampleRate"].asNumber(), cases[i].rate);
            EXPECT_EQ (latency[i]["samples"].asInt (-1), cases[i].samples);          // what the DAW is told
            EXPECT_EQ (latency[i]["componentSamples"].asInt (-1), cases[i].samples); // what the processor answers
        }
    }
}
