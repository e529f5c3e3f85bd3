// Zooming the scene's cameras: the orthographic levels, the perspective
// step along the view, and the limits that keep each camera in range.
#include "scene/core/CameraNavigation.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

    using sonarith::scene::Camera;
    using sonarith::scene::CameraReset;
    using sonarith::scene::Vec3;
    using scene_test::near;
    namespace CameraNavigation = sonarith::scene::CameraNavigation;

    // zoomInLevel and zoomOutLevel move a distance to the next level in that direction from the
    // list 1, 2, 4.5, 7.5, 11.1, and they stop at its ends. Each result is stored back into a and
    // fed to the next call. A start of 3 is not itself a level, and it shows that the nearest
    // level on the chosen side is taken.
    TEST (CameraNavigationZoom, OrthographicLevelsStepInAndOut)
    {
        // From the side camera at 3: in 2, 1, 1; out from 1: 2, 4.5, 7.5, 11.1, 11.1.
        std::vector<float> steps;
        float a = 3.0f;
        for (int i = 0; i < 3; ++i)
            steps.push_back (a = CameraNavigation::zoomInLevel (a));
        EXPECT_EQ (steps, (std::vector<float> { 2.0f, 1.0f, 1.0f }));

        // Only the recorded steps are cleared. The variable a keeps the value 1 from the loop
        // above, so the zoom-out run starts at the lowest level.
        steps.clear();
        for (int i = 0; i < 5; ++i)
            steps.push_back (a = CameraNavigation::zoomOutLevel (a));
        EXPECT_EQ (steps, (std::vector<float> { 2.0f, 4.5f, 7.5f, 11.1f, 11.1f }));

        // Beyond the last level either button brings the camera to 11.1.
        EXPECT_EQ (CameraNavigation::zoomInLevel (12.0f), 11.1f);
        EXPECT_EQ (CameraNavigation::zoomOutLevel (12.0f), 11.1f);
        // Below the lowest level, the next level out is 1, and it is reached in a single step from
        // 0.5.
        EXPECT_EQ (CameraNavigation::zoomOutLevel (0.5f), 1.0f);
    }

    // zoomIn and zoomOut take the camera and its reset kind. They change only the coordinate on
    // that kind's axis (x for side, z for front, y for top) and choose the level from it. The
    // front camera at 8 lies between 7.5 and 11.1, and the top camera at 1.8333 lies between 1 and
    // 2. A kind that is none of the four leaves the position as it was.
    TEST (CameraNavigationZoom, EachCameraMovesAlongItsOwnAxis)
    {
        const struct
        {
            const char* name;
            int which;
            Vec3 start, afterIn, afterOut;
        } cases[] = {
            { "side", CameraReset::Side, { 3.0f, 0.5f, -1.0f }, { 2.0f, 0.5f, -1.0f }, { 4.5f, 0.5f, -1.0f } },
            { "front", CameraReset::Front, { 0.2f, 0.0f, 8.0f }, { 0.2f, 0.0f, 7.5f }, { 0.2f, 0.0f, 11.1f } },
            { "top", CameraReset::Top, { 0.0f, 1.8333f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 2.0f, 0.0f } },
            { "none of the four", -1, { 1.0f, 2.0f, 3.0f }, { 1.0f, 2.0f, 3.0f }, { 1.0f, 2.0f, 3.0f } },
        };
        for (const auto& c : cases)
        {
            Camera camera;
            camera.projectionType = Camera::Orthographic;
            camera.position = c.start;
            CameraNavigation::zoomIn (camera, c.which);
            EXPECT_TRUE (near (camera.position, c.afterIn)) << c.name;
            // The position is reset before zooming out, so the outward step is measured from start
            // and not from afterIn.
            camera.position = c.start;
            CameraNavigation::zoomOut (camera, c.which);
            EXPECT_TRUE (near (camera.position, c.afterOut)) << c.name;
        }
    }

    // Zooming a perspective camera moves it two units along getForward in either direction. The
    // final check reuses the forward vector captured before any zoom, so it also relies on zooming
    // leaving the orientation unchanged.
    TEST (CameraNavigationZoom, PerspectiveStepsTwoUnitsAlongItsViewInsideTheCubeOf42)
    {
        Camera camera;
        CameraReset::place (camera, CameraReset::Perspective, 4.0f, 5.0f, 3.0f);
        const Vec3 start = camera.position, forward = camera.getForward();
        CameraNavigation::zoomIn (camera, CameraReset::Perspective);
        EXPECT_TRUE (near (camera.position, start + forward * 2.0f));
        CameraNavigation::zoomOut (camera, CameraReset::Perspective);
        CameraNavigation::zoomOut (camera, CameraReset::Perspective);
        EXPECT_TRUE (near (camera.position, start - forward * 2.0f));

        // At the edge of the cube the step is shortened per axis.
        camera.orientation = {};
        // A full step from −41 along −z would reach −43, past the face at −42. The step is
        // therefore cut to one unit, while x and y stay 0.
        camera.position = { 0.0f, 0.0f, -41.0f }; // looking along -z
        CameraNavigation::zoomIn (camera, CameraReset::Perspective);
        EXPECT_TRUE (near (camera.position, { 0.0f, 0.0f, -42.0f }));
    }

    // limitZoomTranslation rewrites a proposed move in place so that position + move stays in
    // range. For perspective, each axis is kept within ±42; the orthographic kinds are limited
    // only on their own axis, between 0.1 and 12. Worked cases: 40 + 5 would give 45, so x is cut
    // to 2, and z likewise to −2, while y moves freely. The side camera at 1 moving −5 ends at
    // 0.1. The top camera at 2 moving 20 ends at 12. The front camera at 2 moving −2 ends at 0.1.
    // An unknown kind passes the move through unchanged.
    TEST (CameraNavigationLimits, PerspectiveInACubeOrthographicAlongTheirOwnAxis)
    {
        const struct
        {
            const char* name;
            int which;
            Vec3 position, move, limited;
        } cases[] = {
            { "perspective inside", CameraReset::Perspective, { 0, 0, 0 }, { 1, -2, 3 }, { 1, -2, 3 } },
            { "perspective out on two axes", CameraReset::Perspective, { 40, 0, -40 }, { 5, 1, -5 }, { 2, 1, -2 } },
            { "side too close", CameraReset::Side, { 1, 0, 0 }, { -5, 7, 7 }, { -0.9f, 7, 7 } },
            { "side too far", CameraReset::Side, { 11, 0, 0 }, { 5, 0, 0 }, { 1, 0, 0 } },
            { "front", CameraReset::Front, { 0, 0, 2 }, { 50, 50, -2 }, { 50, 50, -1.9f } },
            { "top", CameraReset::Top, { 0, 2, 0 }, { 0, 20, 0 }, { 0, 10, 0 } },
            { "none of the four", 7, { 0, 0, 0 }, { 100, 100, 100 }, { 100, 100, 100 } },
        };
        for (const auto& c : cases)
        {
            // The move is copied because the call overwrites it.
            Vec3 t = c.move;
            CameraNavigation::limitZoomTranslation (c.which, c.position, t);
            EXPECT_TRUE (near (t, c.limited, 1e-5f)) << c.name;
        }
    }

} // namespace

