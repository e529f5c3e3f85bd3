// Saved state through the VST3 wrapper: the saved block, the round trip
// between instances, and blobs a DAW may hand back that are not (or not
// quite) the plug-in's own.
#include "BundleTestSupport.h"
#include "tests/shared/StateTexts.h"
#include "tests/shared/ValueTreeBytes.h"
#include "tests/support/ParameterTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace bundletest;
using namespace qev::test;

namespace
{

    // Non-default values set before a blob is applied, so that a blob that
    // wrongly resets parameters to their defaults shows. The host's sets are
    // taken in order: the preset sets its room, and the width and the left
    // wall set afterwards choose "Custom" (18).
    const std::vector<std::string> startValues { "roomPreset=7", "width=20", "left=0.3", "x=2.5", "eq_band_2=-4.5" };
    constexpr double custom = 18.0;

    // Every parameter at its default, as the plug-in saves it. The values point
    // into `storage`, which must outlive the result.
    std::vector<ParamValue> defaultParams (std::vector<std::string>& storage)
    {
        std::vector<ParamValue> params;
        storage.clear();
        storage.reserve (parameterTable().size());

        for (const auto& row : parameterTable())
        {
            char buffer[32];
            std::snprintf (buffer, sizeof (buffer), "%.9g", row.defaultValue);
            storage.push_back (buffer);
        }

        for (size_t i = 0; i < parameterTable().size(); ++i)
            params.push_back ({ parameterTable()[i].id, storage[i].c_str() });

        return params;
    }

    struct LoadResult
    {
        JsonValue json;
        std::map<std::string, double> after; // plain values after the load, by ID
    };

    LoadResult loadBlob (const std::string& blob, const std::vector<std::string>& assignments = startValues)
    {
        TempDir dir;
        std::vector<std::string> args { "state", bundlePath(), "--load", dir.write ("blob.bin", blob) };
        args.insert (args.end(), assignments.begin(), assignments.end());

        LoadResult r;
        r.json = runHostJson (args);

        for (const auto& p : r.json["parameters"].items())
            if (p["id"].isString())
                r.after[p["id"].asString()] = p["after"]["plain"].asNumber (NAN);

        return r;
    }

    // The next save still holds every parameter exactly once, each with a
    // finite value, and the instance still processes audio. (PARAM children
    // that name no parameter are carried along by the framework; they change
    // nothing.)
    void expectHealthyAfterwards (const JsonValue& json, const std::string& root = "zqMH3DParams2")
    {
        const auto& next = json["nextSave"];
        EXPECT_TRUE (next["isXml"].asBool());
        EXPECT_EQ (next["root"].asString(), root);

        std::map<std::string, std::vector<std::string>> saved;

        for (const auto& p : next["params"].items())
            saved[p["id"].asString()].push_back (p["value"].isNull() ? std::string ("(none)") : p["value"].asString());

        for (const auto& row : parameterTable())
        {
            const auto& values = saved[row.id];
            ASSERT_EQ (values.size(), 1u) << row.id;

            char* end = nullptr;
            const double v = std::strtod (values[0].c_str(), &end);
            EXPECT_TRUE (! values[0].empty() && end == values[0].c_str() + values[0].size() && std::isfinite (v))
                    << row.id << " saved as '" << values[0] << "'";
        }

        EXPECT_EQ (json["afterProcessing"]["blocksProcessed"].asInt(), 16);
        EXPECT_TRUE (json["afterProcessing"]["allFinite"].asBool());
        EXPECT_EQ (json["afterProcessing"]["state"]["paramsWithoutValue"].asInt (-1), 0);
    }

