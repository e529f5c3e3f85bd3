// Ray tests of the scene's picking: the flat handles are tested as triangles
// (a quad as two), the drag handle's arrows as capsules. Each returns true
// and writes the hit point on a hit; a miss leaves hitPoint untouched. A ray
// with a zero direction (an empty viewport's click ray) hits nothing.
#pragma once

#include "SceneMaths.h"

#include <array>

namespace sonarith::scene
{

    // The triangle (a, b, c): the plane's unit normal n; the ray counts as
    // parallel when |n · direction| < 0.00001 (direction as passed, not
    // normalised); t = -(n · (origin - a)) / (n · direction) must be 0 or more;
    // the barycentric weights of b and c at the point must be 0 or more and sum
    // to 1 or less (borders hit). A triangle of zero area never hits.
    bool intersectTriangle (Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, Vec3 c, Vec3& hitPoint);

    // A quad of four corners in order: the triangle (p0, p1, p2), and only if
    // that misses (p0, p2, p3).
    bool intersectQuad (Vec3 origin, Vec3 direction, const std::array<Vec3, 4>& corners, Vec3& hitPoint);

    // The capsule around the segment from axisStart along the unit axisDirection
    // for length, with radius, both ends hemispheres. Hits when the ray enters it
    // at a positive ray parameter; the hit point is the entry point. A ray that
    // starts inside (or on) the capsule reports no hit.
    bool intersectCapsule (Vec3 origin, Vec3 direction, Vec3 axisStart, Vec3 axisDirection, float length, float radius,
                           Vec3& hitPoint);

    // The drag handle's arrow as its picking capsule, larger than the drawn arrow
    // so that it is easy to grab: from modelMatrix · (0, 0, 0, 1) along
    // modelMatrix · (0, 0, 1, 0), length 1.1 s and radius 0.08 s, where s is the
    // shape's z scale.
    bool intersectArrow (Vec3 origin, Vec3 direction, const Matrix4& modelMatrix, float scaleZ, Vec3& hitPoint);

} // namespace sonarith::scene
