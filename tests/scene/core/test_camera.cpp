// The camera: projections, lookAt, the reset placements and the click rays.
#include "scene/core/Camera.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

    using sonarith::scene::Camera;
    using sonarith::scene::CameraReset;
    using sonarith::scene::Matrix4;
    using sonarith::scene::Quat;
    using sonarith::scene::Vec3;
    using scene_test::near;

    // The aspect ratio follows the viewport: 600 x 400 gives 1.5. Position and orientation stay at
    // their defaults.
    Camera perspectiveCamera (float fieldOfView, int width, int height)
    {
        Camera camera;
        camera.fieldOfView = fieldOfView;
        camera.viewport = { 0, 0, width, height };
        camera.aspectRatio = (float) width / (float) height;
        return camera;
    }

    // Only the eye's distance along the viewing axis sets the orthographic size, so position
    // matters here and field of view does not.
    Camera orthographicCamera (Vec3 position, float aspectRatio)
    {
        Camera camera;
        camera.projectionType = Camera::Orthographic;
        camera.position = position;
        camera.aspectRatio = aspectRatio;
        return camera;
    }

    struct ProjectionCase
    {
        const char* name;
        Camera camera;
        std::vector<std::pair<int, float>> elements; // every element not listed is 0
    };

    TEST (CameraProjection, ElementsForEachProjectionType)
    {
        // Elements 0 and 5 depend on field of view and aspect, while 10, 11 and 14 are the same
        // for both perspective cases. For fov 70, element 5 is 1 / tan 35° = 1.4281480 and element
        // 0 is that divided by 1.5. For fov 90, 1 / tan 45° gives 1.
        const ProjectionCase cases[] = {
            { "perspective fov 70, aspect 1.5",
              perspectiveCamera (70.0f, 600, 400),
              { { 0, 0.95209867f }, { 5, 1.4281480f }, { 10, -1.0013343f }, { 11, -1.0f }, { 14, -0.20013343f } } },
            { "perspective fov 90, aspect 1",
              perspectiveCamera (90.0f, 300, 300),
              { { 0, 1.0f }, { 5, 1.0f }, { 10, -1.0013343f }, { 11, -1.0f }, { 14, -0.20013343f } } },
            // Visible width 3 x 5 = 15, height 15 / 1.5 = 10.
            { "orthographic at (0, 0, 5), aspect 1.5",
              orthographicCamera ({ 0, 0, 5 }, 1.5f),
              { { 0, 0.13333334f }, { 5, 0.2f }, { 10, -0.011049724f }, { 14, -0.65745854f }, { 15, 1.0f } } },
            // Only the distance along the viewing axis counts: x and y of the eye do not.
            { "orthographic at (7, -3, -2), aspect 2",
              orthographicCamera ({ 7, -3, -2 }, 2.0f),
              { { 0, 2.0f / 6.0f }, { 5, 2.0f / 3.0f }, { 10, -0.011049724f }, { 14, -0.65745854f }, { 15, 1.0f } } },
        };
        for (const ProjectionCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Value-initialised to all zeros before the listed elements are filled in.
            Matrix4 expected {};
            for (const auto& [index, value] : c.elements)
                expected[(size_t) index] = value;
            const Matrix4 m = c.camera.getProjectionMatrix();
            for (size_t i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ (m[i], expected[i]) << "element " << i;
        }
    }

    TEST (CameraProjection, UnknownTypeReportsAndFallsBack)
    {
        Camera camera = perspectiveCamera (70.0f, 600, 400);
        // 7 is not one of the projection types, which drives getProjectionMatrix into its fallback
        // branch.
        camera.projectionType = static_cast<Camera::ProjectionType> (7);
        testing::internal::CaptureStderr();
        const Matrix4 m = camera.getProjectionMatrix();
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "Get projection matrix followed uninteded control path\n");
        // The fallback puts 0.1 in elements 0 and 5 but keeps the perspective depth elements.
        EXPECT_FLOAT_EQ (m[0], 0.1f);
        EXPECT_FLOAT_EQ (m[5], 0.1f);
        EXPECT_FLOAT_EQ (m[10], -1.0013343f);
        EXPECT_FLOAT_EQ (m[11], -1.0f);
        EXPECT_FLOAT_EQ (m[14], -0.20013343f);

        Vec3 origin, direction;
        testing::internal::CaptureStderr();
        EXPECT_TRUE (near (camera.getClickPosition (1, 1), {}));
        EXPECT_TRUE (near (camera.getClickDirection (1, 1), {}));
        EXPECT_FALSE (camera.getClickRay (1, 1, origin, direction));
        // Exactly two lines are captured, so the failing getClickRay prints nothing of its own.
        EXPECT_EQ (testing::internal::GetCapturedStderr(),
                   "Camera click position went through uninteded control path\n"
                   "Camera click direction went through uninteded control path\n");
    }

    struct LookAtCase
    {
        const char* name;
        Vec3 eye, target;
        Vec3 right, up, forward;
    };

    TEST (CameraLookAt, AxesFacingTheTarget)
    {
        const LookAtCase cases[] = {
            { "from +x", { 3, 0, 0 }, {}, { 0, 0, -1 }, { 0, 1, 0 }, { -1, 0, 0 } },
            { "from +z", { 0, 0, 4 }, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } },
            // Straight down: the up hint becomes +z, so scene +z is at the top of the view.
            { "from above", { 0, 3, 0 }, {}, { -1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },
            { "default perspective",
              { 0, 0.225f, -0.675f },
              { 0, 0.175f, 0 },
              { -1, 0, 0 },
              { 0, 0.99727f, 0.07387f },
              { 0, -0.07387f, 0.99727f } },
            // Almost straight down, beyond the tolerance of the straight-down hint.
            { "nearly from above", { 1.0e-3f, 3, 0 }, {}, { 0, 0, -1 }, { -1, 3.3333e-4f, 0 }, { -3.3333e-4f, -1, 0 } },
        };
        for (const LookAtCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            Camera camera;
            camera.position = c.eye;
            ASSERT_TRUE (camera.lookAt (c.target));
            EXPECT_TRUE (near (camera.getRight(), c.right, 2.0e-5f));
            EXPECT_TRUE (near (camera.getUp(), c.up, 2.0e-5f));
            EXPECT_TRUE (near (camera.getForward(), c.forward, 2.0e-5f));
            // lookAt turns the camera but never moves it.
            EXPECT_TRUE (near (camera.position, c.eye, 0.0f));
            const Quat q = camera.orientation;
            // The orientation must be a unit quaternion whatever the view direction.
            EXPECT_NEAR (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1.0e-6f);
        }
    }

    TEST (CameraLookAt, NoDirectionKeepsTheOrientation)
    {
        // At the eye itself (an orbit that starts at the origin) or looking
        // straight up, no orientation exists: the camera keeps its own instead
        // of turning NaN.
        const std::pair<const char*, Vec3> targets[] = { { "target at the eye", { 1, 2, 3 } },
                                                         { "straight up", { 1, 9, 3 } },
                                                         { "nearly at the eye", { 1, 2, 3.0000001f } } };
        for (const auto& [name, target] : targets)
        {
            SCOPED_TRACE (name);
            Camera camera;
            camera.position = { 1, 2, 3 };
            const Quat before { 0.5f, -0.5f, 0.5f, 0.5f };
            camera.orientation = before;
            testing::internal::CaptureStderr();
            EXPECT_FALSE (camera.lookAt (target));
            EXPECT_EQ (testing::internal::GetCapturedStderr(), "Matrix to quaternion error\n");
            // The orientation must be bit-for-bit unchanged, not merely close to the old one.
            EXPECT_EQ (camera.orientation.x, before.x);
            EXPECT_EQ (camera.orientation.y, before.y);
            EXPECT_EQ (camera.orientation.z, before.z);
            EXPECT_EQ (camera.orientation.w, before.w);
            // The camera still projects and picks.
            camera.viewport = { 0, 0, 100, 100 };
            EXPECT_TRUE (camera.getClickDirection (10, 20).isFinite());
            const Matrix4 view = camera.getViewMatrix();
            for (float element : view)
                EXPECT_TRUE (std::isfinite (element));
        }
    }

    struct ResetCase
    {
        int which;
        Vec3 position, right, up, forward;
    };

    TEST (CameraReset, PlacementsForARoomOfFourBySixByThree)
    {
        // Width 4, length 6, height 3: an orthographic view shows 1.1 times the
        // larger of the two sizes it faces.
        const ResetCase cases[] = {
            { CameraReset::Perspective,
              { 0, 0.225f, -0.675f },
              { -1, 0, 0 },
              { 0, 0.99727f, 0.07387f },
              { 0, -0.07387f, 0.99727f } },
            { CameraReset::Side, { 2.2f, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { -1, 0, 0 } },
            { CameraReset::Front, { 0, 0, 1.4666667f }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } },
            { CameraReset::Top, { 0, 2.2f, 0 }, { -1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },
        };
        for (const ResetCase& c : cases)
        {
            SCOPED_TRACE (c.which);
            Camera camera;
            // A position and orientation far from every placement, so that each expected axis must
            // come from place itself.
            camera.position = { 5, 5, 5 };
            camera.orientation = { 0.3f, 0.1f, 0.2f, 0.9f };
            ASSERT_TRUE (CameraReset::place (camera, c.which, 4.0f, 6.0f, 3.0f));
            EXPECT_TRUE (near (camera.position, c.position, 1.0e-6f));
            EXPECT_TRUE (near (camera.getRight(), c.right, 2.0e-5f));
            EXPECT_TRUE (near (camera.getUp(), c.up, 2.0e-5f));
            EXPECT_TRUE (near (camera.getForward(), c.forward, 2.0e-5f));
        }

        Camera untouched;
        untouched.position = { 1, 2, 3 };
        // 4 and -1 lie outside the placements, and place must leave the camera as it was.
        EXPECT_FALSE (CameraReset::place (untouched, 4, 4.0f, 6.0f, 3.0f));
        EXPECT_FALSE (CameraReset::place (untouched, -1, 4.0f, 6.0f, 3.0f));
        EXPECT_TRUE (near (untouched.position, { 1, 2, 3 }, 0.0f));
    }

    TEST (CameraClickRay, PerspectiveDirections)
    {
        Camera camera = perspectiveCamera (70.0f, 600, 400);
        // The identity camera looks along -z; pixel (0, 0) is up and to the left
        // by tan 35° x 1.5 and tan 35° before normalisation.
        EXPECT_TRUE (near (camera.getClickDirection (0, 0), { -0.65220f, 0.43480f, -0.62096f }));
        EXPECT_TRUE (near (camera.getClickDirection (600, 400), { 0.65220f, -0.43480f, -0.62096f }));
        // A perspective ray starts at the eye for every pixel.
        EXPECT_TRUE (near (camera.getClickPosition (0, 0), camera.position, 0.0f));

        // The centre pixel's ray is the forward axis, wherever the camera stands.
        ASSERT_TRUE (CameraReset::place (camera, CameraReset::Perspective, 4, 5, 3));
        EXPECT_TRUE (near (camera.getClickDirection (300, 200), camera.getForward()));
        Vec3 origin, direction;
        ASSERT_TRUE (camera.getClickRay (300, 200, origin, direction));
        EXPECT_TRUE (near (origin, camera.position, 0.0f));
        EXPECT_TRUE (near (direction, camera.getForward()));
        EXPECT_NEAR (camera.getClickDirection (17, 333).length(), 1.0f, 1.0e-6f);
    }

    TEST (CameraClickRay, OrthographicRaysStartBehindTheEyeAndRunParallel)
    {
        Camera camera;
        camera.projectionType = Camera::Orthographic;
        camera.viewport = { 0, 0, 550, 550 };
        ASSERT_TRUE (CameraReset::place (camera, CameraReset::Top, 4, 5, 3));
        // Top faces width 4 and length 5, so the distance is 1.1 x 5 / 3 = 1.8333.
        const float d = 5.0f * 1.1f / 3.0f;
        ASSERT_NEAR (camera.position.y, d, 1.0e-6f);

        // The centre pixel's ray starts on the near plane, 31 units behind the eye.
        EXPECT_TRUE (near (camera.getClickPosition (275, 275), { 0, d + 31.0f, 0 }, 2.0e-5f));
        // Two pixels of one row: parallel rays whose origins differ along right
        // only, by the pixel distance times the visible width per pixel.
        const Vec3 a = camera.getClickPosition (100, 40), b = camera.getClickPosition (400, 40);
        const Vec3 offset = b - a;
        // The visible width is 3 x d = 5.5 across 550 pixels, 0.01 per pixel. The 300-pixel gap
        // therefore puts the origins 3 units apart along right.
        EXPECT_TRUE (near (offset, camera.getRight() * (300.0f * 3.0f * d / 550.0f), 2.0e-5f));
        EXPECT_TRUE (near (camera.getClickDirection (100, 40), camera.getForward(), 0.0f));
        EXPECT_TRUE (near (camera.getClickDirection (400, 40), camera.getForward(), 0.0f));
    }

    TEST (CameraClickRay, EmptyViewportGivesNoRay)
    {
        for (Camera::ProjectionType type : { Camera::Perspective, Camera::Orthographic })
            for (const Camera::Viewport viewport : { Camera::Viewport { 0, 0, 0, 0 }, Camera::Viewport { 0, 0, 300, 0 },
                                                     Camera::Viewport { 0, 0, 0, 200 } })
            {
                SCOPED_TRACE (testing::Message()
                              << "type " << type << ", " << viewport.width << " x " << viewport.height);
                Camera camera;
                camera.projectionType = type;
                camera.position = { 0, 0, 3 };
                camera.viewport = viewport;
                Vec3 origin { 9, 9, 9 }, direction { 9, 9, 9 };
                EXPECT_FALSE (camera.getClickRay (0, 0, origin, direction));
                // A failed getClickRay leaves origin as it was.
                EXPECT_TRUE (near (origin, { 9, 9, 9 }, 0.0f));
                const Vec3 clickDirection = camera.getClickDirection (0, 0);
                EXPECT_TRUE (near (clickDirection, {}, 0.0f));
                // Even with no viewport, the click position must not come out as NaN or infinity.
                EXPECT_TRUE (camera.getClickPosition (0, 0).isFinite());
            }
    }

    TEST (CameraView, ViewMatrixInvertsThePlacement)
    {
        Camera camera;
        camera.position = { 1.5f, -2.0f, 4.0f };
        ASSERT_TRUE (camera.lookAt ({ 0.2f, 0.3f, -0.4f }));
        // The view matrix is the inverse of the placement, so their product is identity to within
        // 1e-5.
        const Matrix4 product = sonarith::scene::multiply (camera.getViewMatrix(), camera.getPlacementMatrix());
        EXPECT_TRUE (near (product, sonarith::scene::identityMatrix(), 1.0e-5f));
        // The eye maps to the view's origin, the target onto the -z axis.
        EXPECT_TRUE (near (sonarith::scene::transformPoint (camera.getViewMatrix(), camera.position), {}, 1.0e-5f));
        const Vec3 target = sonarith::scene::transformPoint (camera.getViewMatrix(), { 0.2f, 0.3f, -0.4f });
        EXPECT_NEAR (target.x, 0.0f, 1.0e-5f);
        EXPECT_NEAR (target.y, 0.0f, 1.0e-5f);
        EXPECT_LT (target.z, 0.0f);
    }

} // namespace
