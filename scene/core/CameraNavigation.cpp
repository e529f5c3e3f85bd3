/*
 * Implements the zoom steps, the movement limits, mouse turn, orbit and pan, and the per-frame
 * keyboard flight for the scene's cameras. zoomIn and zoomOut move the perspective camera through
 * movePerspective and limitZoomTranslation, and send an orthographic one to a fixed level through
 * stepOrthographic. fly computes a translation, passes it through the same limit, then applies at
 * most one zoom step in each direction. Mouse drags begin from a DragStart snapshot taken at the
 * press; turned, orbited and panned compute each new value from that snapshot and the total
 * pointer travel, not from the previous frame.
 */
#include "CameraNavigation.h"

#include <algorithm>
#include <cmath>

namespace sonarith::scene
{

    namespace
    {
        constexpr float perspectiveLimit = 42.0f;
        constexpr float nearestOrthographic = 0.1f, farthestOrthographic = 12.0f;

        // Mouse navigation: 0.2 degrees of turn and 0.01 units of pan a pixel;
        // an orbit keeps clear of the poles.
        constexpr float degreesPerPixel = 0.2f, radiansPerDegree = 0.017453292f, panPerPixel = 0.01f;
        constexpr float halfTurn = 1.5707964f, fullTurn = 6.2831855f;
        // highestElevation is pi minus lowestElevation, so both poles keep the same margin.
        constexpr float lowestElevation = 0.01f, highestElevation = 3.1315928f;

        // Any axis other than 0 or 1 selects z; the callers here pass only 0, 1 or 2.
        float& component (Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

        // The orthographic form of a zoom step: the own axis to the new level.
        void stepOrthographic (Camera& camera, int which, float (*level) (float))
        {
            const int axis = CameraNavigation::orthographicAxis (which);
            // axis is -1 for the perspective camera and for unknown values, which leaves the
            // camera where it is.
            if (axis >= 0)
                component (camera.position, axis) = level (component (camera.position, axis));
        }

        void movePerspective (Camera& camera, float distance)
        {
            Vec3 t = camera.getForward() * distance;
            // Limiting before adding makes a step that would leave the cube stop at its face, and
            // pulls a camera that is already outside back onto it.
            CameraNavigation::limitZoomTranslation (CameraReset::Perspective, camera.position, t);
            camera.position += t;
        }
    } // namespace

    float CameraNavigation::zoomInLevel (float a)
    {
        // Strict comparisons move a camera already at a level on to the next one: 4.5 gives 2, 5
        // gives 4.5, and anything at or below 2 gives 1.
        return a > 11.1f ? 11.1f : a > 7.5f ? 7.5f : a > 4.5f ? 4.5f : a > 2.0f ? 2.0f : 1.0f;
    }

