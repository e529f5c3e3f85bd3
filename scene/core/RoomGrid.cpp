/*
 * Builds the room grid's twelve line sets from one table of surfaces and turns them, frame by
 * frame, into positioned lines. The sets hold functions that read the GridFrame only when
 * forEachLine calls them. gridLineEveryXMeters supplies the emphasis step n, and forEachLineOffset
 * supplies the whole-metre offsets each set's lines take along stepAxis from the surface point.
 */
#include "RoomGrid.h"

#include <algorithm>
#include <cmath>

namespace sonarith::scene
{

    namespace
    {
        using Frame = GridFrame;
        using Measure = std::function<float (const Frame&)>;

        float halfWidth (const Frame& f) { return f.width * 0.5f; }
        float halfHeight (const Frame& f) { return f.height * 0.5f; }
        float halfLength (const Frame& f) { return f.length * 0.5f; }

        // Negates a half size so the surface lies on the negative side of its normal: negated
        // (halfHeight) puts the floor at y = -H/2, while the ceiling uses halfHeight itself for y
        // = H/2.
        Measure negated (float (*measure) (const Frame&))
        {
            return [measure] (const Frame& f) { return -measure (f); };
        }

        // Drawn in the perspective view and, if given, one orthographic view,
        // while the camera lies strictly on the room's side of the surface.
        std::function<bool (const Frame&)> visibleFrom (Frame::View orthographicView, bool (*onRoomSide) (const Frame&))
        {
            return [orthographicView, onRoomSide] (const Frame& f)
            {
                const bool viewDrawsIt = f.view == Frame::Perspective
                        || (orthographicView != Frame::Other && f.view == orthographicView);
                return viewDrawsIt && onRoomSide (f);
            };
        }

        // One row of makeLineSets' table, copied into a GridLineSet; its function pointers become
        // the set's std::function members.
        struct SetRow
        {
            Vec3 normal, primary, secondary;
            float (*halfExtent) (const Frame&);
            Measure planeOffset;
            float (*halfLength) (const Frame&);
            Frame::View orthographicView;
            bool (*onRoomSide) (const Frame&);
        };

        // Strict comparisons: a camera exactly on a surface hides that surface.
        bool aboveFloor (const Frame& f) { return f.cameraPosition.y > -halfHeight (f); }
        bool belowCeiling (const Frame& f) { return f.cameraPosition.y < halfHeight (f); }
        bool behindFrontWall (const Frame& f) { return f.cameraPosition.z < halfLength (f); }
        bool beforeBackWall (const Frame& f) { return f.cameraPosition.z > -halfLength (f); }
        bool rightOfLeftWall (const Frame& f) { return f.cameraPosition.x > -halfWidth (f); }
        bool leftOfRightWall (const Frame& f) { return f.cameraPosition.x < halfWidth (f); }

        // Hamilton product in (x, y, z, w) order: the vector part is a.w b + b.w a + a × b and the
        // scalar part is a.w b.w - a · b.
        Quat hamiltonProduct (Quat a, Quat b)
        {
            return { a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                     a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z) };
        }

