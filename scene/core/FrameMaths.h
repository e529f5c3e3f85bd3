// The arithmetic of one frame of the scene view, without OpenGL: where the
// source, the loudspeaker, the distance labels and the wall markers go, how
// large the head and the loudspeaker are drawn, and how the level envelope,
// the loudspeaker's fade and the proximity sphere's colour move.
//
// Scene coordinates: metres, the listener's head at the origin, x across the
// room (mirrored against the parameter "x"), y up, z towards the front; the
// room is a box of width W, height H and length L centred on the head.
#pragma once

#include "Camera.h"
#include "SceneMaths.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sonarith::scene
{

    struct RoomBox
    {
        float width = 0.0f, height = 0.0f, length = 0.0f;
    };

    namespace FrameMaths
    {
        // Scales p towards the origin until it lies inside the box of half
        // extents (W/2, H/2, L/2); p keeps its direction, and a point inside
        // stays where it is (qev::coords::pulledIntoRoom).
        void constrainToRoom (Vec3& p, const RoomBox& room);

        // The source in scene coordinates for the parameter position (x, y, z)
        // at distance scale s, pulled into the room.
        Vec3 sourcePosition (float x, float y, float z, float distanceScale, const RoomBox& room);

        // The smoothed output level 0..1 behind the head's light: the target is
        // the louder channel mapped from -20..0 dB to 0..1; the envelope rises
        // by 10 and falls by 2 per second of frame time towards it.
        float nextLevelEnvelope (float envelope, float levelLeftDb, float levelRightDb, double frameDelta);

        // The loudspeaker's fade: towards 0.1 while dimmed (the handle hovered
        // while the source is placed by hand), else towards 1; it rises by 1 and
        // falls by 5 per second of frame time.
        float nextSpeakerFade (float fade, bool dimmed, double frameDelta);

        // The uniform scale that keeps the head and the loudspeaker visible from
        // afar, 1 to 10: from the distance between the camera and the object
        // for a perspective camera, from the camera's distance along its viewing
        // direction for an orthographic one.
        float sizeFactor (const Camera& camera, Vec3 objectPosition);

        // The loudspeaker's five rings, facing the listener.
        struct Loudspeaker
        {
            Vec3 basePosition;    // on or outside the 1 m sphere, inside the room
            Vec3 towardsListener; // unit; the rings' local z
            Mat3 rotation;        // columns: local x, local y, local z
            std::array<Vec3, 5> ringPositions;
            float scale = 1.0f; // the size factor k
        };

        // The loudspeaker for the parameter position at distance scale s: the
        // scene point pulled out to the 1 m sphere and into the room, turned to
        // face the listener (the up hint +y, or +z when it faces straight up or
        // down), its rings pushed towards the listener by (0, 0.02, 0.05 + 0.06 v,
        // 0.10 + 0.06 v, 0.15 + 0.06 v) times k, with v the low-frequency sample.
        // False (and nothing written) when the point has no direction: the source
        // at the listener, or a distance scale of 0.
        bool placeLoudspeaker (float x, float y, float z, float distanceScale, const RoomBox& room, float k,
                               float lowFrequencySample, Loudspeaker& result);

        // The proximity sphere's colour as ARGB: red (191, 0, 0) with peak alpha
        // 128 while the source is inside (|p|² below 0.9), else blue (28, 79, 191)
        // with peak alpha 204; the alpha holds up to |p|² = 1 and falls linearly
        // to 0 at 2.25.
        std::uint32_t proximitySphereColour (float squaredDistance);
        bool isInsideProximitySphere (float squaredDistance);

        // Half the side of the wall markers: 0.0225 times the mean room size / 5,
        // limited to 1..5.
        float wallMarkerScale (const RoomBox& room);

        // The six faces of the room, in the order the frame draws their markers:
        // the walls at +x and -x, the floor, the ceiling, the back and the front wall.
        enum class Axis
        {
            x,
            y,
            z
        };

        struct WallMarker
        {
            Vec3 position;
            Quat rotation; // in the shape transform's quaternion form
            Axis axis;     // the handle colour it takes
        };

        // Where the source p projects onto the six faces, each marker facing
        // into the room.
        std::array<WallMarker, 6> wallMarkers (Vec3 p, const RoomBox& room);

        // The distance label for an emphasis step of n metres: the model index
        // 0..4 for 1 m to 5 m, and the 5 m label for any other n.
        int scaleLabelIndex (int n);

        struct LabelPlacement
        {
            Vec3 position;
            Vec3 eulerAngles;
        };

        // The label at the centre of each face whose two spans are both at
        // least 2 n, facing into the room, in the order floor, ceiling, front
        // wall, back wall, the walls at +x and -x.
        std::vector<LabelPlacement> scaleLabelPlacements (const RoomBox& room, int n);
    } // namespace FrameMaths

} // namespace sonarith::scene
