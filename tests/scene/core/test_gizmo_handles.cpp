// The drag handle without OpenGL: where its six handles stand, which one a
// ray picks, what hooking holds, how far the pointer's travel moves it, and
// what a drag writes to the source's sliders.
#include "scene/core/CameraNavigation.h"
#include "scene/core/GizmoHandles.h"
#include "scene/core/ShapeGeometry.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

    using sonarith::scene::Camera;
    using sonarith::scene::CameraReset;
    using sonarith::scene::GizmoHandles;
    using sonarith::scene::Vec3;
    using scene_test::near;

    // Builds handles beside a source at the origin with a size factor of 1, so the positions and
    // scales below are in unscaled units; each test takes a fresh set so that no hit or hook marks
    // carry over from an earlier ray.
    GizmoHandles placedAtOrigin()
    {
        GizmoHandles handles;
        handles.place ({}, 1.0f);
        return handles;
    }

    TEST (GizmoHandles, SizedForTheCameraAndPlacedBesideTheSource)
    {
        Camera perspective;
        perspective.position = { 0.0f, 0.0f, 3.0f };
        // A perspective camera three units from the source gives a factor of exactly 1.
        EXPECT_FLOAT_EQ (GizmoHandles::sizeFactor (perspective, {}), 1.0f);

        // Orthographic: a fixed size on screen, |back · position| / 1.5.
        Camera top;
        top.projectionType = Camera::Orthographic;
        CameraReset::place (top, CameraReset::Top, 4.0f, 5.0f, 3.0f);
        // The expected value is 5.5 / 3 / 1.5 ≈ 1.222 for a source at (1, 0, 1) under the top view
        // placed with these arguments.
        EXPECT_NEAR (GizmoHandles::sizeFactor (top, { 1.0f, 0.0f, 1.0f }), 5.5f / 3.0f / 1.5f, 1e-6f);

        // At factor 1 each square sits 0.11 from the source along the two axes of its plane and is
        // scaled to 0.1, while the arrows keep scale 1; the x offset is negative, on the same side
        // as the x arrow, which points along scene -x.
        const auto handles = placedAtOrigin();
        EXPECT_TRUE (near (handles.records[GizmoHandles::xyPlane].position, { -0.11f, 0.11f, 0.0f }));
        EXPECT_TRUE (near (handles.records[GizmoHandles::xzPlane].position, { -0.11f, 0.0f, 0.11f }));
        EXPECT_TRUE (near (handles.records[GizmoHandles::yzPlane].position, { 0.0f, 0.11f, 0.11f }));
        EXPECT_TRUE (near (handles.records[GizmoHandles::xyPlane].scale, { 0.1f, 0.1f, 0.1f }));
        EXPECT_TRUE (near (handles.records[GizmoHandles::zArrow].scale, { 1.0f, 1.0f, 1.0f }));

        // The arrows' own +z turned onto scene -x, +y and +z.
        const struct
        {
            GizmoHandles::Handle handle;
            Vec3 along;
        } arrows[] = { { GizmoHandles::xArrow, { -1, 0, 0 } },
                       { GizmoHandles::yArrow, { 0, 1, 0 } },
                       { GizmoHandles::zArrow, { 0, 0, 1 } } };
        // Only the direction part of each model matrix is checked: the arrow model's own +z must
        // come out as the scene axis listed, up to the default tolerance of near.
        for (const auto& a : arrows)
            EXPECT_TRUE (
                    near (sonarith::scene::transformDirection (handles.modelMatrix (a.handle), { 0, 0, 1 }), a.along))
                    << "arrow " << a.handle;
    }

    TEST (GizmoHandles, RaysPickTheNearestHandleAndPlanesBeatArrows)
    {
        // Every case starts its hit point here, so a miss must leave the output untouched instead
        // of writing a stale or partial point.
        const Vec3 untouched { 9.0f, 9.0f, 9.0f };
        const struct
        {
            const char* name;
            Vec3 origin, direction;
            // A winner of -1 also means firstHit must report -1 on handles that no ray has
            // reached.
            int winner; // -1: miss
            Vec3 hitPoint;
        } cases[] = {
            { "beside the z arrow", { 5, 0, 0.5f }, { -1, 0, 0 }, GizmoHandles::zArrow, { 0.08f, 0, 0.5f } },
            { "down the z arrow onto its tip", { 0, 0, 5 }, { 0, 0, -1 }, GizmoHandles::zArrow, { 0, 0, 1.18f } },
            { "past the z arrow's tip", { 5, 0, 1.2f }, { -1, 0, 0 }, -1, untouched },
            { "onto the x arrow from above", { -0.5f, 5, 0 }, { 0, -1, 0 }, GizmoHandles::xArrow, { -0.5f, 0.08f, 0 } },
            { "beside the y arrow", { 0, 0.5f, 5 }, { 0, 0, -1 }, GizmoHandles::yArrow, { 0, 0.5f, 0.08f } },
            // Through the x arrow's capsule (entered at y = 0.0624) and then the
            // x-z square at y = 0: the square wins although it is farther.
            { "through an arrow onto a plane",
              { -0.11f, 5, 0.05f },
              { 0, -1, 0 },
              GizmoHandles::xzPlane,
              { -0.11f, 0, 0.05f } },
            { "onto the x-y square", { -0.11f, 0.11f, 5 }, { 0, 0, -1 }, GizmoHandles::xyPlane, { -0.11f, 0.11f, 0 } },
            { "onto the y-z square", { 5, 0.15f, 0.15f }, { -1, 0, 0 }, GizmoHandles::yzPlane, { 0, 0.15f, 0.15f } },
            { "from inside the z arrow's capsule", { 0, 0, 0.5f }, { 0, 0, 1 }, -1, untouched },
        };
        // The expected points put the capsule's surface 0.08 from the arrow's axis and its tip at
        // 1.18 along it; a ray level with z = 1.2 passes beyond the tip and misses.
        for (const auto& c : cases)
        {
            auto handles = placedAtOrigin();
            Vec3 hit = untouched;
            // intersects reports true exactly for the cases with a winner and writes the chosen
            // handle's hit point, not the nearest point along the ray.
            EXPECT_EQ (handles.intersects (c.origin, c.direction, hit), c.winner >= 0) << c.name;
            EXPECT_TRUE (near (hit, c.hitPoint, 1e-4f)) << c.name;
            // A ray that starts inside a capsule and leaves it counts as a miss, as the last case
            // shows.
            EXPECT_EQ (handles.firstHit(), c.winner) << c.name;
        }
    }

    TEST (GizmoHandles, OnlyTheLatestHitIsMarked)
    {
        auto handles = placedAtOrigin();
        Vec3 hit;
        // This ray crosses the x arrow before the x-z square, and the square is marked.
        ASSERT_TRUE (handles.intersects ({ -0.11f, 5, 0.05f }, { 0, -1, 0 }, hit));
        ASSERT_EQ (handles.firstHit(), GizmoHandles::xzPlane);
        // Now an arrow alone: hooking must not take the square found before.
        ASSERT_TRUE (handles.intersects ({ 0, 0.5f, 5 }, { 0, 0, -1 }, hit));
        EXPECT_EQ (handles.firstHit(), GizmoHandles::yArrow);
        // A miss keeps the marks.
        EXPECT_FALSE (handles.intersects ({ 5, 5, 5 }, { 1, 0, 0 }, hit));
        EXPECT_EQ (handles.firstHit(), GizmoHandles::yArrow);
    }

    // A square hooks both axes of its plane and marks both arrows of those axes as hooked; an
    // arrow hooks only its own axis and only itself.
    TEST (GizmoHandles, HookingHoldsTheAxesOfTheHandleHit)
    {
        const struct
        {
            Vec3 origin, direction;
            bool x, y, z;
            std::vector<GizmoHandles::Handle> marked;
        } cases[] = {
            { { -0.11f, 0.11f, 5 },
              { 0, 0, -1 },
              true,
              true,
              false,
              { GizmoHandles::xyPlane, GizmoHandles::xArrow, GizmoHandles::yArrow } },
            { { -0.11f, 5, 0.11f },
              { 0, -1, 0 },
              true,
              false,
              true,
              { GizmoHandles::xzPlane, GizmoHandles::xArrow, GizmoHandles::zArrow } },
            { { 5, 0.15f, 0.15f },
              { -1, 0, 0 },
              false,
              true,
              true,
              { GizmoHandles::yzPlane, GizmoHandles::yArrow, GizmoHandles::zArrow } },
            { { -0.5f, 5, 0 }, { 0, -1, 0 }, true, false, false, { GizmoHandles::xArrow } },
            { { 0, 0.5f, 5 }, { 0, 0, -1 }, false, true, false, { GizmoHandles::yArrow } },
            { { 5, 0, 0.5f }, { -1, 0, 0 }, false, false, true, { GizmoHandles::zArrow } },
        };
        for (const auto& c : cases)
        {
            auto handles = placedAtOrigin();
            Vec3 hit;
            ASSERT_TRUE (handles.intersects (c.origin, c.direction, hit));

            // The handle a ray found on a copy, marked on handles no ray
            // reached, is held the same way.
            auto marked = placedAtOrigin();
            // hook reads only the marked handle, so marking by hand on handles that no ray reached
            // gives the same hook as a real hit.
            marked.markHit (handles.firstHit());
            marked.hook();
            EXPECT_EQ (marked.hookedX, c.x);
            EXPECT_EQ (marked.hookedY, c.y);
            EXPECT_EQ (marked.hookedZ, c.z);
            for (int h = 0; h < GizmoHandles::handleCount; ++h)
                EXPECT_EQ (marked.records[(size_t) h].hooked,
                           std::find (c.marked.begin(), c.marked.end(), h) != c.marked.end());

            // hover sets the handles' own hovered flag and the flag of the handle that was hit,
            // which is the first entry of each case's list.
            handles.hover();
            EXPECT_TRUE (handles.hovered);
            EXPECT_TRUE (handles.records[(size_t) c.marked.front()].hovered);
            handles.hook();
            // unhover clears every record's hovered flag but leaves the hook taken just before it.
            handles.unhover();
            EXPECT_TRUE (handles.hooked);
            EXPECT_EQ (handles.hookedX, c.x);
            EXPECT_EQ (handles.hookedY, c.y);
            EXPECT_EQ (handles.hookedZ, c.z);
            for (int h = 0; h < GizmoHandles::handleCount; ++h)
            {
                const bool expected = std::find (c.marked.begin(), c.marked.end(), h) != c.marked.end();
                EXPECT_EQ (handles.records[(size_t) h].hooked, expected)
                        << "handle " << h << " for " << c.marked.front();
                EXPECT_FALSE (handles.records[(size_t) h].hovered);
            }
            // unHook clears the overall flag, the three axis flags and every record's hooked and
            // hit marks, so the next drag starts from nothing.
            handles.unHook();
            EXPECT_FALSE (handles.hooked || handles.hookedX || handles.hookedY || handles.hookedZ);
            for (const auto& r : handles.records)
                EXPECT_FALSE (r.hooked || r.hit);
        }
    }

    // A perspective camera on +z looking at the origin, aspect 1.5.
    Camera lookingDownZFrom (float distance)
    {
        Camera camera;
        camera.fieldOfView = 70.0f;
        camera.aspectRatio = 1.5f;
        // The 600 by 400 viewport matches the aspect ratio of 1.5.
        camera.viewport = { 0, 0, 600, 400 };
        camera.position = { 0.0f, 0.0f, distance };
        return camera;
    }

    // A 100-pixel drag along an axis's screen image gives 1.15 units at both 3 and 12 units from
    // the camera; a drag across the image, or on an arrow that points at the viewer and so has no
    // image, leaves the start unchanged.
    TEST (GizmoHandles, APerspectiveDragOf100PixelsAlongTheAxisImageMoves115Units)
    {
        const struct
        {
            const char* name;
            Camera camera;
            bool x, y, z;
            int dx, dy;
            Vec3 start, expected;
        } cases[] = {
            // The camera's right is +x, so the x arrow (scene -x) points left.
            { "x arrow, pointer left, near",
              lookingDownZFrom (3.0f),
              true,
              false,
              false,
              -100,
              0,
              {},
              { -1.15f, 0, 0 } },
            { "x arrow, pointer left, far",
              lookingDownZFrom (12.0f),
              true,
              false,
              false,
              -100,
              0,
              {},
              { -1.15f, 0, 0 } },
            { "y arrow, pointer up",
              lookingDownZFrom (5.0f),
              false,
              true,
              false,
              0,
              -100,
              { 0.5f, 0, 0 },
              { 0.5f, 1.15f, 0 } },
            { "y arrow, pointer across it", lookingDownZFrom (5.0f), false, true, false, 100, 0, {}, {} },
            { "z arrow at the viewer", lookingDownZFrom (5.0f), false, false, true, 100, -100, {}, {} },
        };
        for (const auto& c : cases)
        {
            GizmoHandles handles;
            // The axis flags are set directly without a ray, since dragged reads only these flags
            // together with the camera, the pixel delta and the start position.
            handles.hookedX = c.x;
            handles.hookedY = c.y;
            handles.hookedZ = c.z;
            EXPECT_TRUE (near (handles.dragged (c.camera, c.dx, c.dy, c.start), c.expected, 1e-4f)) << c.name;
        }

        // Parallel to a slanted axis image: the default perspective view's x
        // arrow, 100 pixels along its image.
        Camera camera;
        camera.aspectRatio = 1.5f;
        camera.fieldOfView = 70.0f;
        CameraReset::place (camera, CameraReset::Perspective, 4.0f, 5.0f, 3.0f);
        camera.orientation = sonarith::scene::CameraNavigation::turned (camera.orientation, 60, 40);
        const Vec3 start { 0.3f, 0.2f, 1.5f };
        // s0 and s1 are the screen images of the start and of a point one unit along +z, so their
        // difference gives the z axis's image direction at the start.
        const auto s0 = GizmoHandles::onScreen (camera, start);
        const auto s1 = GizmoHandles::onScreen (camera, start + Vec3 { 0, 0, 1 });
        const float sx = s1.x - s0.x, sy = s1.y - s0.y, length = std::hypot (sx, sy);
        // An axis seen end-on would have an image of near-zero length and no direction to divide
        // by.
        ASSERT_GT (length, 0.01f);
        // dy is negated because pointer y grows downward, as in the cases above where -100 means
        // up, while the image's y is used as onScreen gives it.
        const float dx = 100.0f * sx / length, dy = -100.0f * sy / length;
        // dragDelta returns the distance moved along the given axis; rounding the delta to whole
        // pixels tilts the drag slightly off the image, hence the tolerance of 0.01.
        const float g = GizmoHandles::dragDelta (camera, (int) std::lround (dx), (int) std::lround (dy), start, s0,
                                                 { 0, 0, 1 });
        EXPECT_NEAR (g, 1.15f, 0.01f) << "whole pixels only approximate the image's direction";
    }

    TEST (GizmoHandles, AnOrthographicDragDividesByTheAxisImageTwice)
    {
        Camera top;
        top.projectionType = Camera::Orthographic;
        top.viewport = { 0, 0, 550, 550 };
        top.position = { 0.0f, 2.0f, 0.0f };
        top.lookAt ({});
        GizmoHandles handles;
        // With x and z both hooked, a horizontal drag moves only x and a vertical drag moves only
        // z, and the y coordinate stays unchanged in both.
        handles.hookedX = handles.hookedZ = true;
        // One unit spans 2 / (3 · 2) of the screen's normalised width: 100
        // pixels right give 100 · 0.0025 / (1 / 3) = 0.75 along scene -x (the
        // listener's right in the top view); 100 pixels up give 0.75 along +z.
        EXPECT_TRUE (near (handles.dragged (top, 100, 0, { 0.2f, 0.0f, 0.1f }), { 0.2f - 0.75f, 0.0f, 0.1f }, 1e-4f));
        // Pointer y grows downward, so -100 is a drag up, and it moves the source along +z.
        EXPECT_TRUE (near (handles.dragged (top, 0, -100, { 0.2f, 0.0f, 0.1f }), { 0.2f, 0.0f, 0.1f + 0.75f }, 1e-4f));
    }

    // sourceDragValues negates x, pushes a position that lies inside the unit sphere out onto the
    // sphere, and only then divides by the scale. The case on the sphere's surface is not pushed
    // even though its quarter-size result is shorter than 1. A position at or near the listener, a
    // scale that is zero or negative, or NaN makes the function return false and write nothing.
    TEST (SourceDrag, WritesUnscaledUnmirroredPositionsOutsideTheUnitSphere)
    {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        const Vec3 untouched { 7.0f, 7.0f, 7.0f };
        const struct
        {
            const char* name;
            Vec3 p;
            float scale;
            bool writes;
            Vec3 values;
        } cases[] = {
            { "inside the sphere, pushed out", { 0, 0, 0.5f }, 1.0f, true, { 0, 0, 1 } },
            { "mirrored x, halved by the scale", { -1.5f, 0, 0 }, 2.0f, true, { 0.75f, 0, 0 } },
            { "outside the sphere", { 1, 2, -2 }, 1.0f, true, { -1, 2, -2 } },
            { "on the sphere's surface", { 0.6f, 0.8f, 0 }, 4.0f, true, { -0.15f, 0.2f, 0 } },
            { "at the listener: no direction", { 0, 0, 0 }, 1.0f, false, untouched },
            { "a hair from the listener", { 0, 1e-7f, 0 }, 1.0f, false, untouched },
            { "scale zero", { 0, 0, 2 }, 0.0f, false, untouched },
            { "negative scale", { 0, 0, 2 }, -1.0f, false, untouched },
            { "not a number", { nan, 0, 2 }, 1.0f, false, untouched },
        };
        for (const auto& c : cases)
        {
            Vec3 values = untouched;
            // Expected values traced through the function: (-1.5, 0, 0) at scale 2 gives -(-1.5) /
            // 2 = 0.75, and (0.6, 0.8, 0) at scale 4 gives (-0.15, 0.2, 0).
            EXPECT_EQ (sonarith::scene::sourceDragValues (c.p, c.scale, values), c.writes) << c.name;
            EXPECT_TRUE (near (values, c.values)) << c.name;
            // Values are checked for finiteness in every case, including the ones the function
            // rejects.
            EXPECT_TRUE (values.isFinite()) << c.name;
        }
    }

} // namespace

