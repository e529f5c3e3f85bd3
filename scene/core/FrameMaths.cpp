/*
 * Computes per-frame placement and appearance values for scene objects. These cover source and
 * loudspeaker positions from plugin parameters, kept inside the room; the smoothed level envelope
 * and speaker fade; camera-dependent size factors; the proximity sphere's colour; the wall markers
 * under a point; and the scale label placements. The functions hold no state: the envelope and
 * fade take the previous frame's value and return the next, so the caller keeps it between frames.
 * Positions go through sceneFromParameters and then constrainToRoom, which passes the room's half
 * sizes as x = width, y = height, z = length.
 */
#include "FrameMaths.h"

#include "shared/RoomFrame.h"
#include "shared/SourceCoordinates.h"

#include <algorithm>
#include <cmath>

namespace sonarith::scene
{

    namespace
    {
        constexpr float pi = 3.14159265f;
        constexpr float halfPi = 1.57079633f;
        constexpr float halfRoot2 = 0.70710677f;
        constexpr float directionTolerance = 1.1920929e-07f;

        Vec3 sceneFromParameters (float x, float y, float z, float distanceScale)
        {
            const auto p = qev::frame::sceneFromPlugin (qev::frame::Triple<float> { x, y, z }, distanceScale);
            return { p.x, p.y, p.z };
        }

        bool isAlmost (Vec3 a, Vec3 b)
        {
            return std::fabs (a.x - b.x) <= directionTolerance && std::fabs (a.y - b.y) <= directionTolerance
                    && std::fabs (a.z - b.z) <= directionTolerance;
        }

