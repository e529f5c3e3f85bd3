/*
 * Implements the camera's projection, its turn towards a point, its placement and view matrices,
 * its picking rays and the four reset placements. lookAt goes through orientationFacing, which
 * builds the right, up and back axes, and quaternionOfRows, which turns those rows into the stored
 * orientation; the header's accessors read the axes back from that quaternion. The click
 * operations build on getProjectionMatrix and getViewMatrix, and getClickRay combines
 * getClickPosition and getClickDirection, so projectionType, viewport and aspectRatio must be set
 * before picking. Failures are written to standard error rather than thrown.
 */
#include "Camera.h"

#include "MathUtils.h"
#include "shared/PaletteValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonarith::scene
{

    namespace
    {
        // Writes the message as one line and flushes at once, so it is not held back in a buffer.
        void reportFailure (const char* message)
        {
            std::fputs (message, stderr);
            std::fputc ('\n', stderr);
            std::fflush (stderr);
        }

        // Terms of the fixed near and far planes.
        constexpr float perspectiveDepthScale = -1.0013343f;
        constexpr float perspectiveDepthOffset = -0.20013343f;
        constexpr float orthographicDepthScale = -0.011049724f;
        constexpr float orthographicDepthOffset = -0.65745854f;
        // getClickPosition moves the orthographic picking origin this far along back, which is
        // behind the eye.
        constexpr float orthographicNearDistance = 31.0f;

        // Below these the eye has no direction to the target, or the up hint
        // lies along the viewing direction.
        constexpr float minimumLookDistance = 1.0e-6f;
        constexpr float minimumSideLength = 1.0e-7f;
        constexpr float straightDownTolerance = 1.1920929e-7f;

        // The quaternion whose rotation matrix has these rows, by the branch of
        // the largest candidate component.
        bool quaternionOfRows (Vec3 right, Vec3 up, Vec3 back, Quat& q)
        {
            const double r[3][3] = { { right.x, right.y, right.z }, { up.x, up.y, up.z }, { back.x, back.y, back.z } };
            const double trace = r[0][0] + r[1][1] + r[2][2];
            // The four candidates are the magnitudes of w, x, y and z of the rotation's
            // quaternion. Dividing by the largest in f = 0.25 / c keeps the other three well
            // conditioned. For identity rows the trace is 3, the candidates are 1, 0, 0, 0, branch
            // 0 runs with f = 0.25 and the result is (0, 0, 0, 1). std::max against 0 keeps
            // rounding from taking the square root of a negative number.
            const double candidates[4] = { 0.5 * std::sqrt (std::max (0.0, 1.0 + trace)),
                                           0.5 * std::sqrt (std::max (0.0, 1.0 + r[0][0] - r[1][1] - r[2][2])),
                                           0.5 * std::sqrt (std::max (0.0, 1.0 - r[0][0] + r[1][1] - r[2][2])),
                                           0.5 * std::sqrt (std::max (0.0, 1.0 - r[0][0] - r[1][1] + r[2][2])) };
            const int largest = (int) (std::max_element (candidates, candidates + 4) - candidates);
            const double c = candidates[largest];
            // Also catches NaN rows, since NaN > 0 is false.
            if (! (c > 0.0))
                return false;

            const double f = 0.25 / c;
            double w = 0, x = 0, y = 0, z = 0;
            switch (largest)
            {
                case 0:
                    w = c;
                    x = (r[2][1] - r[1][2]) * f;
                    y = (r[0][2] - r[2][0]) * f;
                    z = (r[1][0] - r[0][1]) * f;
                    break;
                case 1:
                    x = c;
                    w = (r[2][1] - r[1][2]) * f;
                    y = (r[0][1] + r[1][0]) * f;
                    z = (r[0][2] + r[2][0]) * f;
                    break;
                case 2:
                    y = c;
                    w = (r[0][2] - r[2][0]) * f;
                    x = (r[0][1] + r[1][0]) * f;
                    z = (r[1][2] + r[2][1]) * f;
                    break;
                default:
                    z = c;
                    w = (r[1][0] - r[0][1]) * f;
                    x = (r[0][2] + r[2][0]) * f;
                    y = (r[1][2] + r[2][1]) * f;
                    break;
            }
            // Renormalising gives a unit quaternion even for rows that are only nearly
            // orthonormal; a zero or non-finite length reports failure instead.
            const double length = std::sqrt (w * w + x * x + y * y + z * z);
            if (! (length > 0.0) || ! std::isfinite (length))
                return false;
            q = { (float) (x / length), (float) (y / length), (float) (z / length), (float) (w / length) };
            return true;
        }

        // The orientation of a camera at eye that faces target: back = the unit
        // vector from the target to the eye, right = up hint x back, up = back x
        // right. False when the target is at the eye or the hint lies along back.
        bool orientationFacing (Vec3 eye, Vec3 target, Quat& q)
        {
            const Vec3 offset = eye - target;
            const float distance = offset.length();
            // The negated >= test also rejects a NaN distance, and isfinite rejects an infinite
            // one.
            if (! (distance >= minimumLookDistance) || ! std::isfinite (distance))
                return false;

            const Vec3 back = offset / distance;
            // back = (0, 1, 0) means the eye is directly above the target, where the +y hint would
            // be parallel, so +z is used. With the eye directly below, +y is kept, side becomes 0
            // and the next check fails.
            const bool straightDown = std::fabs (back.x) <= straightDownTolerance
                    && std::fabs (back.y - 1.0f) <= straightDownTolerance
                    && std::fabs (back.z) <= straightDownTolerance;
            const Vec3 upHint = straightDown ? Vec3 { 0.0f, 0.0f, 1.0f } : Vec3 { 0.0f, 1.0f, 0.0f };
            const Vec3 side = upHint.cross (back);
            const float sideLength = side.length();
            if (! (sideLength >= minimumSideLength))
                return false;

            const Vec3 right = side / sideLength;
            // back x right is already unit length because back and right are orthogonal unit
            // vectors.
            return quaternionOfRows (right, back.cross (right), back, q);
        }
    } // namespace

    Matrix4 Camera::getProjectionMatrix() const
    {
        Matrix4 m {};
        if (projectionType == Orthographic)
        {
            // The orthographic width follows the eye's distance from the origin along the viewing
            // axis. Example: eye at (0, 10, 0) looking down with aspectRatio 1.5 gives d = 10,
            // width 30, height 20, m[0] = 2 / 30 and m[5] = 0.1. The volume is symmetric, so m[12]
            // and m[13] are 0.
            const float d = std::fabs (getBack().dot (position));
            const float width = 3.0f * d;
            const float left = width * -0.5f, right = width * 0.5f;
            const float height = (right - left) / aspectRatio;
            const float bottom = height * -0.5f, top = height * 0.5f;
            m[0] = 2.0f / (right - left);
            m[5] = 2.0f / (top - bottom);
            m[10] = orthographicDepthScale;
            m[12] = -(left + right) / (right - left);
            m[13] = -(top + bottom) / (top - bottom);
            m[14] = orthographicDepthOffset;
            m[15] = 1.0f;
            return m;
        }

        if (projectionType == Perspective)
        {
            // Converts the degree field of view to radians and takes the cotangent of its half: 80
            // degrees gives f = 1 / tan 40° ≈ 1.19.
            const float f = 1.0f / std::tan (fieldOfView * 0.017453292f * 0.5f);
            m[0] = f / aspectRatio;
            m[5] = f;
        }
        else
        {
            reportFailure ("Get projection matrix followed uninteded control path");
            m[0] = 0.1f;
            m[5] = 0.1f;
        }
        // m[11] = -1 copies -z of the eye-space point into w, which gives the perspective divide.
        m[10] = perspectiveDepthScale;
        m[11] = -1.0f;
        m[14] = perspectiveDepthOffset;
        return m;
    }

    bool Camera::lookAt (Vec3 target)
    {
        Quat turned;
        // orientation is written only on success, so a failed turn leaves the camera as it was.
        if (! orientationFacing (position, target, turned))
        {
            reportFailure ("Matrix to quaternion error");
            return false;
        }
        orientation = turned;
        return true;
    }

    Vec3 Camera::getClickPosition (int px, int py) const
    {
        if (! isKnownProjection())
        {
            reportFailure ("Camera click position went through uninteded control path");
            return {};
        }
        // A perspective ray starts at the eye whatever the pixel. Without a viewport the divisions
        // below would be by zero, so the eye is returned then as well.
        if (projectionType == Perspective || ! hasViewport())
            return position;

        const float nx = 2.0f * (float) px / (float) viewport.width - 1.0f;
        const float ny = 1.0f - 2.0f * (float) py / (float) viewport.height;
        const Matrix4 m = getProjectionMatrix();
        // 2 / m[0] is the orthographic width and 2 / m[5] its height, so the half-width factor
        // maps nx = 1 to the right edge: with width 30, 15 units along right. The origin sits
        // orthographicNearDistance along back from the eye.
        return position - getForward() * orthographicNearDistance + getRight() * (nx * (2.0f / m[0]) * 0.5f)
                + getUp() * (ny * (2.0f / m[5]) * 0.5f);
    }

    Vec3 Camera::getClickDirection (int px, int py) const
    {
        if (! isKnownProjection())
        {
            reportFailure ("Camera click direction went through uninteded control path");
            return {};
        }
        if (! hasViewport())
            return {};
        if (projectionType == Orthographic)
            return getForward();

        const float nx = 2.0f * (float) px / (float) viewport.width - 1.0f;
        const float ny = 1.0f - 2.0f * (float) py / (float) viewport.height;
        // Unprojects the pixel at NDC depth -1 (the near plane) through the inverse of projection
        // × view, then takes the unit vector from the eye to that point.
        const Matrix4 viewProjection = multiply (getProjectionMatrix(), getViewMatrix());
        Matrix4 unproject = identityMatrix();
        MathUtils::gluInvertMatrix (viewProjection.data(), unproject.data());
        const Vec3 nearPoint = transformPoint (unproject, { nx, ny, -1.0f });
        Vec3 direction;
        // A failed normalise (the point at the eye) gives the zero vector, which getClickRay
        // treats as no ray.
        if (! normalise (nearPoint - position, direction))
            return {};
        return direction;
    }

    bool Camera::getClickRay (int px, int py, Vec3& origin, Vec3& direction) const
    {
        if (! isKnownProjection() || ! hasViewport())
            return false;
        const Vec3 d = getClickDirection (px, py);
        // Tests for the zero vector that every failure path of getClickDirection returns.
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
            return false;
        origin = getClickPosition (px, py);
        direction = d;
        return true;
    }

    Matrix4 Camera::getPlacementMatrix() const
    {
        // Column-major order: the first four values are column 0 = (right, 0), then (up, 0),
        // (back, 0) and (position, 1), because the rotation's rows are the camera axes.
        const Mat3 r = getRotation();
        return { r.rows[0][0], r.rows[0][1], r.rows[0][2], 0.0f, r.rows[1][0], r.rows[1][1], r.rows[1][2], 0.0f,
                 r.rows[2][0], r.rows[2][1], r.rows[2][2], 0.0f, position.x,   position.y,   position.z,   1.0f };
    }

    Matrix4 Camera::getViewMatrix() const
    {
        const Matrix4 placement = getPlacementMatrix();
        Matrix4 view = identityMatrix();
        // Inverting the placement maps world points into camera space.
        MathUtils::gluInvertMatrix (placement.data(), view.data());
        return view;
    }

    bool CameraReset::place (Camera& camera, int which, float roomWidth, float roomLength, float roomHeight)
    {
        namespace defaults = qev::plain::cfg::gl::camera::defaults;
        // Example for Side with roomLength 10 and roomHeight 3: d = 10 × 1.1 / 3 ≈ 3.67, so the
        // camera sits at (3.67, 0, 0) facing the origin.
        switch (which)
        {
            case Perspective:
                // Resetting the orientation first means a failed lookAt leaves the identity rather
                // than the previous orientation.
                camera.orientation = {};
                camera.position = { defaults::pos.x, defaults::pos.y, defaults::pos.z };
                camera.lookAt ({ defaults::lookAt.x, defaults::lookAt.y, defaults::lookAt.z });
                // Returns true whatever lookAt returned.
                return true;
            case Side: camera.position = { std::max (roomLength, roomHeight) * 1.1f / 3.0f, 0.0f, 0.0f }; break;
            case Front: camera.position = { 0.0f, 0.0f, std::max (roomWidth, roomHeight) * 1.1f / 3.0f }; break;
            case Top: camera.position = { 0.0f, std::max (roomWidth, roomLength) * 1.1f / 3.0f, 0.0f }; break;
            default: return false;
        }
        // Top puts the eye directly above the origin, a case that orientationFacing handles with
        // the +z hint.
        camera.lookAt ({});
        return true;
    }

} // namespace sonarith::scene
