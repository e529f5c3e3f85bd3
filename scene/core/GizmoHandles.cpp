/*
 * Places the six drag handles, tests picking rays against them, keeps their hit, hover and hook
 * marks, and turns pointer travel into scene motion. place must run before intersects, because
 * each ray test builds its handle's model matrix from the positions and scales place wrote and the
 * rotations the constructor set. intersects leaves a hit mark on the winning handle. hover and
 * hook act on that mark through firstHit, and hook sets the hookedX, hookedY and hookedZ flags
 * that dragged reads to move a start point along each held axis by dragDelta.
 */
#include "GizmoHandles.h"

#include "Picking.h"
#include "ShapeTransform.h"

#include <cmath>
#include <initializer_list>

namespace sonarith::scene
{

    namespace
    {
        // π/2 in radians, the quarter turn that swings a mesh's own +z onto another scene axis.
        constexpr float quarterTurn = 1.5707964f;
        constexpr float perspectiveStep = 0.0115f, orthographicStep = 0.0025f;
        // Squared distances start here, so any real hit is nearer and can win.
        constexpr float noFarther = 1.0e8f;

        // The quad mesh's corners in its own plane.
        constexpr std::array<Vec3, 4> squareCorners { Vec3 { -1.0f, -1.0f, 0.0f }, Vec3 { -1.0f, 1.0f, 0.0f },
                                                      Vec3 { 1.0f, 1.0f, 0.0f }, Vec3 { 1.0f, -1.0f, 0.0f } };

        // The order in which the first marked handle is found.
        constexpr GizmoHandles::Handle markOrder[]
                = { GizmoHandles::xzPlane, GizmoHandles::xyPlane, GizmoHandles::yzPlane,
                    GizmoHandles::xArrow,  GizmoHandles::zArrow,  GizmoHandles::yArrow };

        // Tested in this order. consider takes only strictly nearer hits, so on an exact tie the
        // earlier handle in the list keeps the win.
        constexpr GizmoHandles::Handle planes[]
                = { GizmoHandles::xyPlane, GizmoHandles::xzPlane, GizmoHandles::yzPlane };
        // Same tie rule as the planes: an earlier arrow keeps a tie.
        constexpr GizmoHandles::Handle arrows[] = { GizmoHandles::zArrow, GizmoHandles::yArrow, GizmoHandles::xArrow };
    } // namespace

    GizmoHandles::GizmoHandles()
    {
        // Ry(-π/2) takes the arrow mesh's +z to scene -x, the side where a source at parameter +x
        // stands.
        records[xArrow].rotation = { 0.0f, -quarterTurn, 0.0f };
        // Rx(-π/2) takes +z to scene +y.
        records[yArrow].rotation = { -quarterTurn, 0.0f, 0.0f };
        records[zArrow].rotation = { 0.0f, 0.0f, 0.0f };
        // Rx(π/2) lays the quad's plane z = 0 into y = 0, the xz plane.
        records[xzPlane].rotation = { quarterTurn, 0.0f, 0.0f };
        records[xyPlane].rotation = { 0.0f, 0.0f, 0.0f };
        // Ry(π/2) turns the quad's plane z = 0 into x = 0, the yz plane.
        records[yzPlane].rotation = { 0.0f, quarterTurn, 0.0f };
    }

    float GizmoHandles::sizeFactor (const Camera& camera, Vec3 p)
    {
        if (camera.projectionType == Camera::Orthographic)
            return std::fabs (camera.getBack().dot (camera.position)) / 1.5f;
        // For example, a perspective camera 6 m from p gives a factor of 2.
        return (camera.position - p).length() / 3.0f;
    }

    void GizmoHandles::place (Vec3 p, float f)
    {
        for (const auto arrow : { xArrow, yArrow, zArrow })
        {
            records[arrow].position = p;
            records[arrow].scale = { f, f, f };
        }
        // The quad spans -1..1, so scale o gives a side of 2 o = 0.2 f. Centring it o + h out
        // along both of its axes leaves its inner corner h from p. With f = 1 the centre is 0.11
        // out and the inner corner 0.01 out.
        const float o = 0.1f * f, h = 0.01f * f;
        // The x offsets are negative because the x arrow points to scene -x, so each square sits
        // between the two arrows it joins.
        records[xyPlane].position = { p.x - h - o, p.y + o + h, p.z };
        records[xzPlane].position = { p.x - h - o, p.y, p.z + o + h };
        records[yzPlane].position = { p.x, p.y + o + h, p.z + o + h };
        for (const auto plane : planes)
            records[plane].scale = { o, o, o };
    }

    Matrix4 GizmoHandles::modelMatrix (Handle handle) const
    {
        const auto& r = records[(size_t) handle];
        // ShapeTransform gives the same matrix the drawing uses, so a ray is tested against the
        // handles where they appear.
        ShapeTransform transform;
        transform.setTransform (r.position, r.rotation, r.scale);
        return transform.getModelMatrix();
    }