namespace
{

    using sonarith::scene::Quat;

    // Returns a perspective camera placed with the same arguments as in the zoom test. It is
    // returned by value, so each caller starts from its own copy.
    Camera defaultPerspective()
    {
        Camera camera;
        CameraReset::place (camera, CameraReset::Perspective, 4.0f, 5.0f, 3.0f);
        return camera;
    }

    // The angle about +y from a to b (positive turns +z towards +x).
    float yawBetween (Vec3 a, Vec3 b) { return std::atan2 (b.x, b.z) - std::atan2 (a.x, a.z); }

    // turned takes an orientation and pointer deltas in pixels and returns a new orientation, at
    // 0.2 degrees per pixel on both axes. Yaw turns about world +y, which keeps forward's height
    // and keeps the right vector level. Pitch turns about the camera's own right vector, which
    // therefore stays where it was.
    TEST (CameraNavigationMouse, HundredPixelsRightTurnTheViewTwentyDegreesRightAboutTheVertical)
    {
        const Camera start = defaultPerspective();
        Camera camera = start;
        camera.orientation = CameraNavigation::turned (start.orientation, 100, 0);
        // The view turns right: forward swings towards the camera's right (-x).
        EXPECT_NEAR (yawBetween (start.getForward(), camera.getForward()), -20.0f * 0.017453292f, 1e-5f);
        EXPECT_NEAR (camera.getForward().y, start.getForward().y, 1e-6f) << "about the vertical axis";
        EXPECT_NEAR (camera.getRight().y, 0.0f, 1e-6f) << "the horizon stays level";

        // Down tilts the view down about the camera's right axis.
        camera.orientation = CameraNavigation::turned (start.orientation, 0, 50);
        EXPECT_TRUE (near (camera.getRight(), start.getRight(), 1e-6f));
        // Both forward vectors are unit length, so the acos of their dot product is the angle
        // between the old and new views.
        EXPECT_NEAR (std::acos (camera.getForward().dot (start.getForward())), 10.0f * 0.017453292f, 1e-4f);
        EXPECT_LT (camera.getForward().y, start.getForward().y);
    }