        std::uint32_t argb (std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue)
        {
            // Packs one byte per channel with alpha in the top byte; the callers here pass values
            // of at most 255.
            return (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    } // namespace

    void FrameMaths::constrainToRoom (Vec3& p, const RoomBox& room)
    {
        const auto pulled = qev::coords::pulledIntoRoom ({ p.x, p.y, p.z },
                                                         { room.width * 0.5f, room.height * 0.5f, room.length * 0.5f });
        p = { pulled.x, pulled.y, pulled.z };
    }

    Vec3 FrameMaths::sourcePosition (float x, float y, float z, float distanceScale, const RoomBox& room)
    {
        Vec3 p = sceneFromParameters (x, y, z, distanceScale);
        constrainToRoom (p, room);
        return p;
    }

    float FrameMaths::nextLevelEnvelope (float envelope, float levelLeftDb, float levelRightDb, double frameDelta)
    {
        const float loudest = std::max (levelRightDb, levelLeftDb);
        // Maps -20 dB to 0 and 0 dB to 1 linearly, so -10 dB gives 0.5. Minus infinity clamps to
        // 0, and a NaN maximum is taken as 0.
        const float target = std::isnan (loudest) ? 0.0f : std::clamp ((loudest + 20.0f) / 20.0f, 0.0f, 1.0f);
        // Rises by at most 10 a second and falls by at most 2, never passing the target. Example:
        // envelope 0.2, target 1 and frameDelta 0.016 give 0.36.
        if (target > envelope)
            return (float) std::min ((double) target, (double) envelope + 10.0 * frameDelta);
        return (float) std::max ((double) target, (double) envelope - 2.0 * frameDelta);
    }

    float FrameMaths::nextSpeakerFade (float fade, bool dimmed, double frameDelta)
    {
        // Fades in towards 1 at 1 a second and out towards 0.1 at 5 a second, so dimming is five
        // times faster than restoring.
        const float target = dimmed ? 0.1f : 1.0f;
        if (target > fade)
            return (float) std::min ((double) target, (double) fade + frameDelta);
        return (float) std::max ((double) target, (double) fade - 5.0 * frameDelta);
    }

    float FrameMaths::sizeFactor (const Camera& camera, Vec3 objectPosition)
    {
        if (camera.projectionType == Camera::Orthographic)
        {
            // An orthographic projection does not shrink distant objects, so the factor follows
            // the eye's distance from the origin along the view axis: it is 1 up to d = 2 and 10
            // from d = 27.
            const float d = std::fabs (camera.position.dot (camera.getForward()));
            return std::clamp (1.0f + 9.0f * (d - 2.0f) / 25.0f, 1.0f, 10.0f);
        }
        const float d = (camera.position - objectPosition).length();
        // The factor is 1 up to distance 2 and 10 from distance 52. Example: d = 27 gives 1 + 9 ×
        // 25 / 50 = 5.5.
        return std::clamp (1.0f + 9.0f * (d - 2.0f) / 50.0f, 1.0f, 10.0f);
    }

    bool FrameMaths::placeLoudspeaker (float x, float y, float z, float distanceScale, const RoomBox& room, float k,
                                       float lowFrequencySample, Loudspeaker& result)
    {
        Vec3 p = sceneFromParameters (x, y, z, distanceScale);
        // Never inside the 1 m sphere around the head.
        if (p.dot (p) < 1.0f)
        {
            Vec3 unit;
            // Only a point at the origin fails here, and that loudspeaker is then not placed.
            if (! normalise (p, unit))
                return false;
            p = unit;
        }
        constrainToRoom (p, room);

        Vec3 towardsListener;
        // With the listener at the origin, -p points from the speaker to the listener.
        if (! normalise (-p, towardsListener))
            return false;

        // Along the vertical, the +y hint would be parallel to towardsListener and its cross
        // product would vanish, so +z is used.
        const Vec3 up
                = isAlmost (towardsListener, { 0.0f, 1.0f, 0.0f }) || isAlmost (towardsListener, { 0.0f, -1.0f, 0.0f })
                ? Vec3 { 0.0f, 0.0f, 1.0f }
                : Vec3 { 0.0f, 1.0f, 0.0f };
        Vec3 localX;
        if (! normalise (up.cross (towardsListener), localX))
            return false;
        // localX and towardsListener are orthogonal unit vectors, so localY is already unit length
        // and the three form an orthonormal basis.
        const Vec3 localY = towardsListener.cross (localX);

        const float v = lowFrequencySample;
        // The first two offsets are fixed; the last three each move 0.06 further towards the
        // listener per unit of the sample. Example: v = 0.5 gives 0, 0.02, 0.08, 0.13 and 0.18,
        // each times k.
        const float offsets[5] = { 0.0f, 0.02f, 0.05f + 0.06f * v, 0.10f + 0.06f * v, 0.15f + 0.06f * v };

        result.basePosition = p;
        result.towardsListener = towardsListener;
        result.scale = k;
        const Vec3 columns[3] = { localX, localY, towardsListener };
        // The basis vectors go in as columns, so rotation maps the model's x, y and z axes onto
        // localX, localY and towardsListener.
        for (int c = 0; c < 3; ++c)
        {
            result.rotation.rows[0][c] = columns[c].x;
            result.rotation.rows[1][c] = columns[c].y;
            result.rotation.rows[2][c] = columns[c].z;
        }
        for (size_t i = 0; i < result.ringPositions.size(); ++i)
            result.ringPositions[i] = p + towardsListener * (offsets[i] * k);
        return true;
    }

    bool FrameMaths::isInsideProximitySphere (float squaredDistance)
    {
        // The comparison is a strict less-than in double, so an equal value counts as outside.
        return (double) squaredDistance < 0.8999999985098839;
    }

    std::uint32_t FrameMaths::proximitySphereColour (float squaredDistance)
    {
        const bool inside = isInsideProximitySphere (squaredDistance);
        // t falls linearly from a at squaredDistance 1 to 0 at 2.25. Below 1, t exceeds a and min
        // caps it, so alpha inside the sphere is always 128. Example outside at 1.5: a = 0.8, t =
        // 0.8 - 0.5 × 0.8 / 1.25 = 0.48, alpha byte 122.
        const float a = (inside ? 128.0f : 204.0f) / 255.0f;
        const float t = a + (squaredDistance - 1.0f) * (-a) / 1.25f;
        const float alpha = t < 0.0f ? 0.0f : std::min (a, t);
        // As a colour byte: 0 and 255 at the ends, rounded between.
        const std::uint32_t alphaByte = alpha <= 0.0f ? 0u
                : alpha >= 1.0f                       ? 255u
                                                      : (std::uint32_t) std::lround (alpha * 255.0f);
        return inside ? argb (alphaByte, 191, 0, 0) : argb (alphaByte, 28, 79, 191);
    }

    float FrameMaths::wallMarkerScale (const RoomBox& room)
    {
        // The mean room side is counted in units of 5 and clamped to 1..5: a mean of 5 or less
        // gives 0.0225, and a mean of 10 gives 0.045.
        return 0.0225f * std::clamp ((room.width + room.height + room.length) / 3.0f / 5.0f, 1.0f, 5.0f);
    }

    std::array<FrameMaths::WallMarker, 6> FrameMaths::wallMarkers (Vec3 p, const RoomBox& room)
    {
        // Each marker projects p onto one wall by replacing one coordinate with that wall's half
        // size. The rotations are ±90° about y for the x walls, ±90° about x for the y walls and
        // 180° about y for the +z wall.
        const float hw = room.width / 2.0f, hh = room.height / 2.0f, hl = room.length / 2.0f;
        return { {
                { { hw, p.y, p.z }, { 0.0f, halfRoot2, 0.0f, halfRoot2 }, Axis::x },
                { { -hw, p.y, p.z }, { 0.0f, -halfRoot2, 0.0f, halfRoot2 }, Axis::x },
                { { p.x, -hh, p.z }, { halfRoot2, 0.0f, 0.0f, halfRoot2 }, Axis::y },
                { { p.x, hh, p.z }, { -halfRoot2, 0.0f, 0.0f, halfRoot2 }, Axis::y },
                // The zero quaternion gives no rotation: the square's own plane.
                { { p.x, p.y, -hl }, { 0.0f, 0.0f, 0.0f, 0.0f }, Axis::z },
                { { p.x, p.y, hl }, { 0.0f, 1.0f, 0.0f, -4.37113883e-08f }, Axis::z },
        } };
    }

    // Any n outside 1 to 5 falls back to the last index.
    int FrameMaths::scaleLabelIndex (int n) { return n >= 1 && n <= 5 ? n - 1 : 4; }

    std::vector<FrameMaths::LabelPlacement> FrameMaths::scaleLabelPlacements (const RoomBox& room, int n)
    {
        const float d = (float) (2 * n);
        const float w = room.width, h = room.height, l = room.length;
        std::vector<LabelPlacement> placements;
        // Labels go on a pair of opposite walls only when both sides of those walls are at least
        // 2n. Example: width 8, height 3, length 10 and n = 2 give d = 4, so only the floor and
        // ceiling labels appear.
        if (w >= d && l >= d)
        {
            placements.push_back ({ { 0.0f, -h / 2.0f, 0.0f }, { 0.0f, pi, 0.0f } });
            placements.push_back ({ { 0.0f, h / 2.0f, 0.0f }, { pi, 0.0f, 0.0f } });
        }
        if (w >= d && h >= d)
        {
            placements.push_back ({ { 0.0f, 0.0f, l / 2.0f }, { halfPi, pi, 0.0f } });
            placements.push_back ({ { 0.0f, 0.0f, -l / 2.0f }, { halfPi, 0.0f, 0.0f } });
        }
        if (l >= d && h >= d)
        {
            placements.push_back ({ { w / 2.0f, 0.0f, 0.0f }, { halfPi, -halfPi, 0.0f } });
            placements.push_back ({ { -w / 2.0f, 0.0f, 0.0f }, { halfPi, halfPi, 0.0f } });
        }
        return placements;
    }

} // namespace sonarith::scene
