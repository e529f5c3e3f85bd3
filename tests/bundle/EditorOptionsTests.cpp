// The editor command's command line, without a plug-in or a display.
#include "core/EditorOptions.h"

#include <gtest/gtest.h>

using namespace sonarith::host;

namespace
{

    TEST (EditorOptions, ReadsTheBundleAssignmentsSwitchesProbesAndFlags)
    {
        EditorOptions o;
        std::string error;
        ASSERT_TRUE (parseEditorCommandLine ({ "b.vst3", "width=20", "--switch", "regularSize=1", "--probe", "10,20",
                                               "--switch", "HiResSize=1", "--screenshots", "out", "--settle-ms", "50",
                                               "--json" },
                                             o, error))
                << error;
        EXPECT_EQ (o.bundlePath, "b.vst3");
        ASSERT_EQ (o.assignments.size(), 1u);
        EXPECT_EQ (o.assignments[0].parameter, "width");
        EXPECT_EQ (o.assignments[0].value, 20.0);
        ASSERT_EQ (o.switches.size(), 2u);
        EXPECT_EQ (o.switches[0].parameter, "regularSize");
        EXPECT_EQ (o.switches[1].parameter, "HiResSize");
        ASSERT_EQ (o.probes.size(), 1u);
        EXPECT_EQ (o.probes[0].x, 10);
        EXPECT_EQ (o.probes[0].y, 20);
        EXPECT_EQ (o.screenshotFolder, "out");
        EXPECT_EQ (o.settleMs, 50);
        EXPECT_TRUE (o.json);
    }

    TEST (EditorOptions, RefusesWhatItCannotRead)
    {
        const std::vector<std::vector<std::string>> wrong {
            {},                                      // no bundle
            { "b.vst3", "--probe", "10" },           // one coordinate
            { "b.vst3", "--probe", "-1,4" },         // outside the editor
            { "b.vst3", "--probe" },                 // no value
            { "b.vst3", "--switch", "regularSize" }, // no value for the parameter
            { "b.vst3", "--settle-ms", "lots" },
            { "b.vst3", "--normalised", "x=2" }, // a normalised value above 1
            { "b.vst3", "--frobnicate" },
        };
        for (const auto& args : wrong)
        {
            EditorOptions o;
            std::string error;
            std::string line;
            for (const auto& a : args)
                line += a + " ";
            EXPECT_FALSE (parseEditorCommandLine (args, o, error)) << line;
            EXPECT_FALSE (error.empty()) << line;
        }
    }

} // namespace
