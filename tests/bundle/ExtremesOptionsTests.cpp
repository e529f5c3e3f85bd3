// The extremes command's command line, without a plug-in.
#include "core/ExtremesOptions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sonarith::host;

namespace
{

    // With only a bundle given, five values are sent to every parameter, in this order:
    // not-a-number, both infinities, and two finite values outside the range, one on each side.
    // They go through both the controller path and the processing path, with no window and plain
    // text output.
    TEST (ExtremesOptions, SendsNotANumberInfinitiesAndValuesOutsideTheRangeByDefault)
    {
        ExtremesOptions o;
        std::string error;
        ASSERT_TRUE (parseExtremesCommandLine ({ "b.vst3" }, o, error)) << error;
        EXPECT_EQ (o.bundlePath, "b.vst3");
        ASSERT_EQ (o.values.size(), 5u);
        // NaN never compares equal, so it is checked with std::isnan rather than EXPECT_EQ.
        EXPECT_TRUE (std::isnan (o.values[0]));
        EXPECT_EQ (o.values[1], INFINITY);
        EXPECT_EQ (o.values[2], -INFINITY);
        EXPECT_EQ (o.values[3], -0.5);
        EXPECT_EQ (o.values[4], 1.5);
        EXPECT_TRUE (o.parameters.empty());
        EXPECT_TRUE (o.throughController && o.throughProcess);
        EXPECT_FALSE (o.window || o.json);
    }

    TEST (ExtremesOptions, ReadsValuesParametersPathWindowAndJson)
    {
        ExtremesOptions o;
        std::string error;
        // --window comes before the bundle, so options and the bundle may appear in any order.
        // "+inf" is read as positive infinity, and both lists split on commas.
        ASSERT_TRUE (parseExtremesCommandLine ({ "--window", "b.vst3", "--values", "+inf,0.25,-2", "--only",
                                                 "x,master_gain", "--via", "process", "--json" },
                                               o, error))
                << error;
        EXPECT_EQ (o.values, (std::vector<double> { INFINITY, 0.25, -2.0 }));
        EXPECT_EQ (o.parameters, (std::vector<std::string> { "x", "master_gain" }));
        EXPECT_FALSE (o.throughController);
        EXPECT_TRUE (o.throughProcess);
        EXPECT_TRUE (o.window && o.json);

        // o is reused from the first parse. So this also shows that --via controller sets both
        // path flags afresh, instead of keeping the earlier false.
        ASSERT_TRUE (parseExtremesCommandLine ({ "b.vst3", "--via", "controller" }, o, error)) << error;
        EXPECT_TRUE (o.throughController);
        EXPECT_FALSE (o.throughProcess);
    }

    // Each line must fail and leave a non-empty message. Exactly one bundle is allowed, and a
    // --via word other than the two known paths is refused.
    TEST (ExtremesOptions, RefusesWhatItCannotRead)
    {
        const std::vector<std::vector<std::string>> wrong {
            {},                                 // no bundle
            { "a.vst3", "b.vst3" },             // two bundles
            { "b.vst3", "--values" },           // no value
            { "b.vst3", "--values", "nan,,1" }, // an empty item
            { "b.vst3", "--values", "NaN" },    // only the lower-case words
            { "b.vst3", "--values", "1e400" },  // beyond a double: not a number it can send
            { "b.vst3", "--only", "x,,y" },     // an empty name
            { "b.vst3", "--via", "somewhere" }, // no such path
            { "b.vst3", "--frobnicate" },
        };
        for (const auto& args : wrong)
        {
            ExtremesOptions o;
            std::string error;
            std::string line;
            // The words are joined only to label the failing line.
            for (const auto& a : args)
                line += a + " ";
            EXPECT_FALSE (parseExtremesCommandLine (args, o, error)) << line;
            EXPECT_FALSE (error.empty()) << line;
        }
    }

} // namespace
