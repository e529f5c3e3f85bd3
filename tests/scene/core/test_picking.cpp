// Ray tests: the plane handles' quads and triangles, the arrows' capsules.
#include "scene/core/Picking.h"
#include "scene/core/ShapeTransform.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

    using sonarith::scene::Vec3;
    using scene_test::near;

    // The plane handle's square: QuadShape's corners (-1, -1), (-1, 1), (1, 1),
    // (1, -1) in the plane z = 0.
    const std::array<Vec3, 4> square { Vec3 { -1, -1, 0 }, Vec3 { -1, 1, 0 }, Vec3 { 1, 1, 0 }, Vec3 { 1, -1, 0 } };

    // hitPoint is only compared when hits is true. On a miss, the output must keep its earlier
    // value.
    struct RayCase
    {
        const char* name;
        Vec3 origin, direction;
        bool hits;
        Vec3 hitPoint;
    };

    TEST (QuadPicking, RaysAgainstTheSquare)
    {
        // The direction need not have unit length. In "from behind" the ray moves 3 per unit of t
        // from z = -2 and reaches z = 0 at t = 2/3. In "slanted" it reaches (0, 0, 0) at t = 3.
        // Points on an edge, a corner or the shared diagonal count as hits, while x = 1.01 lies
        // just outside.
        const RayCase cases[] = {
            { "straight through the middle", { 0.2f, 0.3f, 5 }, { 0, 0, -1 }, true, { 0.2f, 0.3f, 0 } },
            { "first triangle's half", { -0.5f, 0.5f, 5 }, { 0, 0, -1 }, true, { -0.5f, 0.5f, 0 } },
            { "second triangle's half", { 0.5f, -0.5f, 5 }, { 0, 0, -1 }, true, { 0.5f, -0.5f, 0 } },
            { "from behind", { 0.5f, -0.5f, -2 }, { 0, 0, 3 }, true, { 0.5f, -0.5f, 0 } },
            { "slanted", { -3, 0, 3 }, { 1, 0, -1 }, true, { 0, 0, 0 } },
            { "on an edge", { 1, 0, 4 }, { 0, 0, -1 }, true, { 1, 0, 0 } },
            { "on a corner", { -1, -1, 4 }, { 0, 0, -1 }, true, { -1, -1, 0 } },
            { "on the diagonal between the triangles", { 0.5f, 0.5f, 4 }, { 0, 0, -1 }, true, { 0.5f, 0.5f, 0 } },
            // The origin lies in the plane: t = 0 counts.
            { "origin in the plane", { 0.5f, 0.25f, 0 }, { 0, 0.3f, 1 }, true, { 0.5f, 0.25f, 0 } },
            { "beside the square", { 1.01f, 0, 4 }, { 0, 0, -1 }, false, {} },
            { "pointing away", { 0, 0, 4 }, { 0, 0, 1 }, false, {} },
            { "parallel to the plane", { 0, 0, 1 }, { 1, 0, 0 }, false, {} },
            // |n · direction| below 0.00001: a very short direction counts as parallel.
            { "too short a direction", { 0, 0, 1 }, { 0, 0, -0.000009f }, false, {} },
            { "zero direction", { 0, 0, 1 }, { 0, 0, 0 }, false, {} },
        };
        for (const RayCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            // A value far from any expected point shows whether a miss left hit untouched.
            const Vec3 untouched { 7, 8, 9 };
            Vec3 hit = untouched;
            EXPECT_EQ (sonarith::scene::intersectQuad (c.origin, c.direction, square, hit), c.hits);
            EXPECT_TRUE (near (hit, c.hits ? c.hitPoint : untouched, 1.0e-6f));
        }
    }

    TEST (QuadPicking, PlacedByItsModelMatrix)
    {
        // The xz plane handle: turned by (pi/2, 0, 0) into the x-z plane, scaled
        // by 0.1 and moved beside the gizmo centre.
        sonarith::scene::ShapeTransform transform;
        // The square's corners span ±1. After the 0.1 scale and the move, the handle covers x from
        // -0.21 to -0.01 and z from 0.01 to 0.21, at y = 0.
        transform.setTransform ({ -0.11f, 0, 0.11f }, Vec3 { 1.5707964f, 0, 0 }, { 0.1f, 0.1f, 0.1f });
        std::array<Vec3, 4> corners;
        for (size_t i = 0; i < 4; ++i)
            corners[i] = sonarith::scene::transformPoint (transform.getModelMatrix(), square[i]);
        Vec3 hit;
        // The ray goes straight down from y = 2 onto (-0.15, 0.15), which lies inside both ranges.
        ASSERT_TRUE (sonarith::scene::intersectQuad ({ -0.15f, 2, 0.15f }, { 0, -1, 0 }, corners, hit));
        EXPECT_TRUE (near (hit, { -0.15f, 0, 0.15f }, 1.0e-6f));
        // x = 0.05 lies past the handle's edge at x = -0.01.
        EXPECT_FALSE (sonarith::scene::intersectQuad ({ 0.05f, 2, 0.15f }, { 0, -1, 0 }, corners, hit));
    }

    TEST (TrianglePicking, ZeroAreaNeverHits)
    {
        // hit starts at (1, 2, 3) and is only compared after both calls, so neither call may write
        // to it.
        Vec3 hit { 1, 2, 3 };
        // The first triangle has all three corners at the origin and the second has three
        // collinear points. Neither spans any area for the ray to hit.
        EXPECT_FALSE (sonarith::scene::intersectTriangle ({ 0, 0, 5 }, { 0, 0, -1 }, {}, {}, {}, hit));
        EXPECT_FALSE (sonarith::scene::intersectTriangle ({ 0, 0, 5 }, { 0, 0, -1 }, { -1, 0, 0 }, { 0, 0, 0 },
                                                          { 1, 0, 0 }, hit));
        EXPECT_TRUE (near (hit, { 1, 2, 3 }, 0.0f));
    }

    TEST (CapsulePicking, ArrowAlongZFromTheOrigin)
    {
        // The capsule of an arrow of scale 1 along +z: length 1.1, radius 0.08.
        sonarith::scene::ShapeTransform arrow;
        // The placement is the identity, so the capsule's axis runs from z = 0 to z = 1.1 in scene
        // space.
        arrow.setTransform ({}, Vec3 {}, { 1, 1, 1 });
        // Worked values: the side lies at radius 0.08. At z = -0.05, inside the foot hemisphere, x
        // = sqrt(0.08² - 0.05²) = 0.06245. The tip is at 1.1 + 0.08 = 1.18 and the foot at -0.08.
        // A ray at z = 1.2 passes above the tip, and one at y = 0.09 passes beside the shaft. Rays
        // that start inside the capsule report no hit.
        const RayCase cases[] = {
            { "across the side", { 5, 0, 0.5f }, { -1, 0, 0 }, true, { 0.08f, 0, 0.5f } },
            { "into the foot hemisphere", { 5, 0, -0.05f }, { -1, 0, 0 }, true, { 0.062450f, 0, -0.05f } },
            { "down the axis onto the tip hemisphere", { 0, 0, 5 }, { 0, 0, -1 }, true, { 0, 0, 1.18f } },
            { "up the axis onto the foot", { 0, 0, -5 }, { 0, 0, 1 }, true, { 0, 0, -0.08f } },
            { "past the tip", { 5, 0, 1.2f }, { -1, 0, 0 }, false, {} },
            { "beside the shaft", { 5, 0.09f, 0.5f }, { -1, 0, 0 }, false, {} },
            { "pointing away", { 5, 0, 0.5f }, { 1, 0, 0 }, false, {} },
            { "starting inside", { 0.02f, 0, 0.5f }, { -1, 0, 0 }, false, {} },
            { "starting inside the tip hemisphere", { 0, 0, 1.15f }, { 0, 0, 1 }, false, {} },
            { "zero direction", { 5, 0, 0.5f }, { 0, 0, 0 }, false, {} },
        };
        for (const RayCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            const Vec3 untouched { 7, 8, 9 };
            Vec3 hit = untouched;
            EXPECT_EQ (
                    sonarith::scene::intersectArrow (c.origin, c.direction, arrow.getModelMatrix(), arrow.scale.z, hit),
                    c.hits);
            EXPECT_TRUE (near (hit, c.hits ? c.hitPoint : untouched, 2.0e-5f));
        }
    }

    TEST (CapsulePicking, FollowsTheArrowsPlacement)
    {
        // The x arrow at the gizmo centre (1, 0.5, 2) and size 2 points along
        // scene -x: its capsule reaches 2.2 + 0.16 units out and 0.16 beside the axis.
        sonarith::scene::ShapeTransform arrow;
        // Turning by -pi/2 about y points the arrow's +z along scene -x. Its axis therefore runs
        // from x = 1 to x = 1 - 2.2 = -1.2, at y = 0.5 and z = 2.
        arrow.setTransform ({ 1, 0.5f, 2 }, Vec3 { 0, -1.5707964f, 0 }, { 2, 2, 2 });
        Vec3 hit;
        // x = 0 lies on the shaft, so the ray travelling down z meets its side at z = 2 + 0.16.
        ASSERT_TRUE (sonarith::scene::intersectArrow ({ 0, 0.5f, 9 }, { 0, 0, -1 }, arrow.getModelMatrix(), 2.0f, hit));
        EXPECT_TRUE (near (hit, { 0, 0.5f, 2.16f }, 2.0e-5f));
        // Travelling along +x from x = -9, the ray first touches the tip hemisphere at -1.2 - 0.16
        // = -1.36.
        ASSERT_TRUE (sonarith::scene::intersectArrow ({ -9, 0.5f, 2 }, { 1, 0, 0 }, arrow.getModelMatrix(), 2.0f, hit));
        // The next ray, at x = 1.2, is 0.2 past the foot centre at x = 1, which is more than the
        // 0.16 radius.
        EXPECT_TRUE (near (hit, { 1 - 2.2f - 0.16f, 0.5f, 2 }, 2.0e-5f));
        // Beyond the foot on the +x side, farther than the radius.
        EXPECT_FALSE (
                sonarith::scene::intersectArrow ({ 1.2f, 0.5f, 9 }, { 0, 0, -1 }, arrow.getModelMatrix(), 2.0f, hit));
    }

} // namespace