    float CameraNavigation::zoomOutLevel (float a)
    {
        // The same ladder upwards: 4.5 gives 7.5, 0.5 gives 1 and 12 gives 11.1.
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
        // The destination is clamped, not t, so t becomes clamped (position + t) - position. For a
        // which that is neither perspective nor orthographic, t passes through unchanged apart
        // from rounding.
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

    Quat CameraNavigation::multiply (Quat a, Quat b)
    {
        // Components are listed x, y, z, w to match Quat's order.
        return { a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z };
    }

    CameraNavigation::DragStart CameraNavigation::dragStartOf (const Camera& camera)
    {
        DragStart start;
        start.position = camera.position;
        start.orientation = camera.orientation;
        const Vec3 p = camera.position;
        // atan2 of the horizontal distance over y gives 0 on +y and pi on -y.
        start.elevation = std::atan2 (std::sqrt (p.x * p.x + p.z * p.z), p.y);
        // Adding halfTurn gives a range of (-pi/2, 3pi/2], which the loops wrap into [0, 2pi].
        // Example: (0, 0, -5) gives atan2 (-5, 0) + pi/2 = 0, and (-5, 0, 0) gives 3pi/2.
        float azimuth = std::atan2 (p.z, p.x) + halfTurn;
        while (azimuth < 0.0f)
            azimuth += fullTurn;
        while (azimuth > 6.283185307179586)
            azimuth -= fullTurn;
        start.azimuth = azimuth;
        start.radius = p.length();
        return start;
    }

    Quat CameraNavigation::turned (Quat start, int dx, int dy)
    {
        const float phi = (float) dx * degreesPerPixel * radiansPerDegree;
        const float theta = (float) dy * degreesPerPixel * radiansPerDegree;
        // A unit quaternion for a turn by angle t holds sin (t/2) and cos (t/2), hence the halves.
        // Example: dx = 100 gives phi = 20° ≈ 0.349 rad.
        const Quat aboutX { std::sin (theta / 2.0f), 0.0f, 0.0f, std::cos (theta / 2.0f) };
        const Quat aboutY { 0.0f, std::sin (phi / 2.0f), 0.0f, std::cos (phi / 2.0f) };
        // Multiplying aboutX on the left and aboutY on the right applies the tilt and the
        // horizontal turn on opposite sides of the start orientation.
        return multiply (multiply (aboutX, start), aboutY);
    }

    Vec3 CameraNavigation::orbited (const DragStart& start, int dx, int dy)
    {
        const float phi = (float) dx * degreesPerPixel * radiansPerDegree;
        const float theta = (float) dy * degreesPerPixel * radiansPerDegree;
        const float a = start.azimuth + phi;
        float e = start.elevation - theta;
        // The clamp keeps sin (e) > 0, so the position never lands on the y axis; below the origin
        // on that axis, lookAt would fail.
        e = e < lowestElevation ? lowestElevation : std::min (e, highestElevation);
        const float r = start.radius;
        // Inverts dragStartOf's mapping: subtracting halfTurn restores atan2 (z, x), so dx = dy =
        // 0 returns the start position up to rounding.
        return { r * std::sin (e) * std::cos (a - halfTurn), r * std::cos (e),
                 r * std::sin (e) * std::sin (a - halfTurn) };
    }

    Vec3 CameraNavigation::panned (const Camera& camera, Vec3 startPosition, int dx, int dy)
    {
        // Screen y grows downwards, so dx is negated and dy is kept: moving the pointer right
        // moves the camera left, and moving it down moves the camera up.
        return startPosition + camera.getRight() * ((float) -dx * panPerPixel)
                + camera.getUp() * ((float) dy * panPerPixel);
    }

    Vec3 CameraNavigation::flightTranslation (const Camera& camera, const HeldKeys& keys, double frameDelta)
    {
        // Example: 1/60 s without Shift moves 0.025 units per held key. Opposite keys cancel and
        // perpendicular keys add, so a diagonal move covers about 1.41 times that distance.
        const float speed = (float) (frameDelta * (keys.fast ? 5.0 : 1.5));
        const bool perspective = camera.projectionType == Camera::Perspective;
        const Vec3 forwardAxis = perspective ? camera.getForward() : camera.getUp();
        const Vec3 rightAxis = camera.getRight();
        const Vec3 upAxis = perspective ? camera.getUp() : camera.getForward();

        Vec3 t;
        if (keys.forward)
            t += forwardAxis * speed;
        if (keys.backward)
            t += forwardAxis * -speed;
        if (keys.right)
            t += rightAxis * speed;
        if (keys.left)
            t += rightAxis * -speed;
        if (keys.up)
            t += upAxis * speed;
        if (keys.down)
            t += upAxis * -speed;
        return t;
    }

    void CameraNavigation::fly (Camera& camera, int which, const HeldKeys& keys, double frameDelta)
    {
        // any() leaves out Shift, so Shift alone moves nothing.
        if (! keys.any())
            return;
        Vec3 t = flightTranslation (camera, keys, frameDelta);
        limitZoomTranslation (which, camera.position, t);
        camera.position += t;
        // With both keys held, an orthographic camera steps in and then out, for example from 4.5
        // to 2 and back to 4.5.
        if (keys.zoomIn)
            zoomIn (camera, which);
        if (keys.zoomOut)
            zoomOut (camera, which);
    }

} // namespace sonarith::scene