    // dragStartOf records the camera as an azimuth in [0, 2π), a radius (the distance to the
    // origin) and a position. orbited takes that record and a pixel offset, not the camera, and
    // returns only a position. Here 100 pixels across change the azimuth by 20 degrees at the same
    // radius and height.
    TEST (CameraNavigationMouse, AltOrbitsTwentyDegreesAboutTheOriginAndStaysClearOfThePoles)
    {
        Camera camera = defaultPerspective();
        const auto start = CameraNavigation::dragStartOf (camera);
        EXPECT_GE (start.azimuth, 0.0f);
        EXPECT_LT (start.azimuth, 6.2831855f);
        EXPECT_NEAR (start.radius, camera.position.length(), 1e-6f);

        camera.position = CameraNavigation::orbited (start, 100, 0);
        // orbited leaves the orientation alone, so the test points the camera at the origin
        // itself. lookAt reports whether it succeeded, and the checks that follow depend on it
        // having done so.
        ASSERT_TRUE (camera.lookAt ({}));
        EXPECT_NEAR (camera.position.length(), start.radius, 1e-5f);
        EXPECT_NEAR (camera.position.y, start.position.y, 1e-5f);
        EXPECT_NEAR (std::fabs (yawBetween (start.position, camera.position)), 20.0f * 0.017453292f, 1e-5f);
        EXPECT_TRUE (near (camera.getForward(), camera.position * (-1.0f / camera.position.length()), 1e-5f))
                << "looks at the origin";

        // Far up or down the elevation stops at 0.01 and 3.1315928 radians.
        for (const int dy : { 5000, -5000 })
        {
            const Vec3 p = CameraNavigation::orbited (start, 0, dy);
            // Elevation is measured from +y: 0 is straight above and π straight below. 3.1315928
            // is π − 0.01, so both poles are kept 0.01 radians away; a positive dy ends near +y
            // and a negative one near −y.
            const float elevation = std::atan2 (std::sqrt (p.x * p.x + p.z * p.z), p.y);
            EXPECT_NEAR (elevation, dy > 0 ? 0.01f : 3.1315928f, 1e-5f) << dy;
        }
    }

    // panned takes a camera, the position to move from and pixel offsets, and returns the new
    // position. It moves 0.01 units per pixel along the camera's right and up vectors, with +x
    // pixels moving against right and +y pixels moving along up. At these placements it moves the
    // same amount for the perspective camera and the orthographic top camera.
    TEST (CameraNavigationMouse, AMiddleDragOf100PixelsRightMovesTheCameraOneUnitToItsLeft)
    {
        Camera top;
        top.projectionType = Camera::Orthographic;
        CameraReset::place (top, CameraReset::Top, 4.0f, 5.0f, 3.0f);
        for (const Camera& camera : { defaultPerspective(), top })
        {
            const Vec3 moved = CameraNavigation::panned (camera, camera.position, 100, 0);
            EXPECT_TRUE (near (moved, camera.position - camera.getRight(), 1e-5f));
            const Vec3 raised = CameraNavigation::panned (camera, camera.position, 0, 100);
            EXPECT_TRUE (near (raised, camera.position + camera.getUp(), 1e-5f))
                    << "the scene follows the pointer down";
        }
    }

