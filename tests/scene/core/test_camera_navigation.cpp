// Zooming the scene's cameras: the orthographic levels, the perspective
// step along the view, and the limits that keep each camera in range.
#include "scene/core/CameraNavigation.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using sonarith::scene::Camera;
using sonarith::scene::CameraReset;
using sonarith::scene::Vec3;
using scene_test::near;
namespace CameraNavigation = sonarith::scene::CameraNavigation;

TEST (CameraNavigationZoom, OrthographicLevelsStepInAndOut)
{
    // From the side camera at 3: in 2, 1, 1; out from 1: 2, 4.5, 7.5, 11.1, 11.1.
    std::vector<float> steps;
    float a = 3.0f;
    for (int i = 0; i < 3; ++i)
        steps.push_back (a = CameraNavigation::zoomInLevel (a));
    EXPECT_EQ (steps, (std::vector<float> { 2.0f, 1.0f, 1.0f }));

    steps.clear();
    for (int i = 0; i < 5; ++i)
        steps.push_back (a = CameraNavigation::zoomOutLevel (a));
    EXPECT_EQ (steps, (std::vector<float> { 2.0f, 4.5f, 7.5f, 11.1f, 11.1f }));

    // Beyond the last level either button brings the camera to 11.1.
    EXPECT_EQ (CameraNavigation::zoomInLevel (12.0f), 11.1f);
    EXPECT_EQ (CameraNavigation::zoomOutLevel (12.0f), 11.1f);
    EXPECT_EQ (CameraNavigation::zoomOutLevel (0.5f), 1.0f);
}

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
        camera.position = c.start;
        CameraNavigation::zoomOut (camera, c.which);
        EXPECT_TRUE (near (camera.position, c.afterOut)) << c.name;
    }
}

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
    camera.position = { 0.0f, 0.0f, -41.0f }; // looking along -z
    CameraNavigation::zoomIn (camera, CameraReset::Perspective);
    EXPECT_TRUE (near (camera.position, { 0.0f, 0.0f, -42.0f }));
}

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
        Vec3 t = c.move;
        CameraNavigation::limitZoomTranslation (c.which, c.position, t);
        EXPECT_TRUE (near (t, c.limited, 1e-5f)) << c.name;
    }
}

} // namespace