        // Lines beyond this half extent would take the frame forever; no room is
        // that large.
        constexpr float largestHalfExtent = 1000.0f;
    } // namespace

    Quat RoomGrid::lineOrientation (Vec3 normal, Vec3 primary, bool quarterTurn)
    {
        const Vec3 z { 0.0f, 0.0f, 1.0f };
        const Vec3 axis = z.cross (primary);
        // Shortest arc: axis z × primary and scalar 1 + z · primary, then normalised. For primary
        // = y this gives (-1, 0, 0, 1) / √2, a -90° turn about x that takes z onto y.
        Quat q0 { axis.x, axis.y, axis.z, 1.0f + z.dot (primary) };
        const float length = std::sqrt (q0.x * q0.x + q0.y * q0.y + q0.z * q0.z + q0.w * q0.w);
        q0 = { q0.x / length, q0.y / length, q0.z / length, q0.w / length };
        if (! quarterTurn)
            return q0;

        // Since cos 45° = sin 45°, (n sin 45°, cos 45°) is a quarter turn about the unit normal.
        constexpr float halfRoot2 = 0.70710677f;
        const Vec3 n = normal / normal.length() * halfRoot2;
        return hamiltonProduct (q0, { n.x, n.y, n.z, halfRoot2 });
    }

    GridLineSets RoomGrid::makeLineSets()
    {
        // Example, rows 0 and 1 (the floor at y = -H/2): row 0 draws lines along z of half length
        // L/2, stepped along x over ±W/2. Row 1 steps along z over ±L/2, with half length W/2.
        const Vec3 x { 1.0f, 0.0f, 0.0f }, y { 0.0f, 1.0f, 0.0f }, z { 0.0f, 0.0f, 1.0f };

        // Two rows per surface: the even set steps along secondary, the odd
        // set along primary.
        const SetRow rows[12] = {
            { y, z, x, halfWidth, negated (halfHeight), halfLength, Frame::Top, aboveFloor },
            { y, z, x, halfLength, negated (halfHeight), halfWidth, Frame::Top, aboveFloor },
            { y, z, x, halfWidth, halfHeight, halfLength, Frame::Other, belowCeiling },
            { y, z, x, halfLength, halfHeight, halfWidth, Frame::Other, belowCeiling },
            { -z, y, x, halfWidth, negated (halfLength), halfHeight, Frame::Other, behindFrontWall },
            { -z, y, x, halfHeight, negated (halfLength), halfWidth, Frame::Other, behindFrontWall },
            { -z, y, x, halfWidth, halfLength, halfHeight, Frame::Front, beforeBackWall },
            { -z, y, x, halfHeight, halfLength, halfWidth, Frame::Front, beforeBackWall },
            { -x, y, z, halfLength, halfWidth, halfHeight, Frame::Side, rightOfLeftWall },
            { -x, y, z, halfHeight, halfWidth, halfLength, Frame::Side, rightOfLeftWall },
            { -x, y, z, halfLength, negated (halfWidth), halfHeight, Frame::Other, leftOfRightWall },
            { -x, y, z, halfHeight, negated (halfWidth), halfLength, Frame::Other, leftOfRightWall },
        };

        GridLineSets sets;
        for (size_t k = 0; k < sets.size(); ++k)
        {
            const SetRow& row = rows[k];
            GridLineSet& set = sets[k];
            set.normal = row.normal;
            set.primaryDirection = row.primary;
            set.secondaryDirection = row.secondary;
            set.halfExtent = row.halfExtent;
            set.planeOffset = row.planeOffset;
            set.halfLength = row.halfLength;
            set.quarterTurn = (k % 2) == 1;
            set.stepAxis = set.quarterTurn ? row.primary : row.secondary;
            set.isVisible = visibleFrom (row.orthographicView, row.onRoomSide);
            set.orientation = lineOrientation (row.normal, row.primary, set.quarterTurn);
        }
        return sets;
    }

    int RoomGrid::gridLineEveryXMeters (const GridFrame& frame, const std::array<float, 4>& thresholds)
    {
        int n = 5;
        if (frame.view == Frame::Perspective)
        {
            // Example: a 10 × 3 × 8 m room gives 21 / 3 / 5 = 1.4, so n = 1; a 30 × 10 × 20 m room
            // gives 4.
            const float mean = (frame.width + frame.height + frame.length) / 3.0f / 5.0f;
            // Clamped before the truncation, so that any size (also one that is
            // not a number) gives a step of 1 to 5.
            n = (int) std::clamp (std::isnan (mean) ? 1.0f : mean, 1.0f, 5.0f);
        }
        else if (frame.view != Frame::Other)
        {
            const Vec3 p = frame.cameraPosition;
            const float e = frame.view == Frame::Side ? p.x : frame.view == Frame::Front ? p.z : p.y;
            // Example: Front with camera z = 5 passes 3.25 but not 6.0, so n = 3.
            n = e >= thresholds[0] ? 5 : e >= thresholds[1] ? 4 : e >= thresholds[2] ? 3 : e >= thresholds[3] ? 2 : 1;
        }

        // Example: height 5, length 8, n = 3: 5 < 6 lowers n to 2, where 5 and 8 both reach 4.
        if (frame.view == Frame::Side)
            while (n > 1 && (frame.height < 2.0f * (float) n || frame.length < 2.0f * (float) n))
                --n;
        return n;
    }

    void RoomGrid::forEachLineOffset (float halfExtent, const std::function<void (int)>& visit)
    {
        // The negated form also rejects NaN, which fails every comparison.
        if (! (halfExtent > 0.0f && halfExtent <= largestHalfExtent))
            return;
        // The 0.01 keeps the lines strictly inside when h is whole. h = 2 starts at (int) -1.99 =
        // -1 and gives -1, 0, 1, while h = 2.5 starts at -2 and gives -2 to 2.
        for (int i = (int) (0.01f - halfExtent); (float) i < halfExtent; ++i)
            visit (i);
    }

    void RoomGrid::forEachLine (const GridLineSets& sets, const GridFrame& frame, int n,
                                const std::function<void (const GridLine&)>& visit)
    {
        // Keeps the modulo below off zero. Negative offsets test evenly, since in C++ -4 % 2 is 0
        // and -3 % 2 is -1.
        const int step = std::max (1, n);
        for (const GridLineSet& set : sets)
        {
            if (! set.isFilled() || ! set.isVisible (frame))
                continue;

            const Vec3 surface = set.normal * set.planeOffset (frame);
            const Vec3 scale = set.lineScale (frame);
            forEachLineOffset (
                    set.halfExtent (frame),
                    [&] (int i) {
                        visit ({ surface + set.stepAxis * (float) i, set.orientation, scale, i % step == 0 });
                    });
        }
    }

} // namespace sonarith::scene