    void expectNothingChanged (const LoadResult& r)
    {
        EXPECT_EQ (r.json["changedCount"].asInt (-1), 0);

        for (const auto& p : r.json["parameters"].items())
            EXPECT_FALSE (p["changed"].asBool (true)) << p["name"].asString();

        EXPECT_DOUBLE_EQ (r.after.at ("width"), 20.0);
        EXPECT_NEAR (r.after.at ("left"), 0.3, 1e-6);
        EXPECT_NEAR (r.after.at ("x"), 2.5, 1e-6);
        EXPECT_DOUBLE_EQ (r.after.at ("roomPreset"), custom);
        EXPECT_NEAR (r.after.at ("eq_band_2"), -4.5, 1e-6);
    }

    std::string savedProcessorBlob (const std::vector<std::string>& assignments)
    {
        TempDir dir;
        const auto file = dir.file ("saved.bin");
        std::vector<std::string> args { "state", bundlePath(), "--save", file };
        args.insert (args.end(), assignments.begin(), assignments.end());
        const auto run = runHost (args);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return withoutJuceTrailer (readFile (file));
    }

    std::uint32_t lengthField (const std::string& blob)
    {
        std::uint32_t v = 0;
        std::memcpy (&v, blob.data() + 4, 4);
        return v;
    }

    // The text of the wrapper's bypass after a load.
    std::string bypassAfter (const LoadResult& r)
    {
        for (const auto& p : r.json["parameters"].items())
            if (p["isBypass"].asBool())
                return p["after"]["text"].asString();

        return "(no bypass)";
    }

    // The end of the framework VST3 layer's trailer: the private data's size as
    // a little-endian int64 (true or forged), then the layer's identifier.
    std::string withTrailerSizeField (std::string blob, std::uint64_t size)
    {
        for (int i = 0; i < 8; ++i)
            blob += (char) ((size >> (8 * i)) & 0xff);
        return blob + "JUCEPrivateData";
    }

} // namespace

TEST (BundleState, FreshInstanceSavesEveryDefaultInBinaryXml)
{
    const auto blob = savedProcessorBlob ({});
    ASSERT_GT (blob.size(), 9u);
    EXPECT_EQ (blob.substr (0, 4), "VC2!");
    EXPECT_EQ (lengthField (blob), blob.size() - 9);
    EXPECT_EQ (blob.back(), '\0');

    const auto text = blob.substr (8, blob.size() - 9);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <zqMH3DParams2>", 0), 0u) << text.substr (0, 80);
    EXPECT_EQ (text.find ('\n'), std::string::npos);

    const auto json = runHostJson ({ "state", bundlePath() });
    const auto& saved = json["saved"];
    EXPECT_EQ (saved["root"].asString(), "zqMH3DParams2");
    ASSERT_EQ (saved["params"].size(), 58u);

    std::map<std::string, double> values;

    for (const auto& p : saved["params"].items())
        values[p["id"].asString()] = std::strtod (p["value"].asString().c_str(), nullptr);

    for (const auto& row : parameterTable())
    {
        ASSERT_EQ (values.count (row.id), 1u) << row.id;
        EXPECT_NEAR (values[row.id], row.defaultValue, 1e-6 * std::max (1.0, std::fabs (row.defaultValue))) << row.id;
    }
}

