// The source position's two coordinate sets with no window open: a host's
// change of either set brings the other to it (the numbers worked by hand),
// what is heard never waits for that write, and a motion path leaves the
// spherical set alone.

#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using namespace processor_test;

namespace
{
    float raw (VstpluginAudioProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    /** A host's change, made on a thread of its own as a VST3 host makes it. */
    void hostSets (VstpluginAudioProcessor& p, std::vector<std::pair<const char*, float>> values)
    {
        std::thread (
                [&]
                {
                    for (const auto& [id, v] : values)
                        setAsHost (p, id, v);
                })
                .join();
    }

    void renderBlock (VstpluginAudioProcessor& p) { render (p, noise (256), 256); }

    /** Angles to the azimuth's and elevation's step of 0.01, lengths to
        single precision's rounding. */
    constexpr float angleTolerance = 0.006f, lengthTolerance = 2.0e-4f;

    TEST (CoordinateSets, ADistanceChangedAfterXYZKeepsTheSourceWhereXYZPutIt)
    {
        // The message thread writes the spherical set back between the
        // changes, or never: what is heard is the same, to the float.
        std::vector<qev::coords::Point> heard;
        for (const bool messagesRun : { true, false })
        {
            SCOPED_TRACE (messagesRun ? "the message thread runs between the changes" : "no message runs");
            auto p = makeReadyProcessor ({});
            renderBlock (*p);
            auto settle = [&]
            {
                if (messagesRun)
                {
                    ASSERT_TRUE (runPolls (*p, 3));
                }
            };

            hostSets (*p, { { "azimuth", -60.0f }, { "distance", 3.0f } });
            renderBlock (*p);
            settle();

            hostSets (*p, { { "x", 2.5f }, { "y", 0.0f }, { "z", 1.0f } });
            renderBlock (*p);
            settle();
            if (messagesRun)
            {
                // The host reads the spherical set of the new place:
                // atan (2.5 / 1) = 68.1986, sqrt (2.5^2 + 1) = 2.69258.
                EXPECT_NEAR (raw (*p, "azimuth"), 68.20f, 1.0e-4);
                EXPECT_EQ (raw (*p, "elevation"), 0.0f);
                EXPECT_NEAR (raw (*p, "distance"), 2.692582f, lengthTolerance);
            }

            // Distance 2 along azimuth 68.2 (as held, or as derived in the
            // rules while nothing was written): 2 (sin 68.2, 0, cos 68.2).
            hostSets (*p, { { "distance", 2.0f } });
            renderBlock (*p);
            const auto source = ProcessorProbe (*p).heardPosition();
            EXPECT_NEAR (source.x, 1.857f, 1.0e-3);
            EXPECT_EQ (source.y, 0.0f);
            EXPECT_NEAR (source.z, 0.7427f, 1.0e-3);
            heard.push_back (source);

            settle();
            if (messagesRun)
            {
                EXPECT_EQ (raw (*p, "x"), source.x);
                EXPECT_EQ (raw (*p, "z"), source.z);
            }
        }
        ASSERT_EQ (heard.size(), 2u);
        EXPECT_EQ (heard[0].x, heard[1].x);
        EXPECT_EQ (heard[0].y, heard[1].y);
        EXPECT_EQ (heard[0].z, heard[1].z);
    }

    TEST (CoordinateSets, EachSetFollowsTheOtherInTheRoomAndScaleOfTheParameters)
    {
        struct Case
        {
            const char* what;
            std::vector<std::pair<const char*, float>> before, change;
            float x, y, z, azimuth, elevation, distance;
        };
        const std::vector<Case> cases {
            // 2 (sin 37.5, 0, cos 37.5).
            { "azimuth", {}, { { "azimuth", 37.5f } }, 1.217523f, 0.0f, 1.586707f, 37.5f, 0.0f, 2.0f },
            // Across 2 cos 11.11 = 1.962518, up 2 sin 11.11 = 0.385386.
            { "elevation",
              { { "azimuth", 37.5f } },
              { { "elevation", 11.11f } },
              1.194705f,
              0.385386f,
              1.556970f,
              37.5f,
              11.11f,
              2.0f },
            // At scale 2 the 18 m room's front wall is 4.5 ahead.
            { "distance beyond the front wall at scale 2",
              { { "distScaler", 2.0f } },
              { { "distance", 9.0f } },
              0.0f,
              0.0f,
              4.5f,
              0.0f,
              0.0f,
              4.5f },
            // atan2 (-1.25, -3) = -157.38; atan (0.5 / 3.25) = 8.7462;
            // sqrt (1.5625 + 0.25 + 9) = 3.288236.
            { "x, y, z",
              {},
              { { "x", -1.25f }, { "y", 0.5f }, { "z", -3.0f } },
              -1.25f,
              0.5f,
              -3.0f,
              -157.3801f,
              8.7462f,
              3.288236f },
            // x 7 at the 4 m room's wall 2: atan (2 / 2) = 45, sqrt (8).
            { "x beyond a narrow room's wall",
              { { "width", 4.0f } },
              { { "x", 7.0f } },
              2.0f,
              0.0f,
              2.0f,
              45.0f,
              0.0f,
              2.828427f },
            // Elevation 90 at azimuth 30 puts x and z at 0; y 3 keeps the
            // azimuth.
            { "straight up keeps the azimuth",
              { { "azimuth", 30.0f }, { "elevation", 90.0f } },
              { { "y", 3.0f } },
              0.0f,
              3.0f,
              0.0f,
              30.0f,
              90.0f,
              3.0f },
            { "the listener's place moves 1 m ahead",
              {},
              { { "x", 0.0f }, { "y", 0.0f }, { "z", 0.0f } },
              0.0f,
              0.0f,
              1.0f,
              0.0f,
              0.0f,
              1.0f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VstpluginAudioProcessor p;
            hostSets (p, c.before);
            ASSERT_TRUE (runPolls (p, 3));
            // A block between: the change is not set together with what came
            // before.
            nextProcessCall (p);
            hostSets (p, c.change);
            ASSERT_TRUE (runPolls (p, 3));

            EXPECT_NEAR (raw (p, "x"), c.x, lengthTolerance);
            EXPECT_NEAR (raw (p, "y"), c.y, lengthTolerance);
            EXPECT_NEAR (raw (p, "z"), c.z, lengthTolerance);
            EXPECT_NEAR (raw (p, "azimuth"), c.azimuth, angleTolerance);
            EXPECT_NEAR (raw (p, "elevation"), c.elevation, angleTolerance);
            EXPECT_NEAR (raw (p, "distance"), c.distance, lengthTolerance);
        }
    }

    TEST (CoordinateSets, AMotionPathLeavesTheSphericalSetAlone)
    {
        auto p = makeReadyProcessor ({});
        for (const auto& [id, v] : std::vector<std::pair<const char*, float>> {
                     { "motion", 1.0f }, { "spherical", 0.0f }, { "cartesian", 0.0f }, { "motionRun", 1.0f } })
            setValue (*p, id, v);
        const float azimuth = raw (*p, "azimuth"), elevation = raw (*p, "elevation"), distance = raw (*p, "distance");
        const float x = raw (*p, "x");

        // The path moves x, z every frame, and the poller runs in between.
        for (int block = 0; block < 40; ++block)
        {
            renderBlock (*p);
            ASSERT_TRUE (runPolls (*p, 1));
        }
        ASSERT_NE (raw (*p, "x"), x) << "the path moved the source";
        EXPECT_EQ (raw (*p, "azimuth"), azimuth);
        EXPECT_EQ (raw (*p, "elevation"), elevation);
        EXPECT_EQ (raw (*p, "distance"), distance);
    }
}
