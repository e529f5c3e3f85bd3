/*
 * Ray tests for picking: a triangle, a quad split into two triangles, a capsule, and an arrow
 * modelled as a capsule. Rays are origin + t · direction with t ≥ 0, and direction need not be of
 * unit length. Each test writes hitPoint only when it returns true, so a miss leaves the caller's
 * value untouched.
 */
#include "Picking.h"

#include <cmath>
#include <limits>

namespace sonarith::scene
{

    namespace
    {
        // Below this, |n · direction| counts as parallel. n is unit but direction is not, so the
        // limit scales with the ray's length.
        constexpr float parallelLimit = 0.00001f;

        // The smallest t > 0 at which the ray enters the sphere, if any.
        bool enterSphere (Vec3 origin, Vec3 direction, Vec3 centre, float radius, float& t)
        {
            const Vec3 m = origin - centre;
            const float a = direction.dot (direction);
            const float b = 2.0f * m.dot (direction);
            const float c = m.dot (m) - radius * radius;
            const float discriminant = b * b - 4.0f * a * c;
            if (! (discriminant >= 0.0f))
                return false;
            // The smaller root is the entry point. When it is not positive (the origin is inside,
            // or the sphere is behind), the test fails rather than using the far root.
            t = (-b - std::sqrt (discriminant)) / (2.0f * a);
            return t > 0.0f;
        }
    } // namespace

    bool intersectTriangle (Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, Vec3 c, Vec3& hitPoint)
    {
        const Vec3 edgeB = b - a, edgeC = c - a;
        Vec3 n;
        // A degenerate triangle has no normal and is never hit.
        if (! normalise (edgeB.cross (edgeC), n))
            return false;

        const float d = n.dot (direction);
        if (! (std::fabs (d) >= parallelLimit))
            return false;
        // The ray parameter where it meets the triangle's plane.
        const float t = -n.dot (origin - a) / d;
        if (! (t >= 0.0f))
            return false;

        const Vec3 p = origin + direction * t;
        const Vec3 w = p - a;
        const float bb = edgeB.dot (edgeB), bc = edgeB.dot (edgeC), cc = edgeC.dot (edgeC);
        const float wb = w.dot (edgeB), wc = w.dot (edgeC);
        // By Lagrange's identity this equals |edgeB × edgeC|², which is non-zero once normalise
        // has succeeded.
        const float denominator = bb * cc - bc * bc;
        const float weightB = (cc * wb - bc * wc) / denominator;
        const float weightC = (bb * wc - bc * wb) / denominator;
        // Barycentric weights of edgeB and edgeC. The point lies inside when both are non-negative
        // and their sum is at most 1.
        if (! (weightB >= 0.0f && weightC >= 0.0f && weightB + weightC <= 1.0f))
            return false;

        hitPoint = p;
        return true;
    }

    bool intersectQuad (Vec3 origin, Vec3 direction, const std::array<Vec3, 4>& corners, Vec3& hitPoint)
    {
        // The quad is split along its 0–2 diagonal, so the corners must run in order around its
        // edge.
        return intersectTriangle (origin, direction, corners[0], corners[1], corners[2], hitPoint)
                || intersectTriangle (origin, direction, corners[0], corners[2], corners[3], hitPoint);
    }

    bool intersectCapsule (Vec3 origin, Vec3 direction, Vec3 axisStart, Vec3 axisDirection, float length, float radius,
                           Vec3& hitPoint)
    {
        if (! (radius > 0.0f) || ! (length >= 0.0f) || ! (direction.dot (direction) > 0.0f))
            return false;

        // A ray that starts inside never enters.
        const Vec3 m = origin - axisStart;
        // The closest point on the axis segment to the origin, which assumes axisDirection is of
        // unit length.
        const float along = std::fmin (std::fmax (m.dot (axisDirection), 0.0f), length);
        const Vec3 fromAxis = m - axisDirection * along;
        if (! (fromAxis.dot (fromAxis) > radius * radius))
            return false;

        // The capsule is convex and the ray starts outside: the entry is the
        // nearest entry into the side (within the segment) or an end sphere.
        float best = std::numeric_limits<float>::infinity();
        // Removing the axial part reduces the side to a circle in the plane across the axis. A ray
        // parallel to the axis gets a = 0 and can only enter through an end sphere.
        const Vec3 sideDirection = direction - axisDirection * direction.dot (axisDirection);
        const Vec3 sideOffset = m - axisDirection * m.dot (axisDirection);
        const float a = sideDirection.dot (sideDirection);
        if (a > 0.0f)
        {
            const float b = 2.0f * sideOffset.dot (sideDirection);
            const float c = sideOffset.dot (sideOffset) - radius * radius;
            const float discriminant = b * b - 4.0f * a * c;
            if (discriminant >= 0.0f)
            {
                const float t = (-b - std::sqrt (discriminant)) / (2.0f * a);
                const float at = (m + direction * t).dot (axisDirection);
                // A side entry counts only between the two end centres. Beyond them the end
                // spheres form the surface.
                if (t > 0.0f && at >= 0.0f && at <= length)
                    best = t;
            }
        }

        for (const Vec3 centre : { axisStart, axisStart + axisDirection * length })
        {
            float t = 0.0f;
            if (enterSphere (origin, direction, centre, radius, t) && t < best)
                best = t;
        }

        if (! std::isfinite (best))
            return false;
        hitPoint = origin + direction * best;
        return true;
    }

    bool intersectArrow (Vec3 origin, Vec3 direction, const Matrix4& modelMatrix, float scaleZ, Vec3& hitPoint)
    {
        Vec3 axis;
        if (! normalise (transformDirection (modelMatrix, { 0.0f, 0.0f, 1.0f }), axis))
            return false;
        // The arrow's model origin is the axis start. For scale 2 the capsule is 2.2 long with
        // radius 0.16.
        return intersectCapsule (origin, direction, transformPoint (modelMatrix, {}), axis, 1.1f * scaleZ,
                                 0.08f * scaleZ, hitPoint);
    }

} // namespace sonarith::scene
