// With no window open, the processor turns host changes of the spherical
// set into x, y, z (kept in the room divided by the distance scale), on
// whichever tab was chosen last, unless x, y, z changed in the same block.

#include "ProcessorAudioSupport.h"

#include "processor/LeadingSets.h"

#include <gtest/gtest.h>

namespace
{
    using processor_test::setValue;

    float value (VstpluginAudioProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    /** Polls of the processor's poller (every 10 ms), begun from now:
        enough for it to write back what it writes back. */
    void poll (VstpluginAudioProcessor& p) { ASSERT_TRUE (processor_test::runPolls (p, 2)) << "the poller runs"; }

    /** Polls past the poller's idle mark (ten polls without a block): what it
        has not written back by then it does not write back. */
    void pollUntilIdle (VstpluginAudioProcessor& p)
    {
        ASSERT_TRUE (processor_test::runPolls (p, qev::lead::BlockClock::pollsUntilIdle + 2)) << "the poller runs";
    }

    TEST (SphericalPositionSync, HostChangesOfTheSphericalSetMoveTheSource)
    {
        struct Case
        {
            const char* what;
            std::vector<std::pair<const char*, float>> room, change;
            float x, y, z;
        };
        const std::vector<Case> cases {
            { "right", {}, { { "azimuth", 90.0f }, { "distance", 2.5f } }, 2.5f, 0.0f, 0.0f },
            { "left", {}, { { "azimuth", -90.0f }, { "distance", 2.5f } }, -2.5f, 0.0f, 0.0f },
            { "above", {}, { { "elevation", 90.0f }, { "distance", 3.0f } }, 0.0f, 3.0f, 0.0f },
            { "behind and below", {}, { { "azimuth", 180.0f }, { "elevation", -30.0f } }, 0.0f, -1.0f, -1.7320508f },
            { "beyond a narrow room's wall",
              { { "width", 4.0f } },
              { { "azimuth", 90.0f }, { "distance", 10.0f } },
              2.0f,
              0.0f,
              0.0f },
            { "beyond the front wall at scale 2",
              { { "distScaler", 2.0f } },
              { { "distance", 5.0f } },
              0.0f,
              0.0f,
              4.5f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VstpluginAudioProcessor p;
            setValue (p, "spherical", 1.0f);
            setValue (p, "cartesian", 0.0f);
            for (const auto& [id, v] : c.room)
                setValue (p, id, v);
            poll (p);
            for (const auto& [id, v] : c.change)
                setValue (p, id, v);
            poll (p);
            EXPECT_NEAR (value (p, "x"), c.x, 1e-5);
            EXPECT_NEAR (value (p, "y"), c.y, 1e-5);
            EXPECT_NEAR (value (p, "z"), c.z, 1e-5);
        }
    }

    TEST (SphericalPositionSync, EveryTabFollowsTheSphericalSetAsAnOpenWindowWould)
    {
        for (const char* tab : { "spherical", "cartesian", "motion" })
        {
            SCOPED_TRACE (tab);
            VstpluginAudioProcessor p;
            for (const char* other : { "spherical", "cartesian", "motion" })
                setValue (p, other, juce::String (other) == tab ? 1.0f : 0.0f);
            poll (p);
            setValue (p, "azimuth", 90.0f);
            poll (p);
            EXPECT_NEAR (value (p, "x"), 2.0f, 1e-5);
            EXPECT_NEAR (value (p, "z"), 0.0f, 1e-5);
        }
    }

    TEST (SphericalPositionSync, XYZStayWhenBothSetsChangeInOneBlock)
    {
        // A host that sets both sets before one block keeps its x, y, z.
        auto p = processor_test::makeReadyProcessor ({});
        processor_test::render (*p, processor_test::noise (256), 256);
        setValue (*p, "x", -1.0f);
        setValue (*p, "azimuth", 90.0f);
        processor_test::render (*p, processor_test::noise (256), 256);
        pollUntilIdle (*p);
        EXPECT_EQ (value (*p, "x"), -1.0f);
        EXPECT_EQ (value (*p, "z"), 2.0f);
    }

    TEST (SphericalPositionSync, ItsOwnWritesAreNoNewsAndLaterCartesianEditsStay)
    {
        VstpluginAudioProcessor p;
        setValue (p, "spherical", 1.0f);
        poll (p);
        setValue (p, "azimuth", 90.0f);
        poll (p);
        ASSERT_NEAR (value (p, "x"), 2.0f, 1e-5);

        // A later edit of x alone is not undone by the stale spherical set.
        setValue (p, "x", 1.0f);
        pollUntilIdle (p);
        EXPECT_EQ (value (p, "x"), 1.0f);
        EXPECT_EQ (value (p, "azimuth"), 90.0f);
    }
}
