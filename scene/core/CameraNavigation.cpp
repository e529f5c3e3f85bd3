#include "CameraNavigation.h"

#include <algorithm>

namespace sonarith::scene
{

namespace
{
    constexpr float perspectiveLimit = 42.0f;
    constexpr float nearestOrthographic = 0.1f, farthestOrthographic = 12.0f;

    float& component (Vec3& v, int axis)
    {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    }

    // The orthographic form of a zoom step: the own axis to the new level.
    void stepOrthographic (Camera& camera, int which, float (*level) (float))
    {
        const int axis = CameraNavigation::orthographicAxis (which);
        if (axis >= 0)
            component (camera.position, axis) = level (component (camera.position, axis));
    }

    void movePerspective (Camera& camera, float distance)
    {
        Vec3 t = camera.getForward() * distance;
        CameraNavigation::limitZoomTranslation (CameraReset::Perspective, camera.position, t);
        camera.position += t;
    }
} // namespace

float CameraNavigation::zoomInLevel (float a)
{
    return a > 11.1f ? 11.1f : a > 7.5f ? 7.5f : a > 4.5f ? 4.5f : a > 2.0f ? 2.0f : 1.0f;
}

float CameraNavigation::zoomOutLevel (float a)
{
    return a < 1.0f ? 1.0f : a < 2.0f ? 2.0f : a < 4.5f ? 4.5f : a < 7.5f ? 7.5f : 11.1f;
}

int CameraNavigation::orthographicAxis (int which)
{
    switch (which)
    {
        case CameraReset::Side: return 0;
        case CameraReset::Top: return 1;
        case CameraReset::Front: return 2;
        default: return -1;
    }
}

void CameraNavigation::limitZoomTranslation (int which, Vec3 position, Vec3& t)
{
    Vec3 q = position + t;
    if (which == CameraReset::Perspective)
    {
        for (int axis = 0; axis < 3; ++axis)
            component (q, axis) = std::clamp (component (q, axis), -perspectiveLimit, perspectiveLimit);
    }
    else if (const int axis = orthographicAxis (which); axis >= 0)
    {
        component (q, axis) = std::clamp (component (q, axis), nearestOrthographic, farthestOrthographic);
    }
    t = q - position;
}

void CameraNavigation::zoomIn (Camera& camera, int which)
{
    if (which == CameraReset::Perspective)
        movePerspective (camera, 2.0f);
    else
        stepOrthographic (camera, which, zoomInLevel);
}

void CameraNavigation::zoomOut (Camera& camera, int which)
{
    if (which == CameraReset::Perspective)
        movePerspective (camera, -2.0f);
    else
        stepOrthographic (camera, which, zoomOutLevel);
}

} // namespace sonarith::scene