TEST (BundleState, RoundTripThroughTheWrapperRestoresEveryParameter)
{
    // The host's sets are taken in order. The room first: preset 24 sets its
    // twelve values (14.5 x 9.64 x 12 m), the width, the ceiling and the
    // cut-off set afterwards choose "Custom" (18). Then the spherical set,
    // and x, y, z set afterwards lead: x keeps its value, z 4 lies beyond the
    // front wall at 9.64 / 2.5 / 2 = 1.928 m and stops there, and the
    // spherical set follows the point (-3.25, 0, 1.928): azimuth
    // atan2 (-3.25, 1.928) = -59.32, distance 3.7788.
    const std::vector<std::string> assignments { "distScaler=2.5",
                                                 "roomPreset=24",
                                                 "width=25.5",
                                                 "ceiling=0.05",
                                                 "cutOff_freq=1234",
                                                 "azimuth=-135.5",
                                                 "distance=7.5",
                                                 "x=-3.25",
                                                 "z=4",
                                                 "master_gain=-12.5",
                                                 "input_balance=0.25",
                                                 "motionSpeed=17",
                                                 "motionRun=1",
                                                 "motionPreset=9",
                                                 "eq_band_10=19.5",
                                                 "standardQuality=0",
                                                 "HiResSize=0",
                                                 "motionBeatSpeed=0.75",
                                                 "Bypass=1" };

    std::vector<std::string> args { "state", bundlePath() };
    args.insert (args.end(), assignments.begin(), assignments.end());
    const auto json = runHostJson (args);

    EXPECT_TRUE (json["ok"].asBool());
    EXPECT_EQ (json["mismatches"].asInt (-1), 0);

    // The values really moved away from the defaults before the round trip.
    const std::map<std::string, double> expected {
        { "distScaler", 2.5 },  { "x", -3.25 },         { "z", 1.928 },           { "azimuth", -59.32 },
        { "distance", 3.7788 }, { "width", 25.5 },      { "length", 9.64 },       { "height", 12 },
        { "ceiling", 0.05 },    { "roomPreset", 18 },   { "master_gain", -12.5 }, { "cutOff_freq", 1234 },
        { "motionPreset", 9 },  { "eq_band_10", 19.5 }, { "standardQuality", 0 }, { "motionBeatSpeed", 0.75 }
    };

    for (const auto& p : json["parameters"].items())
    {
        EXPECT_TRUE (p["match"].asBool()) << p["name"].asString();

        const auto it = expected.find (p["id"].asString());

        if (it != expected.end())
        {
            EXPECT_NEAR (p["saved"]["plain"].asNumber (NAN), it->second, 1e-4) << it->first;
            EXPECT_NEAR (p["restored"]["plain"].asNumber (NAN), it->second, 1e-4) << it->first;
        }

        if (p["isBypass"].asBool())
        {
            EXPECT_EQ (p["restored"]["text"].asString(), "On"); // the wrapper's own trailer
        }
    }
}

TEST (BundleState, OwnSavedBlockLoadsIntoAnotherInstance)
{
    // Control for the refusal cases below: a real block is accepted. Preset
    // 3 sets its room, the width and the front wall set afterwards choose
    // "Custom"; the left wall is saved as the preset set it.
    const auto blob = savedProcessorBlob ({ "roomPreset=3", "width=9.5", "front=0.1" });
    const auto r = loadBlob (blob);
    EXPECT_DOUBLE_EQ (r.after.at ("width"), 9.5);
    EXPECT_NEAR (r.after.at ("front"), 0.1, 1e-6);
    EXPECT_DOUBLE_EQ (r.after.at ("roomPreset"), custom);
    EXPECT_NEAR (r.after.at ("left"), 0.7, 1e-6);
    expectHealthyAfterwards (r.json);
}