namespace
{

    TEST (GizmoGeometry, ArrowAndPlaneOutline)
    {
        namespace geometry = sonarith::scene::ShapeGeometry;
        const auto arrow = geometry::arrowVertices();
        const auto indices = geometry::arrowIndices();
        // 20 vertices and 90 indices, that is 30 triangles, all of which must index within the
        // vertex array.
        ASSERT_EQ (arrow.size(), 20u);
        ASSERT_EQ (indices.size(), 90u);
        for (const auto i : indices)
            EXPECT_LT (i, 20u);
        const auto at = [&arrow] (size_t i) {
            return Vec3 { arrow[i].position[0], arrow[i].position[1], arrow[i].position[2] };
        };
        // Vertices 0 and 6 are opposite corners of a shaft 0.02 wide that reaches from z = 0 to z
        // = 0.66.
        EXPECT_TRUE (near (at (0), { -0.01f, -0.01f, 0 }));
        EXPECT_TRUE (near (at (6), { 0.01f, 0.01f, 0.66f }));
        EXPECT_TRUE (near (at (8), { 0, 0, 0.66f }));
        // Vertex 8 is the centre of the cone's base at z = 0.66, and vertices 9 to 18 are its rim
        // of radius 0.06, stepping by 0.2π from +y; vertex 11 is two steps along, at 0.4π.
        EXPECT_TRUE (near (at (9), { 0, 0.06f, 0.66f }));
        EXPECT_TRUE (near (at (11),
                           { 0.06f * std::sin (0.4f * 3.14159265f), 0.06f * std::cos (0.4f * 3.14159265f), 0.66f }));
        // Vertex 19 is the cone's tip at z = 0.81.
        EXPECT_TRUE (near (at (19), { 0, 0, 0.81f }));
        // The last cone side closes the rim; the cone's base is a fan about 8.
        EXPECT_EQ (std::vector<std::uint32_t> (indices.end() - 3, indices.end()),
                   (std::vector<std::uint32_t> { 9, 18, 19 }));
        EXPECT_EQ (std::vector<std::uint32_t> (indices.begin() + 30, indices.begin() + 33),
                   (std::vector<std::uint32_t> { 8, 9, 10 }));

        // The border is drawn as lines: indices 0, 1, 0, 2 give two edges that meet at the corner
        // (-1, 1), running to x = 1 and to y = -1.
        const auto border = geometry::quadBorderVertices();
        ASSERT_EQ (border.size(), 3u);
        EXPECT_EQ (geometry::quadBorderIndices(), (std::vector<std::uint32_t> { 0, 1, 0, 2 }));
        EXPECT_EQ (border[0].position[0], -1.0f);
        EXPECT_EQ (border[0].position[1], 1.0f);
        EXPECT_EQ (border[1].position[0], 1.0f);
        EXPECT_EQ (border[2].position[1], -1.0f);
    }

} // namespace
