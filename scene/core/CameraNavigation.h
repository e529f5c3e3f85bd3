// Moving the scene's four cameras closer and further away: the steps of the
// zoom buttons and the limits that keep every move inside the views' range.
// `which` names the camera as the scene numbers them (CameraReset::Which:
// Perspective, Side, Front, Top); any other value is a camera that is none
// of the four.
#pragma once

#include "Camera.h"

#include <array>

namespace sonarith::scene
{

namespace CameraNavigation
{
    // The distances at which the zoom buttons place an orthographic camera.
    constexpr std::array<float, 5> orthoZoomLevels { 1.0f, 2.0f, 4.5f, 7.5f, 11.1f };

    // The next level closer than a (1 stays 1) and further than a (11.1
    // stays 11.1); a camera beyond 11.1 comes to 11.1 either way.
    float zoomInLevel (float a);
    float zoomOutLevel (float a);

    // The camera's own axis of an orthographic view: 0 (x) for Side, 2 (z)
    // for Front, 1 (y) for Top, -1 for the others.
    int orthographicAxis (int which);

    // Shortens a proposed move t of the camera at position in place: the
    // perspective camera stays inside the cube of ±42 units; an orthographic
    // camera stays between 0.1 and 12 along its own axis, free along the
    // other two.
    void limitZoomTranslation (int which, Vec3 position, Vec3& t);

    // One step closer or further: the perspective camera 2 units along its
    // viewing direction (limited), an orthographic camera to the next level
    // along its own axis. Other cameras do not move.
    void zoomIn (Camera& camera, int which);
    void zoomOut (Camera& camera, int which);
} // namespace CameraNavigation

} // namespace sonarith::scene
