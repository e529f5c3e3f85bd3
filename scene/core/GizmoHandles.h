// The drag handle's six handles without OpenGL: three arrows along the
// scene's axes (the x arrow points to scene -x, where a source at parameter
// +x stands) and three square plane handles between them. Here they are
// placed for the camera, tested against picking rays, marked hovered and
// hooked, and moved by the pointer's travel; the GL handle draws them where
// this places them.
//
// Every arrow is the arrow mesh along its own +z, every plane handle the
// 2 x 2 square of the quad mesh in its own plane z = 0, each turned by its
// Euler angles (ShapeTransform: R = Ry · Rx · Rz). Picking uses this class's
// own placements, never the meshes a frame is drawing with.
#pragma once

#include "Camera.h"

#include <array>

namespace sonarith::scene
{

    class GizmoHandles
    {
    public:
        enum Handle
        {
            xArrow = 0,
            yArrow,
            zArrow,
            xzPlane,
            xyPlane,
            yzPlane
        };
        static constexpr int handleCount = 6;

        struct Record
        {
            Vec3 position;
            Vec3 rotation; // Euler angles, radians
            Vec3 scale { 1.0f, 1.0f, 1.0f };
            bool hit = false;     // the last ray test chose this handle
            bool hovered = false; // drawn in its hovered colour
            bool hooked = false;  // drawn in its hooked colour (wins over hovered)
        };

        GizmoHandles();

        std::array<Record, handleCount> records;
        bool hovered = false;                                   // a handle is hovered
        bool hooked = false;                                    // a drag holds the handle
        bool hookedX = false, hookedY = false, hookedZ = false; // the axes the drag moves along

        // The handle's size for a camera: a third of the distance from a
        // perspective camera to p, or |back · position| / 1.5 for an
        // orthographic one (a fixed size on screen whatever the zoom).
        static float sizeFactor (const Camera& camera, Vec3 p);

        // Places the arrows at p with scale f, and the plane squares (side 0.2 f)
        // beside them, their inner corners 0.01 f from p along both of their axes.
        void place (Vec3 p, float f);

        Matrix4 modelMatrix (Handle handle) const;

        // The ray against the handles as last placed. Plane handles first (the
        // nearest hit wins); only when no plane is hit, the arrows as capsules
        // (the nearest wins). On a hit the winner alone is marked hit and
        // hitPoint is its entry point; a miss changes nothing.
        bool intersects (Vec3 origin, Vec3 direction, Vec3& hitPoint);

        // The handle marked by the last hit, in the order xz, xy, yz plane, x,
        // z, y arrow; -1 when none is.
        int firstHit() const;

        // Marks handle (a Handle, or -1 for none) alone as the last hit, as a
        // ray test that chose it would: for hovering or hooking a handle that
        // a ray test on a copy of these handles found.
        void markHit (int handle);

        // Hover marks the handle of the last hit; unhover clears every hover
        // and hit mark.
        void hover();
        void unhover();

        // Takes hold of the handle of the last hit: an arrow holds its axis, a
        // plane its two axes and marks both their arrows hooked too. unHook lets
        // go (hover marks stay).
        void hook();
        void unHook();

        // The scene distance that a pointer travel of (dx, dy) screen pixels
        // (y downwards) gives along axis for a handle that was at start, whose
        // screen image (normalised device coordinates) is startOnScreen: the
        // travel's share along the axis' screen image S, times 0.0115 / |S| for
        // a perspective camera or 0.0025 / |S|² for an orthographic one. An
        // axis that points at the viewer gives 0.
        static float dragDelta (const Camera& camera, int dx, int dy, Vec3 start, Vec2 startOnScreen, Vec3 axis);

        // Where the drag puts the handle: start moved along each held axis.
        Vec3 dragged (const Camera& camera, int dx, int dy, Vec3 start) const;

        // The point in normalised device coordinates that p projects to.
        static Vec2 onScreen (const Camera& camera, Vec3 p);
    };

    // What a drag of the handle to scene point p writes to the source's x, y and
    // z sliders (parameter metres): the scene's mirrored x undone and the
    // distance scale divided out; a point inside the unit sphere round the
    // listener is put on that sphere. False (nothing to write) when p is at the
    // listener (|p| < 1e-6: no direction), the scale is not positive, or
    // anything is not finite.
    bool sourceDragValues (Vec3 p, float distanceScale, Vec3& values);

} // namespace sonarith::scene
