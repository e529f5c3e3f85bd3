// The metre grid on the six inner surfaces of the room box: twelve line sets
// (two crossing families per surface), which of them the current view draws,
// where their lines lie and which of them are emphasised.
//
// Lines lie at whole metres from the centre of the room (the listener's head
// at the scene origin), strictly inside the surface; every n-th line from the
// centre is emphasised, where n (1 to 5 metres) follows the room size in the
// perspective view and the zoom distance in the orthographic views. The sets
// hold functions of the frame's room and camera rather than numbers, so a new
// room size shows on the next frame without rebuilding anything.
#pragma once

#include "SceneMaths.h"

#include <array>
#include <functional>

namespace sonarith::scene
{

    // What the grid reads of a frame: the room size in metres and the current
    // camera, as one of the scene's four views (or none of them) and its position.
    struct GridFrame
    {
        enum View
        {
            Perspective = 0,
            Side = 1,
            Front = 2,
            Top = 3,
            Other = 4
        };

        float width = 0.0f, height = 0.0f, length = 0.0f;
        View view = Other;
        Vec3 cameraPosition;
    };

    // One family of parallel lines on one surface.
    struct GridLineSet
    {
        Vec3 normal;             // the unit axis along which the surface is offset from the centre
        Vec3 primaryDirection;   // the lines' direction in an even set
        Vec3 secondaryDirection; // the direction along which an even set's lines follow each other
        std::function<float (const GridFrame&)> halfExtent;  // half the room along the stepping direction
        std::function<float (const GridFrame&)> planeOffset; // signed distance of the surface along normal
        std::function<float (const GridFrame&)> halfLength;  // half the length of each line
        Vec3 stepAxis;                                       // secondary (even sets) or primary (odd sets)
        bool quarterTurn = false;                            // odd sets: the even set's lines turned about normal
        Quat orientation;                                    // turns the line shape's local z onto the lines
        std::function<bool (const GridFrame&)> isVisible;    // drawn in this frame

        // (1, 1, halfLength): the scale that stretches the 2-unit line shape
        // across the surface.
        Vec3 lineScale (const GridFrame& frame) const { return { 1.0f, 1.0f, halfLength (frame) }; }

        // True once the functions are installed.
        bool isFilled() const { return halfExtent && planeOffset && halfLength && isVisible; }
    };

    using GridLineSets = std::array<GridLineSet, 12>;

    // One line as the frame draws it: the line shape's transform and its colour.
    struct GridLine
    {
        Vec3 position;
        Quat orientation; // in the shape transform's quaternion form
        Vec3 scale;
        bool emphasised = false;
    };

    namespace RoomGrid
    {
        // The four orthographic zoom distances that separate the emphasis steps:
        // halfway between the zoom levels 11.1, 7.5, 4.5, 2 and 1.
        constexpr std::array<float, 4> orthoGridThresholds { 9.3f, 6.0f, 3.25f, 1.5f };

        // The twelve sets: floor (0, 1), ceiling (2, 3), the wall at z = L/2
        // (4, 5), at z = -L/2 (6, 7), at x = -W/2 (8, 9), at x = W/2 (10, 11).
        // A surface is drawn only while the camera is on the room's side of it
        // (strictly), the perspective view draws all six, Top only the floor,
        // Side only the wall at x = -W/2, Front only the wall at z = -L/2.
        GridLineSets makeLineSets();

        // The shortest turn from +z onto primary, followed (quarterTurn) by a
        // quarter turn about normal, in the shape transform's quaternion form.
        Quat lineOrientation (Vec3 normal, Vec3 primary, bool quarterTurn);

        // The emphasis step n in metres, 1 to 5. Perspective: the truncated mean
        // room size / 5. Orthographic views: from the zoom distance (camera x for
        // Side, z for Front, y for Top) against the thresholds, and in the Side
        // view lowered while the height or length is below 2 n. Any other camera: 5.
        int gridLineEveryXMeters (const GridFrame& frame, const std::array<float, 4>& thresholds = orthoGridThresholds);

        // The whole-metre offsets of a set's lines for a half extent h: from the
        // truncation of 0.01 - h while below h (none when h is not positive;
        // none either when h is not finite or beyond 1000 m, which no room has).
        // Calls visit (offset) for each.
        void forEachLineOffset (float halfExtent, const std::function<void (int)>& visit);

        // Every line of the visible, filled sets in set order, emphasised when
        // its offset is a multiple of n (the centre line always).
        void forEachLine (const GridLineSets& sets, const GridFrame& frame, int n,
                          const std::function<void (const GridLine&)>& visit);
    } // namespace RoomGrid

} // namespace sonarith::scene
