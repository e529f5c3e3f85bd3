// The arithmetic of a scene frame: pulling points into the room, the mirrored
// source, the loudspeaker and its rings, the level envelope and the
// loudspeaker's fade over frame time, the size factor, the proximity
// sphere's colour, the wall markers and the distance labels.
#include "scene/core/FrameMaths.h"
#include "scene/core/ShapeTransform.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

    using sonarith::scene::Camera;
    using sonarith::scene::RoomBox;
    using sonarith::scene::ShapeTransform;
    using sonarith::scene::Vec3;
    using scene_test::near;
    namespace FrameMaths = sonarith::scene::FrameMaths;

    // Width lies on x, height on y and length on z, centred on the listener at the origin, so the
    // faces are at ±2, ±1.5 and ±2.5.
    const RoomBox room435 { 4.0f, 3.0f, 5.0f }; // width, height, length

    // constrainToRoom shrinks a point towards the origin by a single factor, set by the axis that
    // overshoots most. For (0, −3, −10), y is 2 times its half-height and z is 4 times its
    // half-length, so every coordinate is divided by 4. For (−6, 0, 1), the point is divided by 3.
    // Points inside the room or on its boundary are left unchanged.
    TEST (FrameMathsRoom, ConstrainPullsPointsTowardsTheListenerUntilInside)
    {
        const struct
        {
            Vec3 point, expected;
        } cases[] = {
            { { 0, 0, 5 }, { 0, 0, 2.5f } },
            { { 4, 3, 0 }, { 2, 1.5f, 0 } },
            { { 1, 1, 1 }, { 1, 1, 1 } },
            { { -6, 0, 1 }, { -2, 0, 1.0f / 3.0f } },
            { { 0, -3, -10 }, { 0, -0.75f, -2.5f } }, // the nearest face wins: z
            { { 2, 1.5f, 2.5f }, { 2, 1.5f, 2.5f } }, // on the corner stays
        };
        for (const auto& c : cases)
        {
            Vec3 p = c.point;
            FrameMaths::constrainToRoom (p, room435);
            EXPECT_TRUE (near (p, c.expected)) << "from " << c.point;
        }
    }

    // sourcePosition(x, y, z, scale, room) gives (−x, y, z) × scale, then constrains the result to
    // the room. For example, (0, 0, 2) at scale 3 gives z = 6, which is pulled back to 2.5.
    TEST (FrameMathsRoom, TheSourceStandsAtMirroredXTimesTheScaleInsideTheRoom)
    {
        EXPECT_TRUE (near (FrameMaths::sourcePosition (1.0f, 0.5f, 1.5f, 1.0f, room435), { -1.0f, 0.5f, 1.5f }));
        EXPECT_TRUE (near (FrameMaths::sourcePosition (-1.0f, 0.0f, 1.5f, 1.0f, room435), { 1.0f, 0.0f, 1.5f }));
        EXPECT_TRUE (near (FrameMaths::sourcePosition (0.5f, 0.0f, 0.75f, 2.0f, room435), { -1.0f, 0.0f, 1.5f }));
        // Scaled beyond the front wall: pulled back along its direction.
        EXPECT_TRUE (near (FrameMaths::sourcePosition (0.0f, 0.0f, 2.0f, 3.0f, room435), { 0.0f, 0.0f, 2.5f }));
    }

    // nextLevelEnvelope takes the current value, two channel levels in dB and a frame time in
    // seconds. It rises at 10 per second (0.25 after 25 ms) and falls at 2 per second (from 1 to
    // 0.5 in 0.25 s). It stops on the target rather than passing it.
    TEST (FrameMathsLevels, EnvelopeRisesFastFallsSlowlyAndHoldsAtItsTarget)
    {
        // The first frame has no time: nothing moves.
        EXPECT_EQ (FrameMaths::nextLevelEnvelope (0.3f, 0.0f, 0.0f, 0.0), 0.3f);

        // From 0 with the louder channel at -10 dB (target 0.5): 0.25 after 25 ms,
        // 0.5 after 50 ms, then it holds.
        float e = 0.0f;
        for (int frame = 0; frame < 5; ++frame)
            e = FrameMaths::nextLevelEnvelope (e, -10.0f, -60.0f, 0.005);
        EXPECT_NEAR (e, 0.25f, 1e-5f);
        // The channels are swapped here, yet the rise continues, so the order of the two levels
        // does not matter.
        for (int frame = 0; frame < 5; ++frame)
            e = FrameMaths::nextLevelEnvelope (e, -60.0f, -10.0f, 0.005);
        EXPECT_NEAR (e, 0.5f, 1e-5f);
        // Already at the target, even a whole second leaves the value exactly at 0.5.
        EXPECT_EQ (FrameMaths::nextLevelEnvelope (e, -10.0f, -10.0f, 1.0), 0.5f);

        // 1 to 0 takes half a second.
        e = 1.0f;
        for (int frame = 0; frame < 10; ++frame)
            e = FrameMaths::nextLevelEnvelope (e, -100.0f, -100.0f, 0.025);
        EXPECT_NEAR (e, 0.5f, 1e-5f);
        for (int frame = 0; frame < 10; ++frame)
            e = FrameMaths::nextLevelEnvelope (e, -100.0f, -100.0f, 0.025);
        EXPECT_NEAR (e, 0.0f, 1e-5f);

        // Targets are limited to 0..1.
        EXPECT_EQ (FrameMaths::nextLevelEnvelope (0.5f, 6.0f, 3.0f, 10.0), 1.0f);
        // Frames of 10 s reach any target, so these results are the clamped targets themselves:
        // −20 and −30 dB give 0, and NaN levels also give 0.
        EXPECT_EQ (FrameMaths::nextLevelEnvelope (0.5f, -20.0f, -30.0f, 10.0), 0.0f);
        EXPECT_EQ (FrameMaths::nextLevelEnvelope (0.5f, std::nanf (""), std::nanf (""), 10.0), 0.0f);
    }

    // Each call moves the fade by rate × frame time and clamps it. Here 18 × 0.01 × 5 = 0.9 takes
    // it from 1 to 0.1, and each run of 45 frames adds 0.45, going from 0.1 to 0.55 and then to 1.
    TEST (FrameMathsLevels, LoudspeakerFadesOutWhileDimmedAndBackWhenNot)
    {
        // 1 to 0.1 falls at 5 per second: 0.18 s; back rises at 1 per second: 0.9 s.
        float fade = 1.0f;
        for (int frame = 0; frame < 18; ++frame)
            fade = FrameMaths::nextSpeakerFade (fade, true, 0.01);
        EXPECT_NEAR (fade, 0.1f, 1e-5f);
        // The floor holds: a whole dimmed second still leaves the fade at 0.1.
        EXPECT_EQ (FrameMaths::nextSpeakerFade (fade, true, 1.0), 0.1f);
        for (int frame = 0; frame < 45; ++frame)
            fade = FrameMaths::nextSpeakerFade (fade, false, 0.01);
        EXPECT_NEAR (fade, 0.55f, 1e-5f);
        for (int frame = 0; frame < 45; ++frame)
            fade = FrameMaths::nextSpeakerFade (fade, false, 0.01);
        EXPECT_NEAR (fade, 1.0f, 1e-5f);
        EXPECT_EQ (FrameMaths::nextSpeakerFade (fade, false, 1.0), 1.0f);
    }

    // sizeFactor rises from 1 to 10 with distance. In these cases it fits 1 + 9 × (d − 2) / 50 for
    // perspective, where the 10 is the distance 12 less 2, and 1 + 9 × (d − 2) / 25 for
    // orthographic. At distance 1 it stays at 1, and at 500 it stops at 10.
    TEST (FrameMathsSize, FactorGrowsWithDistanceBetween1And10)
    {
        Camera perspective;
        perspective.position = { 0.0f, 0.0f, -12.0f };
        EXPECT_NEAR (FrameMaths::sizeFactor (perspective, {}), 2.8f, 1e-5f); // 1 + 9 x 10 / 50
        EXPECT_EQ (FrameMaths::sizeFactor (perspective, { 0.0f, 0.0f, -11.0f }), 1.0f);
        perspective.position = { 0.0f, 0.0f, -500.0f };
        EXPECT_EQ (FrameMaths::sizeFactor (perspective, {}), 10.0f);

        // Orthographic: the distance along the viewing direction only.
        Camera top;
        top.projectionType = Camera::Orthographic;
        top.position = { 5.0f, 7.0f, -3.0f };
        top.lookAt ({ 5.0f, 0.0f, -3.0f });
        // The target lies 95 units off in x and z but only 7 below along the view, and only the 7
        // counts.
        EXPECT_NEAR (FrameMaths::sizeFactor (top, { 100.0f, 0.0f, 100.0f }), 1.0f + 9.0f * 5.0f / 25.0f, 1e-5f);
    }

    // placeLoudspeaker takes a source's parameters, the distance scale, the room, the size factor
    // k and a value v. It fills the Loudspeaker only when it returns true. The source at 0.5 is
    // pushed out to (0, 0, 1), while (−1.5, 0, 0) keeps its place. towardsListener is the unit
    // vector back to the origin.
    TEST (FrameMathsLoudspeaker, NearSourceSitsOnTheUnitSphereFacingTheListener)
    {
        // Source at (0, 0, 0.5), scale 1: the loudspeaker at (0, 0, 1) facing -z.
        FrameMaths::Loudspeaker s;
        ASSERT_TRUE (FrameMaths::placeLoudspeaker (0.0f, 0.0f, 0.5f, 1.0f, room435, 1.0f, 0.0f, s));
        EXPECT_TRUE (near (s.basePosition, { 0.0f, 0.0f, 1.0f }));
        EXPECT_TRUE (near (s.towardsListener, { 0.0f, 0.0f, -1.0f }));
        // The rotation's third column equals towardsListener.
        EXPECT_TRUE (
                near ({ s.rotation.rows[0][2], s.rotation.rows[1][2], s.rotation.rows[2][2] }, { 0.0f, 0.0f, -1.0f }));

        // Parameter x lands on mirrored scene x.
        ASSERT_TRUE (FrameMaths::placeLoudspeaker (1.5f, 0.0f, 0.0f, 1.0f, room435, 1.0f, 0.0f, s));
        EXPECT_TRUE (near (s.basePosition, { -1.5f, 0.0f, 0.0f }));
        EXPECT_TRUE (near (s.towardsListener, { 1.0f, 0.0f, 0.0f }));
    }

    // The source at height 1.2 faces straight down. The columns show a basis built from the z
    // hint: x stays +x, y becomes +z and the facing column is −y.
    TEST (FrameMathsLoudspeaker, StraightAboveTheHeadTurnsAboutTheZHint)
    {
        FrameMaths::Loudspeaker s;
        ASSERT_TRUE (FrameMaths::placeLoudspeaker (0.0f, 1.2f, 0.0f, 1.0f, room435, 1.0f, 0.0f, s));
        auto column = [&s] (int c) {
            return Vec3 { s.rotation.rows[0][c], s.rotation.rows[1][c], s.rotation.rows[2][c] };
        };
        EXPECT_TRUE (near (column (0), { 1.0f, 0.0f, 0.0f }));
        EXPECT_TRUE (near (column (1), { 0.0f, 0.0f, 1.0f }));
        EXPECT_TRUE (near (column (2), { 0.0f, -1.0f, 0.0f }));
    }

    // The ring offsets towards the listener are 0, 0.02, 0.05, 0.1 and 0.15 times k, with the last
    // three adding 0.06 k v, so a negative v draws them back towards the base. The large room
    // keeps the source at z = 3 unconstrained, whereas room435 would pull it to 2.5.
    TEST (FrameMathsLoudspeaker, RingsMoveTowardsTheListenerWithTheLowFrequencies)
    {
        // k = 2.8 (a perspective camera 12 m away): rings at 0, 0.056,
        // 0.14 + 0.168 v, 0.28 + 0.168 v, 0.42 + 0.168 v in front of the base.
        const RoomBox big { 30.0f, 10.0f, 30.0f };
        for (float v : { 0.0f, 0.5f, -0.5f })
        {
            FrameMaths::Loudspeaker s;
            ASSERT_TRUE (FrameMaths::placeLoudspeaker (0.0f, 0.0f, 3.0f, 1.0f, big, 2.8f, v, s));
            const float expected[5] = { 0.0f, 0.056f, 0.14f + 0.168f * v, 0.28f + 0.168f * v, 0.42f + 0.168f * v };
            for (size_t i = 0; i < 5; ++i)
                EXPECT_TRUE (near (s.ringPositions[i], { 0.0f, 0.0f, 3.0f - expected[i] }, 1e-5f))
                        << "ring " << i << ", v " << v;
            EXPECT_EQ (s.scale, 2.8f);
        }
    }

    // Each case leaves a zero vector. These are a source at 0, a scale of 0, a room in which only
    // the origin fits, and 1e-30 × 1e-30, which underflows float to 0.
    TEST (FrameMathsLoudspeaker, NoDirectionNoLoudspeaker)
    {
        // A source at the listener or a distance scale of 0 has nothing to
        // face: no loudspeaker (rather than rings with matrices of NaN).
        const struct
        {
            const char* name;
            float x, y, z, scale;
            RoomBox room;
        } cases[] = {
            { "at the listener", 0.0f, 0.0f, 0.0f, 1.0f, room435 },
            { "distance scale 0", 1.0f, 0.5f, 2.0f, 0.0f, room435 },
            { "a room of no size", 1.0f, 0.5f, 2.0f, 1.0f, { 0.0f, 0.0f, 0.0f } },
            { "tiny, beyond float's precision", 1e-30f, 0.0f, 0.0f, 1e-30f, room435 },
        };
        for (const auto& c : cases)
        {
            FrameMaths::Loudspeaker s;
            // A sentinel scale of −1 shows whether a failed call wrote anything.
            s.scale = -1.0f;
            EXPECT_FALSE (FrameMaths::placeLoudspeaker (c.x, c.y, c.z, c.scale, c.room, 1.0f, 0.0f, s)) << c.name;
            EXPECT_EQ (s.scale, -1.0f) << c.name << ": nothing written";
        }
    }

    // proximitySphereColour maps a squared distance to an ARGB colour with alpha in the top byte.
    // At or below the limit, alpha is 128. Above it, alpha is 204 at 0.90001 and at 1, then falls
    // linearly to 0 at 2.25 (1.625, the halfway point, gives 102) and stays 0 beyond.
    TEST (FrameMathsSphere, ColourByTheSquaredDistanceOfTheSource)
    {
        const struct
        {
            float r2;
            std::uint32_t argb;
        } cases[] = {
            { 0.25f, 0x80bf0000u },    // inside: red, alpha 128
            { 0.9f, 0x80bf0000u },     // 0.9f itself lies below the limit 0.8999999985 in double
            { 0.90001f, 0xcc1c4fbfu }, // beyond: blue, alpha 204
            { 1.0f, 0xcc1c4fbfu },     { 1.625f, 0x661c4fbfu }, // halfway to 2.25: half the alpha
            { 2.25f, 0x001c4fbfu },    { 9.0f, 0x001c4fbfu },
        };
        for (const auto& c : cases)
            EXPECT_EQ (FrameMaths::proximitySphereColour (c.r2), c.argb) << "r2 " << c.r2;
        // isInsideProximitySphere draws the same line as the colour: 0.9f is inside and the next
        // float above it is outside.
        EXPECT_TRUE (FrameMaths::isInsideProximitySphere (0.9f));
        EXPECT_FALSE (FrameMaths::isInsideProximitySphere (std::nextafter (0.9f, 1.0f)));
    }

    // wallMarkers returns six markers for a point, in the order +x, −x, −y, +y, −z, +z. On each
    // one, the point's coordinate on that face's axis is replaced by the face's position and the
    // other two coordinates are kept. Each marker's rotation turns the square's +z into the room.
    TEST (FrameMathsMarkers, SixSquaresOnTheFacesFacingIntoTheRoom)
    {
        EXPECT_NEAR (FrameMaths::wallMarkerScale (room435), 0.0225f, 1e-7f);
        EXPECT_NEAR (FrameMaths::wallMarkerScale ({ 30.0f, 10.0f, 35.0f }), 0.1125f, 1e-6f);

        const Vec3 p { 0.5f, -0.25f, 1.0f };
        const auto markers = FrameMaths::wallMarkers (p, room435);
        const struct
        {
            Vec3 position, inwards;
            FrameMaths::Axis axis;
        } expected[] = {
            { { 2.0f, -0.25f, 1.0f }, { -1, 0, 0 }, FrameMaths::Axis::x },
            { { -2.0f, -0.25f, 1.0f }, { 1, 0, 0 }, FrameMaths::Axis::x },
            { { 0.5f, -1.5f, 1.0f }, { 0, 1, 0 }, FrameMaths::Axis::y },
            { { 0.5f, 1.5f, 1.0f }, { 0, -1, 0 }, FrameMaths::Axis::y },
            { { 0.5f, -0.25f, -2.5f }, { 0, 0, 1 }, FrameMaths::Axis::z },
            { { 0.5f, -0.25f, 2.5f }, { 0, 0, -1 }, FrameMaths::Axis::z },
        };
        for (size_t i = 0; i < markers.size(); ++i)
        {
            SCOPED_TRACE ("marker " + std::to_string (i));
            EXPECT_TRUE (near (markers[i].position, expected[i].position));
            EXPECT_EQ (markers[i].axis, expected[i].axis);
            // The square's normal (its own +z) as the shape transform turns it.
            ShapeTransform t;
            // Zero position and unit scale leave only the turn in the model matrix, whose elements
            // 8 to 10 hold the turned +z.
            t.setTransform (Vec3 {}, markers[i].rotation, Vec3 { 1.0f, 1.0f, 1.0f });
            EXPECT_TRUE (near ({ t.modelMatrix[8], t.modelMatrix[9], t.modelMatrix[10] }, expected[i].inwards, 1e-6f));
        }
    }

    // scaleLabelPlacements puts a label at the centre of a face only when both of that face's
    // sides are at least 2n. With n = 1, a height of 1.5 drops the four walls, while a width of
    // 1.5 drops the floor, the ceiling and the ±z walls. With n = 2, room435 keeps only the floor
    // and ceiling, whose sides of 4 and 5 reach 4. The order is floor, ceiling, +z, −z, +x, −x.
    TEST (FrameMathsLabels, OnEveryFaceWideEnoughForTwiceTheStep)
    {
        auto faces = [] (RoomBox room, int n)
        {
            std::vector<Vec3> positions;
            for (const auto& placement : FrameMaths::scaleLabelPlacements (room, n))
                positions.push_back (placement.position);
            return positions;
        };
        const struct
        {
            const char* name;
            RoomBox room;
            int n;
            std::vector<Vec3> positions;
        } cases[] = {
            { "4 x 3 x 5, n 1: all six",
              room435,
              1,
              { { 0, -1.5f, 0 }, { 0, 1.5f, 0 }, { 0, 0, 2.5f }, { 0, 0, -2.5f }, { 2, 0, 0 }, { -2, 0, 0 } } },
            { "height 1.5: floor and ceiling", { 4.0f, 1.5f, 5.0f }, 1, { { 0, -0.75f, 0 }, { 0, 0.75f, 0 } } },
            { "width 1.5: the walls at +x and -x", { 1.5f, 3.0f, 5.0f }, 1, { { 0.75f, 0, 0 }, { -0.75f, 0, 0 } } },
            { "n 2 in 4 x 3 x 5: floor and ceiling", room435, 2, { { 0, -1.5f, 0 }, { 0, 1.5f, 0 } } },
            { "n 7 needs 14 m", room435, 7, {} },
        };
        for (const auto& c : cases)
        {
            const auto positions = faces (c.room, c.n);
            ASSERT_EQ (positions.size(), c.positions.size()) << c.name;
            for (size_t i = 0; i < positions.size(); ++i)
                EXPECT_TRUE (near (positions[i], c.positions[i])) << c.name << ", label " << i;
        }

        // scaleLabelIndex gives 0 for 1 and 4 for 5. Values outside 1 to 5, such as 7 and 0, also
        // give 4.
        EXPECT_EQ (FrameMaths::scaleLabelIndex (1), 0);
        EXPECT_EQ (FrameMaths::scaleLabelIndex (5), 4);
        EXPECT_EQ (FrameMaths::scaleLabelIndex (7), 4);
        EXPECT_EQ (FrameMaths::scaleLabelIndex (0), 4);
    }

    // Elements 4 to 6 of the model matrix hold the turned +y. The expected directions follow the
    // placement order, such as floor up, ceiling down and the +z wall towards −z.
    TEST (FrameMathsLabels, EachLabelLiesFlatOnItsFaceFacingIntoTheRoom)
    {
        // The label models lie in their own plane y = 0 with +y up: after the
        // turn, +y must point into the room.
        const RoomBox room { 10.0f, 10.0f, 10.0f };
        const Vec3 inwards[6] = { { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0, 0, 1 }, { -1, 0, 0 }, { 1, 0, 0 } };
        const auto placements = FrameMaths::scaleLabelPlacements (room, 1);
        // A 10 m cube with n = 1 keeps all six faces, so each index lines up with inwards.
        ASSERT_EQ (placements.size(), 6u);
        for (size_t i = 0; i < placements.size(); ++i)
        {
            ShapeTransform t;
            t.setTransform (placements[i].position, placements[i].eulerAngles, Vec3 { 1.0f, 1.0f, 1.0f });
            EXPECT_TRUE (near ({ t.modelMatrix[4], t.modelMatrix[5], t.modelMatrix[6] }, inwards[i], 1e-6f))
                    << "label " << i;
        }
    }

} // namespace