    bool GizmoHandles::intersects (Vec3 origin, Vec3 direction, Vec3& hitPoint)
    {
        float best = noFarther;
        int winner = -1;
        Vec3 winningPoint;
        // A hit strictly nearer than the best so far wins.
        const auto consider = [&] (Handle handle, bool wasHit, Vec3 hit)
        {
            if (! wasHit)
                return;
            const Vec3 offset = hit - origin;
            // Squared distances order hits just as distances do, so no square root is needed.
            if (const float distance = offset.dot (offset); distance < best)
            {
                best = distance;
                winner = handle;
                winningPoint = hit;
            }
        };

        for (const auto plane : planes)
        {
            const Matrix4 m = modelMatrix (plane);
            std::array<Vec3, 4> corners;
            // The unit square is moved into the scene so that the hit test runs in world space, in
            // the ray's own frame.
            for (size_t i = 0; i < corners.size(); ++i)
                corners[i] = transformPoint (m, squareCorners[i]);
            Vec3 hit;
            const bool wasHit = intersectQuad (origin, direction, corners, hit);
            consider (plane, wasHit, hit);
        }

        // Plane handles win wherever they overlap an arrow.
        if (winner < 0)
        {
            for (const auto arrow : arrows)
            {
                Vec3 hit;
                const bool wasHit
                        = intersectArrow (origin, direction, modelMatrix (arrow), records[arrow].scale.z, hit);
                consider (arrow, wasHit, hit);
            }
        }

        if (winner < 0)
            return false;
        // The winner alone keeps a hit mark, so that hover and hook never take a
        // handle an earlier ray found.
        markHit (winner);
        hitPoint = winningPoint;
        return true;
    }

    int GizmoHandles::firstHit() const
    {
        // Returns the first handle in markOrder whose hit flag is set.
        for (const auto handle : markOrder)
            if (records[handle].hit)
                return handle;
        return -1;
    }

    void GizmoHandles::markHit (int handle)
    {
        for (size_t i = 0; i < records.size(); ++i)
            records[i].hit = (int) i == handle;
    }

    void GizmoHandles::hover()
    {
        hovered = true;
        // With no hit mark, only the gizmo-wide flag is set.
        if (const int handle = firstHit(); handle >= 0)
            records[(size_t) handle].hovered = true;
    }

    void GizmoHandles::unhover()
    {
        hovered = false;
        // Hit marks go too, so a later hook without a new ray test finds no handle.
        for (auto& r : records)
            r.hit = r.hovered = false;
    }

    void GizmoHandles::hook()
    {
        hooked = true;
        // Clears the axes of any earlier drag. With no hit mark the default case leaves all three
        // off, and dragged then returns start unchanged.
        hookedX = hookedY = hookedZ = false;
        const auto hold = [this] (std::initializer_list<Handle> marked, bool x, bool y, bool z)
        {
            for (const auto handle : marked)
                records[handle].hooked = true;
            hookedX = x;
            hookedY = y;
            hookedZ = z;
        };
        switch (firstHit())
        {
            case xzPlane: hold ({ xzPlane, xArrow, zArrow }, true, false, true); break;
            case xyPlane: hold ({ xyPlane, xArrow, yArrow }, true, true, false); break;
            case yzPlane: hold ({ yzPlane, yArrow, zArrow }, false, true, true); break;
            case xArrow: hold ({ xArrow }, true, false, false); break;
            case zArrow: hold ({ zArrow }, false, false, true); break;
            case yArrow: hold ({ yArrow }, false, true, false); break;
            default: break;
        }
    }

    void GizmoHandles::unHook()
    {
        hooked = false;
        hookedX = hookedY = hookedZ = false;
        // Clearing hit means the next hook needs a fresh ray test.
        for (auto& r : records)
            r.hit = r.hooked = false;
    }

    Vec2 GizmoHandles::onScreen (const Camera& camera, Vec3 p)
    {
        const Matrix4 m = multiply (camera.getProjectionMatrix(), camera.getViewMatrix());
        // The product is read column-major, element m[col·4 + row]. Only the x, y and w rows are
        // needed for the screen point.
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        return { x / w, y / w };
    }

    float GizmoHandles::dragDelta (const Camera& camera, int dx, int dy, Vec3 start, Vec2 startOnScreen, Vec3 axis)
    {
        const Vec2 end = onScreen (camera, start + axis);
        const float sx = end.x - startOnScreen.x, sy = end.y - startOnScreen.y;
        const float length = std::hypot (sx, sy);
        // An axis image shorter than float epsilon gives no usable direction, so there is no
        // motion. The negated test also catches NaN.
        if (! (std::fabs (length) > 1.1920929e-7f))
            return 0.0f;
        // Screen y grows downwards while device y grows upwards, hence the minus sign on dy.
        const float along = (float) dx * sx - (float) dy * sy;
        if (camera.projectionType == Camera::Perspective)
            return along * perspectiveStep / length;
        // Dividing by |S|² measures the travel in lengths of the axis image. The same example
        // gives 2 · 0.0025 / 0.04 = 0.125.
        return along * orthographicStep / (length * length);
    }

    Vec3 GizmoHandles::dragged (const Camera& camera, int dx, int dy, Vec3 start) const
    {
        const Vec2 startOnScreen = onScreen (camera, start);
        Vec3 moved = start;
        if (hookedX)
            moved.x = start.x - dragDelta (camera, dx, dy, start, startOnScreen, { -1.0f, 0.0f, 0.0f });
        if (hookedY)
            moved.y = start.y + dragDelta (camera, dx, dy, start, startOnScreen, { 0.0f, 1.0f, 0.0f });
        if (hookedZ)
            moved.z = start.z + dragDelta (camera, dx, dy, start, startOnScreen, { 0.0f, 0.0f, 1.0f });
        return moved;
    }

    bool sourceDragValues (Vec3 p, float distanceScale, Vec3& values)
    {
        const float length = p.length();
        // Written as negated comparisons so that NaN fails each test.
        if (! p.isFinite() || ! std::isfinite (length) || ! (length >= 1.0e-6f) || ! (distanceScale > 0.0f)
            || ! std::isfinite (distanceScale))
            return false;

        // Negating x undoes the scene's mirroring, and dividing by the scale turns scene metres
        // into parameter metres.
        Vec3 v { -p.x / distanceScale, p.y / distanceScale, p.z / distanceScale };
        if (p.dot (p) < 1.0f)
            v = v / length;
        if (! v.isFinite())
            return false;
        values = v;
        return true;
    }

} // namespace sonarith::scene
