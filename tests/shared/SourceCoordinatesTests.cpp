/*
 * Tests how a source position converts between x, y, z and azimuth, elevation and distance, and
 * the rules that move it inside the room or away from the listener. The cases put azimuth 0
 * straight ahead on +z, +90 on +x and elevation +90 on +y. sphericalFromCartesian takes the
 * previous azimuth to settle positions whose azimuth is not fixed by x and z alone: the poles and
 * the point straight behind. The other groups check halving and clamping against the room, the
 * distance along a ray to a wall, and pushes out to a minimum distance. They also cover clamps
 * inside a wall margin and pulls along the ray into the room.
 */
#include "shared/SourceCoordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qev::coords;
using Doubles = qev::frame::Triple<double>;

namespace
{
    // Formats a point for failure messages.
    std::string describe (const Point& p)
    {
        return "(" + std::to_string (p.x) + ", " + std::to_string (p.y) + ", " + std::to_string (p.z) + ")";
    }
}

TEST (SourceCoordinates, CartesianToSphericalWithItsPoleAndBehindTheHeadTies)
{
    struct Case
    {
        const char* what;
        Point p;
        float previousAzimuth;
        Spherical expected;
    };
    // Worked case: (-0.1, 0, -2) gives atan2(-0.1, -2), about -177.14 degrees, so a previous +180
    // is dropped once x is clearly negative. A tiny x such as -0.00001 keeps the previous +180
    // rather than jumping to about -180. A point on either pole keeps the previous azimuth,
    // whatever it is.
    const Case cases[] = {
        { "front right diagonal", { 1, 0, 1 }, 0, { 45, 0, 1.4142135f } },
        { "right", { 1, 0, 0 }, 0, { 90, 0, 1 } },
        { "left", { -1, 0, 0 }, 0, { -90, 0, 1 } },
        { "ahead", { 0, 0, 2 }, 17, { 0, 0, 2 } },
        { "behind, azimuth from the front", { 0, 0, -2 }, 0, { 180, 0, 2 } },
        { "straight up keeps the azimuth", { 0, 2, 0 }, 30, { 30, 90, 2 } },
        { "straight down keeps the azimuth", { 0, -3, 0 }, -12, { -12, -90, 3 } },
        { "behind at +180 stays +180 when crossing to the left", { -0.00001f, 0, -2 }, 180, { 180, 0, 2 } },
        { "behind at -180 stays -180 when crossing to the right", { 0.00001f, 0, -2 }, -180, { -180, 0, 2 } },
        { "well past the back takes the new sign", { -0.1f, 0, -2 }, 180, { -177.137594f, 0, 2.0024984f } },
        { "above and behind", { 0, 1, -1 }, 0, { 180, 45, 1.4142135f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The previous azimuth settles only the tie cases and is ignored elsewhere, as the "ahead"
        // case with previous 17 shows.
        const auto s = sphericalFromCartesian (c.p, c.previousAzimuth);
        EXPECT_NEAR (s.azimuth, c.expected.azimuth, 1e-4);
        EXPECT_NEAR (s.elevation, c.expected.elevation, 1e-4);
        EXPECT_NEAR (s.distance, c.expected.distance, 1e-5);
    }
}

TEST (SourceCoordinates, TheTiesReachOneStepOfTheParametersAndNoFurther)
{
    // x, y and z as their parameters (-150 .. 150 m, stored as a float share
    // of the range) hold them: one step from the pole, x and z are a fraction
    // of a millimetre, and close behind the head x may be held as 0.
    const auto held = [] (float v)
    {
        // Stores the value as a share of the -150 .. 150 m range and reads it back. Float rounding
        // in this round trip shifts small coordinates, so close behind the head x can come back as
        // exactly 0.
        const float normalised = (v + 150.0f) / 300.0f;
        return -150.0f + 300.0f * normalised;
    };
    struct Case
    {
        const char* what;
        Spherical from;
        float previousAzimuth, expectedAzimuth, tolerance;
    };
    // Steps are 0.01 degrees. At elevation 89.99 and distance 2 the horizontal radius is 2
    // cos(89.99°), about 0.35 mm, and the previous azimuth is kept. At 89.98 the azimuth is worked
    // out from x and z, so the previous 100 gives way to roughly 30. With x held as 0 behind the
    // head, a previous azimuth within one step of ±180 is kept; one two steps away yields 180.
    const Case cases[] = {
        { "one elevation step below the pole keeps the azimuth", { 30, 89.99f, 2 }, 30, 30, 0 },
        { "one elevation step above the lower pole", { -45, -89.99f, 2 }, -45, -45, 0 },
        { "an elevation held off its step rounds to one step", { 30, 89.986f, 2 }, 30, 30, 0 },
        { "two elevation steps from the pole take the new azimuth", { 30, 89.98f, 2 }, 100, 30, 2 },
        { "one azimuth step behind, with x held as 0", { -179.99f, 89, 2 }, -179.99f, -179.99f, 0 },
        { "one azimuth step behind on the other side", { 179.99f, 80, 2 }, 179.99f, 179.99f, 0 },
        { "one azimuth step behind level with the head", { -179.99f, 0, 2 }, -179.99f, -179.99f, 0 },
        { "a previous azimuth two steps from the back is not kept", { -179.99f, 89, 2 }, -179.98f, 180, 0 },
        { "a new azimuth two steps from the back is taken", { 179.98f, 0, 2 }, -179.99f, 179.98f, 1e-3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Exact position from the angles, before each coordinate goes through the held round trip.
        const auto exact = cartesianFromSpherical (c.from);
        const auto s = sphericalFromCartesian ({ held (exact.x), held (exact.y), held (exact.z) }, c.previousAzimuth);
        // A zero tolerance asks for the kept azimuth bit for bit, not merely something close to
        // it.
        if (c.tolerance == 0)
            EXPECT_EQ (s.azimuth, c.expectedAzimuth);
        else
            EXPECT_NEAR (s.azimuth, c.expectedAzimuth, c.tolerance);
        // The elevation must come back within one step.
        EXPECT_NEAR (s.elevation, c.from.elevation, 0.01);
    }
}

// The expected values follow x = d cos(el) sin(az), y = d sin(el), z = d cos(el) cos(az). For (45,
// 30, 2) that gives x = z = 2 · 0.866 · 0.707 ≈ 1.2247 and y = 1.
TEST (SourceCoordinates, SphericalToCartesianAndBack)
{
    struct Case
    {
        Spherical s;
        Point expected;
    };
    const Case cases[] = {
        { { 90, 0, 2 }, { 2, 0, 0 } },
        { { 0, 0, 2 }, { 0, 0, 2 } },
        { { -90, 0, 1 }, { -1, 0, 0 } },
        { { 180, 0, 1 }, { 0, 0, -1 } },
        { { 0, 90, 1 }, { 0, 1, 0 } },
        { { 45, 30, 2 }, { 1.2247449f, 1.0f, 1.2247449f } },
        { { -135, -45, 4 }, { -2, -2.8284271f, -2 } },
    };
    for (const auto& c : cases)
    {
        const auto p = cartesianFromSpherical (c.s);
        SCOPED_TRACE (describe (p));
        EXPECT_NEAR (p.x, c.expected.x, 1e-5);
        EXPECT_NEAR (p.y, c.expected.y, 1e-5);
        EXPECT_NEAR (p.z, c.expected.z, 1e-5);

        // Away from the poles the conversion back, with the azimuth it
        // started from as the previous one, gives the same angles (+180
        // stays +180).
        if (std::abs (c.s.elevation) < 89.0f)
        {
            // Passing the starting azimuth as the previous one lets (180, 0, 1) come back as +180
            // rather than -180.
            const auto back = sphericalFromCartesian (p, c.s.azimuth);
            EXPECT_NEAR (back.azimuth, c.s.azimuth, 1e-3);
            EXPECT_NEAR (back.elevation, c.s.elevation, 1e-3);
            EXPECT_NEAR (back.distance, c.s.distance, 1e-5);
        }
    }
}

TEST (SourceCoordinates, TheRoomDividedByTheScaleHoldsThePosition)
{
    // Each room size is halved, then divided by the scale: 4/2/2 = 1, 8/2/2 = 2, 18/2/2 = 4.5.
    const auto half = halfRoom (4.0, 8.0, 18.0, 2.0f);
    EXPECT_DOUBLE_EQ (half.x, 1.0);
    EXPECT_DOUBLE_EQ (half.y, 2.0);
    EXPECT_DOUBLE_EQ (half.z, 4.5);

    struct Case
    {
        const char* what;
        Doubles p, expected;
    };
    // Each axis is clamped on its own. The listener's own place is moved to 1 m straight ahead.
    const Case cases[] = {
        { "outside the width", { 1.8, 0, 3 }, { 1.0, 0, 3 } },
        { "outside on every axis", { -5, 5, -5 }, { -1, 2, -4.5 } },
        { "inside", { 0.5, -0.5, 0.5 }, { 0.5, -0.5, 0.5 } },
        { "on the walls", { 1, -2, 4.5 }, { 1, -2, 4.5 } },
        { "at the listener", { 0, 0, 0 }, { 0, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto kept = clampedIntoRoom (c.p, half);
        EXPECT_DOUBLE_EQ (kept.x, c.expected.x);
        EXPECT_DOUBLE_EQ (kept.y, c.expected.y);
        EXPECT_DOUBLE_EQ (kept.z, c.expected.z);
    }

    // A room so short that 1 m ahead lies beyond its front wall.
    const auto tiny = clampedIntoRoom ({ 0, 0, 0 }, halfRoom (2.0, 2.0, 2.0, 4.0f));
    // Half of 2 m at scale 4 is 0.25, so the 1 m ahead is clamped to the front wall.
    EXPECT_DOUBLE_EQ (tiny.z, 0.25);

    // A scale of zero or below falls back to 1, while a positive scale is kept.
    EXPECT_EQ (usableScale (0.0f), 1.0f);
    EXPECT_EQ (usableScale (-2.0f), 1.0f);
    EXPECT_EQ (usableScale (0.5f), 0.5f);
}

TEST (SourceCoordinates, DistanceToTheNearestWallAlongADirection)
{
    const Doubles half { 1, 2, 3 };
    // The result is the smallest half size divided by the matching direction component. For (0.6,
    // 0, 0.8) that is 1/0.6 ≈ 1.67 for x against 3/0.8 = 3.75 for z. A zero direction reaches no
    // wall, so the result is infinity.
    EXPECT_DOUBLE_EQ (distanceToWall ({ 1, 0, 0 }, half), 1.0);
    EXPECT_DOUBLE_EQ (distanceToWall ({ 0, -1, 0 }, half), 2.0);
    EXPECT_DOUBLE_EQ (distanceToWall ({ 0.6, 0, 0.8 }, half), 1.0 / 0.6);
    EXPECT_DOUBLE_EQ (distanceToWall ({ 0.1, 0, -0.99498743710662 }, half), 3.0 / 0.99498743710662);
    EXPECT_TRUE (std::isinf (distanceToWall ({ 0, 0, 0 }, half)));
}

TEST (SourceCoordinates, TheMinimumDistanceRuleKeepsTheDirection)
{
    struct Case
    {
        const char* what;
        Point p;
        float scale;
        Point expected;
    };
    const Case cases[] = {
        { "half a metre at scale 1", { 0.5f, 0, 0 }, 1, { 1, 0, 0 } },
        { "0.6 m scaled at scale 2", { 0.3f, 0, 0 }, 2, { 0.5f, 0, 0 } },
        { "exactly 1 m stays", { 0, 0, 1 }, 1, { 0, 0, 1 } },
        { "the listener's place stays", { 0, 0, 0 }, 1, { 0, 0, 0 } },
        { "0.75 m scaled at scale 0.5", { 0, 0, 1.5f }, 0.5f, { 0, 0, 2 } },
        { "a diagonal keeps its direction", { 0.3f, -0.4f, 0 }, 1, { 0.6f, -0.8f, 0 } },
        { "further away stays", { 3, 1, -2 }, 0.5f, { 3, 1, -2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The minimum distance of 1 applies after scaling: 0.3 at scale 2 is 0.6 m, so the point
        // moves out to 0.5, which scaled is 1 m. The listener's own place has no direction and
        // stays put.
        const auto p = pushedToMinimumDistance (c.p, c.scale, 1.0f);
        EXPECT_NEAR (p.x, c.expected.x, 1e-6) << describe (p);
        EXPECT_NEAR (p.y, c.expected.y, 1e-6) << describe (p);
        EXPECT_NEAR (p.z, c.expected.z, 1e-6) << describe (p);
    }
}

TEST (SourceCoordinates, TheAudioPathPushesAScaledSourceOutToTheOneMetreSphere)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Point scaled, expected;
    };
    // Worked case: (0, 0.6, 0.79) has length sqrt(0.9841) ≈ 0.992, and dividing by it gives (0,
    // 0.6048, 0.7964).
    const Case cases[] = {
        { "half a metre to the right", { 0.5f, 0, 0 }, { 1, 0, 0 } },
        { "a diagonal keeps its direction", { 0.3f, -0.4f, 0 }, { 0.6f, -0.8f, 0 } },
        { "just inside, above and ahead", { 0, 0.6f, 0.79f }, { 0, 0.6048276f, 0.7963564f } },
        { "on the sphere stays", { 0, 0, 1 }, { 0, 0, 1 } },
        { "outside stays", { -3, 1, 2 }, { -3, 1, 2 } },
        { "the listener's place stays", { 0, 0, 0 }, { 0, 0, 0 } },
        { "closer than the direction can tell stays", { 1.0e-8f, 0, 0 }, { 1.0e-8f, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = scaledPushedOut (c.scaled);
        EXPECT_NEAR (p.x, c.expected.x, 1e-6) << describe (p);
        EXPECT_NEAR (p.y, c.expected.y, 1e-6) << describe (p);
        EXPECT_NEAR (p.z, c.expected.z, 1e-6) << describe (p);

        // Never inside the sphere but at the listener; a point moved lies on it.
        const float distance = std::sqrt (p.x * p.x + p.y * p.y + p.z * p.z);
        // A moved point must land on the sphere, and an unmoved one must lie outside it or at the
        // listener.
        if (! (p == c.scaled))
            EXPECT_NEAR (distance, minimumScaledDistance, 1e-6);
        else
            EXPECT_TRUE (distance >= minimumScaledDistance || distance < 1.0e-7f) << distance;
    }

    // Not a number moves nowhere.
    EXPECT_TRUE (std::isnan (scaledPushedOut ({ nan, 0, 0.5f }).x));

    // The arithmetic as heard: |p|^2 summed x, y, z and each coordinate
    // divided by |p|, to the bit, over a grid inside the sphere.
    for (int i = -9; i <= 9; ++i)
        for (int j = -9; j <= 9; ++j)
            for (int k = -9; k <= 9; ++k)
            {
                // At most about 0.7 m from the listener, every grid point except the origin lies
                // inside the sphere, so 6858 of the 6859 points are moved.
                const Point q { (float) i * 0.057f, (float) j * 0.031f, (float) k * 0.043f };
                const float squared = q.x * q.x + q.y * q.y + q.z * q.z;
                const float r = std::sqrt (squared);
                // Rebuilds the same float steps in the same order, so ASSERT_TRUE can compare for
                // exact equality.
                const Point expected = squared < 1.0f && r > std::numeric_limits<float>::epsilon()
                        ? Point { q.x / r, q.y / r, q.z / r }
                        : q;
                ASSERT_TRUE (scaledPushedOut (q) == expected) << describe (q);
            }
}

TEST (SourceCoordinates, TheAudioPathKeepsAScaledSourceOneMetreInsideTheWalls)
{
    struct Case
    {
        const char* what;
        Doubles room; // width (x), height (y), length (z) in metres
        Point scaled, expected;
    };
    const Case cases[] = {
        { "inside stays", { 12, 8, 18 }, { 4.5f, -2.5f, 7.5f }, { 4.5f, -2.5f, 7.5f } },
        { "beyond the right wall", { 12, 8, 18 }, { 7, 0, 2 }, { 5, 0, 2 } },
        { "beyond every wall at once", { 12, 8, 18 }, { -40, -4, -9 }, { -5, -3, -8 } },
        { "on the margin stays", { 12, 8, 18 }, { -5, 3, 8 }, { -5, 3, 8 } },
        { "a room of 2 m holds the listener's plane", { 2, 2, 2 }, { 1, -0.5f, 1 }, { 0, 0, 0 } },
        { "the largest room", { 30, 30, 30 }, { 150, -150, 14 }, { 14, -14, 14 } },
        { "uneven sides", { 3, 5, 30 }, { 1, 1.6f, -20 }, { 0.5f, 1.5f, -14 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each coordinate is held within half the room less wallMargin, which the cases put at 1
        // m. For example 12/2 - 1 = 5, and a 2 m room holds every coordinate at 0.
        const auto p = clampedInsideWalls (c.scaled, c.room);
        EXPECT_FLOAT_EQ (p.x, c.expected.x) << describe (p);
        EXPECT_FLOAT_EQ (p.y, c.expected.y) << describe (p);
        EXPECT_FLOAT_EQ (p.z, c.expected.z) << describe (p);

        // Within the margin of every wall.
        EXPECT_LE (std::abs (p.x), c.room.x / 2 - wallMargin);
        EXPECT_LE (std::abs (p.y), c.room.y / 2 - wallMargin);
        EXPECT_LE (std::abs (p.z), c.room.z / 2 - wallMargin);
    }

    // After the push-out: a clamped source can lie closer than 1 m.
    const auto near = clampedInsideWalls (scaledPushedOut ({ 0.2f, 0, 0.1f }), { 2.5, 4, 4 });
    EXPECT_FLOAT_EQ (near.x, 0.25f);
    EXPECT_LT (std::sqrt (near.x * near.x + near.z * near.z), minimumScaledDistance);
}

TEST (SourceCoordinates, TheScenePullsAPointAlongItsDirectionIntoTheRoom)
{
    const Point half { 2, 1.5f, 2.5f }; // a room 4 m wide, 3 m high, 5 m long
    struct Case
    {
        const char* what;
        Point p, expected;
    };
    const Case cases[] = {
        { "beyond the front wall", { 0, 0, 5 }, { 0, 0, 2.5f } },
        { "beyond a side wall and the ceiling together", { 4, 3, 0 }, { 2, 1.5f, 0 } },
        { "inside stays", { 1, 1, 1 }, { 1, 1, 1 } },
        { "beyond the other side wall", { -6, 0, 1 }, { -2, 0, 1.0f / 3.0f } },
        { "the wall crossed first wins", { 0, -3, -10 }, { 0, -0.75f, -2.5f } },
        // Two or three walls crossed, on either side, with the nearest wall
        // on each axis in turn: a later axis never undoes an earlier one's
        // smaller factor, and the pull follows the ray, not a clamp per axis.
        { "left and floor, the left wall first", { -6, -2, 0 }, { -2, -2.0f / 3.0f, 0 } },
        { "right and ceiling, the right wall first", { 6, 2, 0 }, { 2, 2.0f / 3.0f, 0 } },
        { "floor and back, the floor first", { 1, -6, -3 }, { 0.25f, -1.5f, -0.75f } },
        { "left, ceiling and front, the front first", { -3, 2, 10 }, { -0.75f, 0.5f, 2.5f } },
        { "right, floor and front, the floor first", { 3, -6, 5 }, { 0.75f, -1.5f, 1.25f } },
        { "on the corner stays", { 2, 1.5f, 2.5f }, { 2, 1.5f, 2.5f } },
        { "the listener stays", { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The whole point is scaled by the smallest half/|p| over all axes, so it stays on its
        // ray. For (0, -3, -10) the y factor is 0.5 and the z factor 0.25, and 0.25 gives (0,
        // -0.75, -2.5).
        const auto p = pulledIntoRoom (c.p, half);
        EXPECT_NEAR (p.x, c.expected.x, 1e-6) << describe (p);
        EXPECT_NEAR (p.y, c.expected.y, 1e-6) << describe (p);
        EXPECT_NEAR (p.z, c.expected.z, 1e-6) << describe (p);

        // Inside the room, on the same ray from the listener, no further out.
        EXPECT_LE (std::abs (p.x), half.x * (1 + 1e-6f));
        EXPECT_LE (std::abs (p.y), half.y * (1 + 1e-6f));
        EXPECT_LE (std::abs (p.z), half.z * (1 + 1e-6f));
        // A zero cross product keeps the point on the original line, and the two checks after it
        // keep it on the same side and no further out.
        const Point cross { p.y * c.p.z - p.z * c.p.y, p.z * c.p.x - p.x * c.p.z, p.x * c.p.y - p.y * c.p.x };
        EXPECT_NEAR (cross.x * cross.x + cross.y * cross.y + cross.z * cross.z, 0.0f, 1e-9);
        EXPECT_GE (p.x * c.p.x + p.y * c.p.y + p.z * c.p.z, 0.0f);
        EXPECT_LE (p.x * p.x + p.y * p.y + p.z * p.z, c.p.x * c.p.x + c.p.y * c.p.y + c.p.z * c.p.z);
    }
}