TEST (BundleState, MalformedBlocksAreRefusedWithEveryValueIntact)
{
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    const auto goodText = stateXml ("zqMH3DParams2", params);
    const auto good = binaryXml (goodText);

    struct Case
    {
        const char* what;
        std::string blob;
    };
    const std::vector<Case> cases {
        // clang-format off
        { "truncated in the text",          good.substr (0, good.size() / 2) },
        { "truncated in the header",        good.substr (0, 6) },
        { "exactly 8 bytes",                good.substr (0, 8) },
        { "foreign magic",                  "RIFF" + good.substr (4) },
        { "zero first text byte",           binaryXmlWithLength (std::string (1, '\0') + goodText, (std::int32_t) goodText.size() + 1) },
        { "length field zero",              binaryXmlWithLength (goodText, 0) },
        { "negative length field",          binaryXmlWithLength (goodText, -5) },
        { "text that is not XML",           binaryXml ("this is not xml at all") },
        { "XML cut before its end",         binaryXml (goodText.substr (0, goodText.size() - 20)) },
        { "another plug-in's root",         binaryXml (stateXml ("OtherPluginState", params)) },
        { "a processing instruction inside", binaryXml ("<zqMH3DParams2><?pi?>text</zqMH3DParams2>") },
        { "empty",                          "" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = loadBlob (c.blob);
        expectNothingChanged (r);
        expectHealthyAfterwards (r.json);
    }
}

TEST (BundleState, ValuesThatAreNotCompleteFiniteNumbersCountAsMissing)
{
    for (const char* bad : { "nan", "inf", "-inf", "abc", "12abc", "" })
    {
        SCOPED_TRACE (std::string ("width=\"") + bad + "\"");
        std::vector<std::string> storage;
        auto params = defaultParams (storage);
        params[7].value = bad;     // width
        params[12].value = "0.25"; // front: a good value in the same block is applied

        const auto r = loadBlob (binaryXml (stateXml ("zqMH3DParams2", params)));
        EXPECT_DOUBLE_EQ (r.after.at ("width"), 20.0);  // kept
        EXPECT_NEAR (r.after.at ("front"), 0.25, 1e-6); // applied
        EXPECT_NEAR (r.after.at ("left"), 0.75, 1e-6);  // applied (the block's default)
        expectHealthyAfterwards (r.json);
    }
}

TEST (BundleState, AValueWrittenAtGreatLengthIsSavedAgainAtItsUsualLength)
{
    // The number is taken and written back as a save of it writes it, not
    // as the 5,000 digits it was read from.
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    const auto longWidth = "14." + std::string (5000, '0');
    params[7].value = longWidth.c_str(); // width

    const auto r = loadBlob (binaryXml (stateXml ("zqMH3DParams2", params)));
    EXPECT_DOUBLE_EQ (r.after.at ("width"), 14.0);
    for (const auto* save : { &r.json["nextSave"], &r.json["afterProcessing"]["state"] })
    {
        EXPECT_LT ((*save)["processorBytes"].asInt(), 3000);
        for (const auto& p : (*save)["params"].items())
        {
            if (p["id"].asString() == "width")
            {
                EXPECT_EQ (p["value"].asString(), "14.0");
            }
        }
    }
    expectHealthyAfterwards (r.json);
}

TEST (BundleState, NoSavedValueMakesAParameterNonFiniteOrLeaveItsRange)
{
    // Every value of the block alike. A text that is no finite number leaves
    // every parameter as it was; a finite number beyond the range, even
    // beyond what a float holds, takes the range's end. As the plug-in holds
    // them and as the host reads them afterwards, all values stay finite and
    // in range. (x, y, z and the equaliser bands are left out of the exact
    // check: the plug-in derives them from the spherical set and the boost
    // switches the block also sets.)
    enum class Expect
    {
        kept,
        atMaximum,
        atMinimum
    };
    const std::pair<const char*, Expect> cases[] = {
        { "nan", Expect::kept },          { "inf", Expect::kept },           { "-inf", Expect::kept },
        { "1e40", Expect::atMaximum },    { "-1e40", Expect::atMinimum },    { "3.5e38", Expect::atMaximum },
        { "1000000", Expect::atMaximum }, { "-1000000", Expect::atMinimum },
    };
    const std::set<std::string> derived { "x", "y", "z" };

    for (const auto& [text, expect] : cases)
    {
        SCOPED_TRACE (std::string ("every value \"") + text + "\"");
        std::vector<ParamValue> params;
        for (const auto& row : parameterTable())
            params.push_back ({ row.id, text });

        const auto r = loadBlob (binaryXml (stateXml ("zqMH3DParams2", params)));
        int checked = 0;

        for (const auto& p : r.json["parameters"].items())
        {
            if (! p["id"].isString())
                continue; // the framework's bypass, which the block does not hold
            const auto id = p["id"].asString();
            const auto& row = parameterTable()[(size_t) p["index"].asInt()];
            ASSERT_EQ (row.id, id);

            const double held = p["after"]["plain"].asNumber (NAN);
            const double host = p["after"]["normalised"].asNumber (NAN);
            EXPECT_TRUE (std::isfinite (held) && held >= row.min && held <= row.max) << id << " holds " << held;
            EXPECT_TRUE (std::isfinite (host) && host >= 0.0 && host <= 1.0) << id << " reads " << host;

            if (derived.count (id) != 0 || id.rfind ("eq_band_", 0) == 0)
                continue;

            const double wanted = expect == Expect::kept ? p["before"]["plain"].asNumber (NAN)
                    : expect == Expect::atMaximum        ? row.max
                                                         : row.min;
            EXPECT_NEAR (held, wanted, 1e-6 * std::max (1.0, std::fabs (wanted))) << id;
            ++checked;
        }

        EXPECT_EQ (checked, 45);
        expectHealthyAfterwards (r.json);
    }
}

TEST (BundleState, MissingParamOrParamWithoutValueKeepsTheCurrentValue)
{
    std::vector<std::string> storageA, storageB;

    auto withoutWidth = defaultParams (storageA);
    withoutWidth.erase (withoutWidth.begin() + 7);
    withoutWidth[11].value = "0.25"; // front (index 12 before the erase)

    auto widthWithoutValue = defaultParams (storageB);
    widthWithoutValue[7].value = nullptr;
    widthWithoutValue[12].value = "0.25";

    for (const auto& params : { withoutWidth, widthWithoutValue })
    {
        const auto r = loadBlob (binaryXml (stateXml ("zqMH3DParams2", params)));
        EXPECT_DOUBLE_EQ (r.after.at ("width"), 20.0);
        EXPECT_NEAR (r.after.at ("front"), 0.25, 1e-6);
        EXPECT_DOUBLE_EQ (r.after.at ("roomPreset"), 1.0);

        // The next save writes width with the kept value.
        bool found = false;

        for (const auto& p : r.json["nextSave"]["params"].items())
        {
            if (p["id"].asString() == "width")
            {
                found = true;
                EXPECT_DOUBLE_EQ (std::strtod (p["value"].asString().c_str(), nullptr), 20.0);
            }
        }

        EXPECT_TRUE (found);
        expectHealthyAfterwards (r.json);
    }
}

TEST (BundleState, UnknownAndWrongCaseIdsChangeNothing)
{
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params.erase (params.begin() + 7);    // no "width" ...
    params.push_back ({ "Width", "25" }); // ... only a wrong-case one
    params.push_back ({ "bogus", "3" });

    const auto r = loadBlob (binaryXml (stateXml ("zqMH3DParams2", params)));
    EXPECT_DOUBLE_EQ (r.after.at ("width"), 20.0);
    EXPECT_NEAR (r.after.at ("left"), 0.75, 1e-6);
    expectHealthyAfterwards (r.json);
}

TEST (BundleState, RootTagMatchesIgnoringCase)
{
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params[12].value = "0.25";

    const auto r = loadBlob (binaryXml (stateXml ("ZQMH3DPARAMS2", params)));
    EXPECT_NEAR (r.after.at ("front"), 0.25, 1e-6);
    EXPECT_DOUBLE_EQ (r.after.at ("width"), 12.0);
    // Later saves keep the tag as the restored block wrote it.
    expectHealthyAfterwards (r.json, "ZQMH3DPARAMS2");
}

TEST (BundleState, LengthBeyondTheDataParsesWhatIsThere)
{
    // The text is cut at the end of the data; when what is there is a
    // complete document it is read, without reading past the block.
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params[12].value = "0.25";
    const auto text = stateXml ("zqMH3DParams2", params);

    const auto complete = loadBlob (binaryXmlWithLength (text, 0x7fffffff).substr (0, 8 + text.size()));
    EXPECT_NEAR (complete.after.at ("front"), 0.25, 1e-6);
    expectHealthyAfterwards (complete.json);

    const auto cut = loadBlob (binaryXmlWithLength (text, 0x7fffffff).substr (0, 8 + text.size() / 2));
    expectNothingChanged (cut);
    expectHealthyAfterwards (cut.json);
}

// A block that ends in "JUCEPrivateData" carries the framework VST3 layer's
// trailer, whose size JUCE 7.0.5 trusted: a forged one made the layer read
// far outside the block before the plug-in saw anything (a crash of the
// host). The patched layer refuses such a state whole, and the plug-in's
// own state with a sound trailer still loads.
TEST (BundleState, ForgedFrameworkTrailerSizeIsRefused)
{
    for (const std::uint64_t forged : { (std::uint64_t) 0x7fffffffffffULL, (std::uint64_t) 0xffffffffffffffffULL })
    {
        const auto r = loadBlob (withTrailerSizeField (binaryXml ("<a/>"), forged));
        expectNothingChanged (r);
        expectHealthyAfterwards (r.json);
    }

    // The plug-in's own state, a zero word and no private data.
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params[12].value = "0.25"; // "front"
    const auto own = binaryXml (stateXml ("zqMH3DParams2", params)) + std::string (8, '\0');
    const auto sound = loadBlob (withTrailerSizeField (own, 0));
    EXPECT_NEAR (sound.after.at ("front"), 0.25, 1e-6);
    expectHealthyAfterwards (sound.json);
}

// The trailer's private data went to JUCE's value-tree reader, which trusts
// the counts inside it: a forged child count made it reserve room for
// billions of children (an int overflow inside JUCE), deep nesting ran down
// the stack. The patched layer checks the tree first and ignores private data
// that is not well formed: the bypass keeps its value and the plug-in's own
// part still loads. The layer's own trees still set the bypass.
TEST (BundleState, FrameworkPrivateDataThatIsNoSoundTreeIsIgnored)
{
    namespace tb = qev::test::treebytes;
    using tb::operator+;

    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params[12].value = "0.25"; // "front"
    const auto own = binaryXml (stateXml ("zqMH3DParams2", params));

    auto withPrivateData = [&own] (const tb::Bytes& tree) {
        return withTrailerSizeField (own + std::string (8, '\0') + std::string (tree.begin(), tree.end()), tree.size());
    };

    // Each forged tree turns the bypass off before its fault, so a layer
    // that read it would switch the bypass off.
    const auto bypassOff
            = tb::name ("JUCEPrivateData") + tb::compressed (1) + tb::name ("Bypass") + tb::boolValue (false);
    auto deep = tb::chain (200);
    deep.type = "JUCEPrivateData";
    deep.properties.push_back ({ "Bypass", tb::boolValue (false) });

    struct Case
    {
        const char* what;
        tb::Bytes tree;
    };
    const Case forged[] = {
        { "INT_MAX children", bypassOff + tb::compressed (INT_MAX) },
        { "0x690052b9 children, as the fuzzer found", bypassOff + tb::raw ({ 0x04, 0xb9, 0x52, 0x00, 0x69 }) },
        { "a child count of -2^31", bypassOff + tb::raw ({ 0x84, 0, 0, 0, 0x80 }) },
        { "children 200 levels deep", tb::tree (deep) },
    };

    auto bypassOn = startValues;
    bypassOn.push_back ("Bypass=1");

    for (const auto& c : forged)
    {
        SCOPED_TRACE (c.what);
        const auto r = loadBlob (withPrivateData (c.tree), bypassOn);
        EXPECT_EQ (bypassAfter (r), "On");
        EXPECT_NEAR (r.after.at ("front"), 0.25, 1e-6);
        EXPECT_NEAR (r.after.at ("left"), 0.75, 1e-6); // the block's default
        expectHealthyAfterwards (r.json);
    }

    // The layer's own private data, either way round.
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        auto start = startValues;
        start.push_back (bypassed ? "Bypass=0" : "Bypass=1");
        const auto r = loadBlob (withPrivateData (tb::bypassTree (bypassed)), start);
        EXPECT_EQ (bypassAfter (r), bypassed ? "On" : "Off");
        EXPECT_NEAR (r.after.at ("front"), 0.25, 1e-6);
        expectHealthyAfterwards (r.json);
    }
}

