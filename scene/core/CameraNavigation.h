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

        // The Hamilton product a ⊗ b of (x, y, z, w) quaternions.
        Quat multiply (Quat a, Quat b);

        // The camera as a mouse drag found it at its press: position and
        // orientation, and the position's azimuth about the origin (atan2 (z, x)
        // + pi / 2, in [0, 2 pi)), its angle from +y and its distance.
        struct DragStart
        {
            Vec3 position;
            Quat orientation;
            float azimuth = 0.0f, elevation = 0.0f, radius = 0.0f;
        };
        DragStart dragStartOf (const Camera& camera);

        // A perspective camera turned by a pointer travel of (dx, dy) pixels (y
        // downwards) from its orientation at the press, 0.2 degrees a pixel:
        // right turns the view right about the scene's vertical axis, down tilts
        // it down about the camera's right axis.
        Quat turned (Quat start, int dx, int dy);

        // Alt held: the camera's position moved about the origin on the sphere
        // of its radius at the press, by the same angles; its elevation from +y
        // stays within 0.01 and 3.1315928 radians so the orbit never reaches a
        // pole. The caller turns it towards the origin.
        Vec3 orbited (const DragStart& start, int dx, int dy);

        // Middle button: the camera's position moved with the pointer, 0.01 units
        // a pixel along its right and up axes (the scene follows the pointer).
        Vec3 panned (const Camera& camera, Vec3 startPosition, int dx, int dy);

        // The keys of the keyboard flight held in one frame.
        struct HeldKeys
        {
            bool forward = false, backward = false; // W, S
            bool right = false, left = false;       // D, A
            bool up = false, down = false;          // E, Q
            bool zoomIn = false, zoomOut = false;   // "+", "-"
            bool fast = false;                      // Shift

            bool any() const { return forward || backward || right || left || up || down || zoomIn || zoomOut; }
        };

        // The move of one frame of the keyboard flight, before the limits:
        // frameDelta seconds at 1.5 units a second (5 with Shift). A perspective
        // camera flies W/S along its viewing direction, D/A along its right and
        // E/Q along its up axis; an orthographic one W/S along up, D/A along
        // right and E/Q along the viewing direction (towards what it looks at,
        // which zooms in).
        Vec3 flightTranslation (const Camera& camera, const HeldKeys& keys, double frameDelta);

        // One frame of the flight: the move, limited, then one zoom step in for
        // "+" and one out for "-" (once a frame while held).
        void fly (Camera& camera, int which, const HeldKeys& keys, double frameDelta);
    } // namespace CameraNavigation

} // namespace sonarith::scene
