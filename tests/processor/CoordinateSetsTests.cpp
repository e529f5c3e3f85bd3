// The source position's two coordinate sets with no window open: a host's
// change of either set brings the other to it by the one rule, what is heard
// never waits for that write, a motion path leaves the spherical set alone,
// and a host's own value is never taken for the echo of a write it has
// already handed back.

#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "shared/SourceCoordinates.h"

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
                        setValue (p, id, v);
                })
                .join();
    }

    void renderBlock (VstpluginAudioProcessor& p) { render (p, noise (256), 256); }

    /** Half the room of the parameters, divided by the scale. */
    qev::frame::Triple<double> halfRoom (VstpluginAudioProcessor& p)
    {
        return qev::coords::halfRoom (raw (p, "width"), raw (p, "height"), raw (p, "length"),
                                      qev::coords::usableScale (raw (p, "distScaler")));
    }

    /** The value a parameter holds after being written v. */
    float held (VstpluginAudioProcessor& p, const char* id, float v)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (v));
    }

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
            auto settle = [&] (auto&& done)
            {
                if (messagesRun)
                {
                    ASSERT_TRUE (qev::test::pumpUntil (done));
                }
            };

            hostSets (*p, { { "azimuth", -60.0f }, { "distance", 3.0f } });
            renderBlock (*p);
            settle ([&] { return raw (*p, "x") < 0.0f; });

            hostSets (*p, { { "x", 2.5f }, { "y", 0.0f }, { "z", 1.0f } });
            renderBlock (*p);
            const auto derived = qev::coords::sphericalInRoom ({ 2.5f, 0.0f, 1.0f }, halfRoom (*p), -60.0f);
            settle ([&] { return raw (*p, "azimuth") == held (*p, "azimuth", derived.azimuth); });
            if (messagesRun)
            {
                // The host reads the spherical set of the new place.
                EXPECT_NEAR (raw (*p, "azimuth"), 68.2f, 1.0e-4);
                EXPECT_EQ (raw (*p, "elevation"), 0.0f);
                EXPECT_EQ (raw (*p, "distance"), held (*p, "distance", std::sqrt (7.25f)));
            }

            hostSets (*p, { { "distance", 2.0f } });
            renderBlock (*p);
            const auto source = ProcessorProbe (*p).heardPosition();
            EXPECT_GT (source.x, 1.8f) << "the source stays on the side x put it";
            EXPECT_NEAR (source.z, 2.0f * std::cos (68.2f * (float) qev::coords::radiansPerDegree), 1.0e-3);
            heard.push_back (source);

            settle ([&] { return raw (*p, "x") == source.x; });
        }
        ASSERT_EQ (heard.size(), 2u);
        EXPECT_EQ (heard[0].x, heard[1].x);
        EXPECT_EQ (heard[0].y, heard[1].y);
        EXPECT_EQ (heard[0].z, heard[1].z);
    }

    TEST (CoordinateSets, EachSetFollowsTheOtherByTheOneRuleInTheRoomAndScaleOfTheParameters)
    {
        struct Case
        {
            const char* what;
            std::vector<std::pair<const char*, float>> before, change;
            bool sphericalChanged; // else x, y, z changed
        };
        const std::vector<Case> cases {
            { "azimuth", {}, { { "azimuth", 37.5f } }, true },
            { "elevation", { { "azimuth", 37.5f } }, { { "elevation", 11.11f } }, true },
            { "distance beyond the front wall at scale 2", { { "distScaler", 2.0f } }, { { "distance", 9.0f } }, true },
            { "x, y, z", {}, { { "x", -1.25f }, { "y", 0.5f }, { "z", -3.0f } }, false },
            { "x beyond a narrow room's wall", { { "width", 4.0f } }, { { "x", 7.0f } }, false },
            { "straight up keeps the azimuth",
              { { "azimuth", 30.0f } },
              { { "x", 0.0f }, { "z", 0.0f }, { "y", 2.0f } },
              false },
            { "the listener's place", {}, { { "x", 0.0f }, { "y", 0.0f }, { "z", 0.0f } }, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VstpluginAudioProcessor p;
            hostSets (p, c.before);
            ASSERT_TRUE (runPolls (p, 3));
            const float azimuthBefore = raw (p, "azimuth");
            hostSets (p, c.change);
            ASSERT_TRUE (runPolls (p, 3));

            const auto half = halfRoom (p);
            if (c.sphericalChanged)
            {
                const auto want = qev::coords::cartesianInRoom (
                        { raw (p, "azimuth"), raw (p, "elevation"), raw (p, "distance") }, half);
                EXPECT_EQ (raw (p, "x"), held (p, "x", want.x));
                EXPECT_EQ (raw (p, "y"), held (p, "y", want.y));
                EXPECT_EQ (raw (p, "z"), held (p, "z", want.z));
            }
            else
            {
                const auto want = qev::coords::sphericalInRoom ({ raw (p, "x"), raw (p, "y"), raw (p, "z") }, half,
                                                                azimuthBefore);
                EXPECT_EQ (raw (p, "azimuth"), held (p, "azimuth", want.azimuth));
                EXPECT_EQ (raw (p, "elevation"), held (p, "elevation", want.elevation));
                EXPECT_EQ (raw (p, "distance"), held (p, "distance", want.distance));
            }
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