// The plug-in writes two levels (its root and one PARAM per parameter).
// JUCE's XML and value-tree readers recurse once per level: tens of
// thousands of nested elements ran the host's stack out, twenty thousand
// took half a minute, and what was read stayed in every later save. Such a
// state is refused at once, closed or not.
TEST (BundleState, DeeplyNestedStatesAreRefused)
{
    for (const int depth : { 100, 5000, 10000, 50000 })
        for (const bool closed : { true, false })
        {
            SCOPED_TRACE (std::to_string (depth) + (closed ? " levels, closed" : " levels, unclosed"));
            const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                    + nestedState (depth, closed, " id=\"width\" value=\"30\"");
            const auto r = loadBlob (binaryXml (text));
            expectNothingChanged (r);
            expectHealthyAfterwards (r.json);
            EXPECT_EQ (r.json["nextSave"]["params"].size(), 58u);
        }
}

// A state is taken whole or not at all: when the plug-in refuses its own
// part, the bypass in the framework layer's trailer is not applied either,
// in a fresh instance and right after another state was taken (restored
// during a render, as a DAW recalls presets while it plays).
TEST (BundleState, ARefusedOwnPartLeavesTheTrailersBypassAlone)
{
    namespace tb = qev::test::treebytes;
    std::vector<std::string> storage;
    auto params = defaultParams (storage);
    params[12].value = "0.25"; // "front"
    const auto good = binaryXml (stateXml ("zqMH3DParams2", params));
    const auto bypassOn = tb::bypassTree (true);

    auto withBypassOn = [&bypassOn] (const std::string& own)
    {
        return withTrailerSizeField (own + std::string (8, '\0') + std::string (bypassOn.begin(), bypassOn.end()),
                                     bypassOn.size());
    };

    struct Case
    {
        const char* what;
        std::string own;
    };
    const std::vector<Case> cases {
        { "one byte of the magic changed", "VC2?" + good.substr (4) },
        { "text cut short", good.substr (0, good.size() / 2) },
        { "another plug-in's root", binaryXml (stateXml ("OtherPluginState", params)) },
        { "nested too deep", binaryXml (nestedState (1000, false)) },
        { "no own part", "" },
    };

    // The bypass's text and the front wall's value after a render that
    // restores `good` and then `second`.
    auto afterTwoRestores = [&good] (const std::string& second)
    {
        TempDir dir;
        const auto json
                = runHostJson ({ "render", bundlePath(), "--signal", "silence", "--length", "0.1", "--load-at", "0",
                                 dir.write ("good.bin", good), "--load-at", "0.05", dir.write ("second.bin", second) });
        EXPECT_EQ (json["stateLoads"].size(), 2u);
        std::pair<std::string, double> seen { "(no bypass)", NAN };
        for (const auto& p : json["parametersAfter"].items())
        {
            if (p["isBypass"].asBool())
                seen.first = p["value"]["text"].asString();
            else if (p["id"].asString() == "front")
                seen.second = p["value"]["plain"].asNumber (NAN);
        }
        return seen;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = loadBlob (withBypassOn (c.own));
        EXPECT_EQ (bypassAfter (r), "Off");
        expectNothingChanged (r);
        expectHealthyAfterwards (r.json);

        const auto [bypass, front] = afterTwoRestores (withBypassOn (c.own));
        EXPECT_EQ (bypass, "Off") << "after a state taken";
        EXPECT_NEAR (front, 0.25, 1e-6) << "after a state taken";
    }

    // The same trailer with the plug-in's own sound part: both are applied.
    const auto taken = loadBlob (withBypassOn (good));
    EXPECT_EQ (bypassAfter (taken), "On");
    EXPECT_NEAR (taken.after.at ("front"), 0.25, 1e-6);
    EXPECT_EQ (afterTwoRestores (withBypassOn (good)).first, "On");
}