    // flightTranslation turns held keys and a frame time in seconds into a move. It moves 1.5
    // units per second along the camera's forward, right or up vector, or 5 with fast held, and
    // opposite keys cancel. In the orthographic top view, W instead moves +z in the scene, E moves
    // −y and Q moves +y.
    TEST (CameraNavigationFlight, HeldKeysMoveTheCameraAlongItsAxes)
    {
        using Keys = CameraNavigation::HeldKeys;
        Camera top;
        top.projectionType = Camera::Orthographic;
        CameraReset::place (top, CameraReset::Top, 4.0f, 5.0f, 3.0f);
        const Camera perspective = defaultPerspective();

        Keys w;
        w.forward = true;
        Keys fastW = w;
        fastW.fast = true;
        Keys wAndS = w;
        wAndS.backward = true;
        Keys d;
        d.right = true;
        Keys e;
        e.up = true;
        Keys q;
        q.down = true;

        const struct
        {
            const char* name;
            const Camera& camera;
            Keys keys;
            Vec3 expected;
        } cases[] = {
            { "W for a second", perspective, w, perspective.getForward() * 1.5f },
            { "Shift W for a second", perspective, fastW, perspective.getForward() * 5.0f },
            { "W and S cancel", perspective, wAndS, {} },
            { "D goes right", perspective, d, perspective.getRight() * 1.5f },
            { "E goes up", perspective, e, perspective.getUp() * 1.5f },
            { "W in the top view: screen up, scene +z", top, w, { 0, 0, 1.5f } },
            { "E in the top view zooms in", top, e, { 0, -1.5f, 0 } },
            { "Q in the top view zooms out", top, q, { 0, 1.5f, 0 } },
            { "nothing held", perspective, Keys {}, {} },
        };
        // A frame time of 1.0 makes each result equal the speed per second.
        for (const auto& c : cases)
            EXPECT_TRUE (near (CameraNavigation::flightTranslation (c.camera, c.keys, 1.0), c.expected, 1e-5f))
                    << c.name;
    }

    // fly applies the held keys to the camera in place and enforces the limits of the given kind.
    // With the zoom-in key held, each 0.03 s frame moves the side camera one whole level, starting
    // from 12, which is above every level.
    TEST (CameraNavigationFlight, PlusStepsThroughTheFiveLevelsInFiveFramesAndTheLimitsHold)
    {
        CameraNavigation::HeldKeys plus;
        plus.zoomIn = true;
        Camera side;
        side.projectionType = Camera::Orthographic;
        side.position = { 12.0f, 0.0f, 0.0f };
        side.lookAt ({});
        std::vector<float> steps;
        for (int frame = 0; frame < 5; ++frame)
        {
            CameraNavigation::fly (side, CameraReset::Side, plus, 0.03);
            steps.push_back (side.position.x);
        }
        EXPECT_EQ (steps, (std::vector<float> { 11.1f, 7.5f, 4.5f, 2.0f, 1.0f }));

        // Flying far out of the cube of 42 stops at its face.
        Camera camera = defaultPerspective();
        CameraNavigation::HeldKeys back;
        back.backward = true;
        back.fast = true;
        // 100 fast frames of one second each would carry the camera 500 units backwards. The
        // limits stop it with z exactly on the face at −42 and the other coordinates within ±42.
        for (int frame = 0; frame < 100; ++frame)
            CameraNavigation::fly (camera, CameraReset::Perspective, back, 1.0);
        for (const float c : { camera.position.x, camera.position.y, camera.position.z })
            EXPECT_LE (std::fabs (c), 42.0f);
        EXPECT_FLOAT_EQ (camera.position.z, -42.0f);

        // And the side camera no nearer than 0.1 nor farther than 12.
        CameraNavigation::HeldKeys e;
        e.up = true;
        // After the zoom run the side camera is at x = 1. Ten seconds of E at 1.5 units per second
        // would take it far below 0, and the limit holds it at 0.1.
        for (int frame = 0; frame < 10; ++frame)
            CameraNavigation::fly (side, CameraReset::Side, e, 1.0);
        EXPECT_FLOAT_EQ (side.position.x, 0.1f);
    }

    // multiply(a, b) computes a ⊗ b. Quat lists its parts as x, y, z, w, and a default-constructed
    // Quat acts as the identity. Swapping the arguments flips the sign of the result here, so the
    // order of factors matters wherever orientations are combined.
    TEST (CameraNavigationQuaternion, HamiltonProduct)
    {
        // i ⊗ j = k, j ⊗ i = -k, and the identity changes nothing.
        const Quat i { 1, 0, 0, 0 }, j { 0, 1, 0, 0 }, one {};
        const Quat k = CameraNavigation::multiply (i, j), minusK = CameraNavigation::multiply (j, i);
        // w is compared exactly because the real part of i ⊗ j is exactly 0.
        EXPECT_TRUE (near ({ k.x, k.y, k.z }, { 0, 0, 1 }) && k.w == 0.0f);
        EXPECT_TRUE (near ({ minusK.x, minusK.y, minusK.z }, { 0, 0, -1 }));
        const Quat same = CameraNavigation::multiply (one, Quat { 0.1f, 0.2f, 0.3f, 0.9f });
        EXPECT_TRUE (near ({ same.x, same.y, same.z }, { 0.1f, 0.2f, 0.3f }) && same.w == 0.9f);
    }

} // namespace