// A trailer leaves no room for its zero word when the private data's size
// takes every byte before it: 38 bytes of a 15-byte private tree (turning
// the bypass on), its size and the identifier. Such a state is refused
// whole; a size check loosened by the zero word's 8 bytes read it.
TEST (BundleState, ATrailerWithoutRoomForItsZeroWordIsRefused)
{
    namespace tb = qev::test::treebytes;
    using tb::operator+;
    const auto privateTree
            = tb::name ("B") + tb::compressed (1) + tb::name ("Bypass") + tb::boolValue (true) + tb::compressed (0);
    ASSERT_EQ (privateTree.size(), 15u);
    const auto blob = withTrailerSizeField (std::string (privateTree.begin(), privateTree.end()), 15);
    ASSERT_EQ (blob.size(), 38u);

    const auto r = loadBlob (blob);
    EXPECT_EQ (bypassAfter (r), "Off");
    expectNothingChanged (r);
    expectHealthyAfterwards (r.json);
}

TEST (BundleState, AStateSavedRightAfterAHostChangeHoldsWhatTheHostReadsBack)
{
    // The host sets the spherical set and a boost switch and saves at once,
    // on its own thread, with no audio running and before the plug-in's own
    // poll: the plug-in writes the derived x, y, z and band curve as it
    // saves, and the host hears of them then (through the process call
    // that never comes, without the layer's patch), so that its own view of
    // every value is the one it saved. The state loaded afterwards is none.
    TempDir dir;
    const auto json = runHostJson ({ "state", bundlePath(), "--load", dir.write ("none.bin", "not a state"),
                                     "spherical=1", "cartesian=0", "distance=2.5", "azimuth=90", "trebleBoost=1" });
    std::map<std::string, double> saved;
    for (const auto& p : json["parameters"].items())
    {
        if (! p["id"].isString())
            continue; // the framework's bypass, which the plug-in does not save
        const auto& row = parameterTable()[(size_t) p["index"].asInt()];
        ASSERT_EQ (row.id, p["id"].asString());
        saved[row.id] = p["before"]["plain"].asNumber (NAN);
        const double host = row.min + p["before"]["normalised"].asNumber (NAN) * (row.max - row.min);
        EXPECT_NEAR (host, saved[row.id], 1.0e-4 * (row.max - row.min)) << row.id << " as the host holds it";
    }
    EXPECT_EQ (saved.size(), 58u);

    // The derived values moved: the source to the right, the treble up.
    EXPECT_NEAR (saved["x"], 2.5, 1e-4);
    EXPECT_NEAR (saved["z"], 0.0, 1e-4);
    EXPECT_GT (saved["eq_band_10"], 0.0);
}

TEST (BundleState, ARestoredStateReadsBackAsItWasSavedOnceThePlugInsMessageThreadHasRun)
{
    // Each state restored while the host's own changes of the spherical set
    // and of a switch have just been made (the plug-in's write-backs of them
    // may still be to come). Nothing the restore sets is converted, clamped
    // or replaced by a curve: the next saves, made after the plug-in's
    // message thread has had time and after blocks have run, hold the
    // state's values.
    for (const auto& state : restoredStates())
    {
        SCOPED_TRACE (state.what);
        TempDir dir;
        const auto json = runHostJson ({ "state", bundlePath(), "--load", dir.write ("blob.bin", state.blob),
                                         "--settle-ms", "120", "azimuth=-30", "trebleBoost=1" });
        expectSavedAs (json["nextSave"]["params"], state, "next save");
        expectSavedAs (json["afterProcessing"]["state"]["params"], state, "after processing");
    }
}
