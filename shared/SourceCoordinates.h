#pragma once

// The source position's two sets of coordinates and every rule that places
// it: the push-out to the 1 m sphere and the three ways of keeping it in the
// room. No JUCE: the audio path, the window, the processor's follower for a
// closed window, the scene and their tests share it.
//
//   cartesian  "x", "y", "z" in metres, plug-in frame (see RoomFrame.h).
//   spherical  "azimuth" in degrees (0 ahead along +z, +90 towards +x),
//              "elevation" in degrees (+90 straight up), "distance" in metres.
//
// A position is unscaled as the parameters hold it, or scaled (multiplied
// by the distance scale) as it is heard and drawn. The rules differ in what
// they are given and in how they move a point:
//
//   pushedToMinimumDistance   unscaled in, unscaled out: the window's end of
//                             a gesture; scaled closer than the minimum, the
//                             point moves out along its direction.
//   scaledPushedOut           the same rule on a scaled point at 1 m: the
//                             audio path.
//   clampedIntoRoom           unscaled, axis by axis into the room divided by
//                             the scale, the listener's place moved ahead:
//                             the window and the follower of the spherical set.
//   clampedInsideWalls        scaled, axis by axis to 1 m inside the walls of
//                             a room: the audio path, in the room last built.
//   pulledIntoRoom            scaled, along its direction towards the
//                             listener into a room: the scene's drawing.
//
// cartesianInRoom and sphericalInRoom convert one set into the other under the
// window's rule: the one conversion of the processor and the window alike.
//
// Everything is single precision, as the parameters hold their values, but
// the window's room, which it keeps in double as its dials do.

#include "shared/RoomFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qev::coords
{
    using Point = frame::Triple<float>;

    struct Spherical
    {
        float azimuth = 0.0f, elevation = 0.0f, distance = 0.0f;
    };

    /** The steps of the azimuth and elevation parameters, in degrees. Within
        one step of a pole, or of +-180 behind the head, the azimuth keeps its
        previous value: at a pole it is undefined, and there x and z are too
        small for the parameters to hold it; behind the head it would flip
        sign. */
    inline constexpr float azimuthStepDegrees = 0.01f;
    inline constexpr float elevationStepDegrees = 0.01f;

    /** True when magnitude, held on a grid of step, lies within one step of
        limit: the distance counted in whole steps (rounded) is at most 1. */
    inline bool withinOneStep (float magnitude, float limit, float step) noexcept
    {
        return ((double) limit - (double) magnitude) / (double) step < 1.5;
    }

    /** Closer than this to the listener (scaled, metres) a position has no
        usable direction for the distance bound. */
    inline constexpr float shortestDirectedDistance = 0.01f;

    inline constexpr double degreesPerRadian = 57.29577951308232;
    inline constexpr double radiansPerDegree = 3.141592653589793 / 180.0;

    /** Azimuth, elevation and distance -> x, y, z. */
    inline Point cartesianFromSpherical (const Spherical& s) noexcept
    {
        const auto a = (float) ((double) s.azimuth * radiansPerDegree);
        const auto e = (float) ((double) s.elevation * radiansPerDegree);
        const float t = std::cos (e) * s.distance;
        return { std::sin (a) * t, std::sin (e) * s.distance, std::cos (a) * t };
    }

    /** x, y, z -> azimuth, elevation and distance. previousAzimuth is kept
        within one elevation step of a pole, and behind the head while both it
        and the new azimuth lie within one azimuth step of +-180. */
    inline Spherical sphericalFromCartesian (const Point& p, float previousAzimuth) noexcept
    {
        const auto a = (float) ((double) std::atan2 (p.x, p.z) * degreesPerRadian);
        auto e = (float) ((double) std::atan2 (p.y, std::sqrt (p.x * p.x + p.z * p.z)) * degreesPerRadian);
        e = e < -90.0f ? -90.0f : (e > 90.0f ? 90.0f : e);

        float azimuth = a;
        if (withinOneStep (std::abs (e), 90.0f, elevationStepDegrees))
            azimuth = previousAzimuth;
        else if (withinOneStep (std::abs (a), 180.0f, azimuthStepDegrees)
                 && withinOneStep (std::abs (previousAzimuth), 180.0f, azimuthStepDegrees))
            azimuth = previousAzimuth;

        return { azimuth, e, std::sqrt (p.x * p.x + p.z * p.z + p.y * p.y) };
    }

    /** Half the room along each plug-in axis (x: width, y: height, z: length),
        with the room divided by the distance scale: where the unscaled
        position may go so that the scaled one stays inside. */
    inline frame::Triple<double> halfRoom (double width, double height, double length, float distanceScale) noexcept
    {
        return { width / distanceScale * 0.5, height / distanceScale * 0.5, length / distanceScale * 0.5 };
    }

    /** The distance scale as the rules use it: 1 for a value that is not
        greater than 0. */
    inline float usableScale (float distanceScale) noexcept { return distanceScale > 0.0f ? distanceScale : 1.0f; }

    /** value kept within -half .. half (half not negative); a value that is
        not a number stays as it is. */
    template <typename T>
    T clampToHalf (T value, T half) noexcept
    {
        return value < -half ? -half : (value > half ? half : value);
    }

    /** Each coordinate of p kept within its half extent (see clampToHalf). */
    template <typename T>
    frame::Triple<T> clampedToHalf (const frame::Triple<T>& p, const frame::Triple<T>& half) noexcept
    {
        return { clampToHalf (p.x, half.x), clampToHalf (p.y, half.y), clampToHalf (p.z, half.z) };
    }

    /** The window's constraint, on an unscaled position: kept inside the half
        extents of the room divided by the distance scale (halfRoom), axis by
        axis; a position that ends at the listener itself moves 1 m ahead
        (z = 1, or the front wall if that is nearer), since the listener's own
        place gives no direction. */
    inline frame::Triple<double> clampedIntoRoom (const frame::Triple<double>& p,
                                                  const frame::Triple<double>& half) noexcept
    {
        auto kept = clampedToHalf (p, half);
        if (kept.x == 0.0 && kept.y == 0.0 && kept.z == 0.0)
            kept.z = clampToHalf (1.0, half.z);
        return kept;
    }

    /** The position a spherical set gives, kept in the room of the half
        extents (halfRoom) by the window's rule (clampedIntoRoom): what x, y,
        z take while the spherical set leads, with a window open or not. */
    inline Point cartesianInRoom (const Spherical& s, const frame::Triple<double>& half) noexcept
    {
        const auto p = cartesianFromSpherical (s);
        const auto kept = clampedIntoRoom ({ p.x, p.y, p.z }, half);
        return { (float) kept.x, (float) kept.y, (float) kept.z };
    }

    /** The spherical set an x, y, z position gives, kept in the room of the
        half extents first (as the window keeps x, y, z): what the spherical
        set takes after x, y or z changed, with a window open or not. */
    inline Spherical sphericalInRoom (const Point& p, const frame::Triple<double>& half, float previousAzimuth) noexcept
    {
        const auto kept = clampedIntoRoom ({ p.x, p.y, p.z }, half);
        return sphericalFromCartesian ({ (float) kept.x, (float) kept.y, (float) kept.z }, previousAzimuth);
    }

    /** Distance from the listener to the nearest wall of the half extents
        along the unit direction u; an axis that u does not move along drops
        out. Infinite for a zero direction. */
    inline double distanceToWall (const frame::Triple<double>& u, const frame::Triple<double>& half) noexcept
    {
        auto along = [] (double h, double component)
        { return component == 0.0 ? std::numeric_limits<double>::infinity() : h / std::abs (component); };
        const double dx = along (half.x, u.x), dy = along (half.y, u.y), dz = along (half.z, u.z);
        const double d = dx < dy ? dx : dy;
        return d < dz ? d : dz;
    }

    /** The radius of the sphere around the listener that a scaled source
        stays out of, in metres. */
    inline constexpr float minimumScaledDistance = 1.0f;

    /** The minimum-distance rule: a position whose scaled distance from the
        listener is below minimumDistance moves outwards along its direction
        to exactly that scaled distance. The position given and returned is
        unscaled. The listener's own place (no direction) stays as it is. */
    inline Point pushedToMinimumDistance (const Point& p, float distanceScale, float minimumDistance) noexcept
    {
        const float s = distanceScale;
        const float q = (s * p.y) * (s * p.y) + (s * p.x) * (s * p.x) + (s * p.z) * (s * p.z);
        if (! (minimumDistance * minimumDistance > q))
            return p;

        const float r = std::sqrt (q);
        if (! (r > std::numeric_limits<float>::epsilon()))
            return p;

        return { p.x / r * minimumDistance, p.y / r * minimumDistance, p.z / r * minimumDistance };
    }

    /** The same rule on a position already scaled, at the 1 m sphere: the
        audio path's push-out. */
    inline Point scaledPushedOut (const Point& scaled) noexcept
    {
        return pushedToMinimumDistance (scaled, 1.0f, minimumScaledDistance);
    }

    /** How far inside each wall the audio path keeps a source, in metres. */
    inline constexpr float wallMargin = 1.0f;

    /** The audio path's room clamp, on a scaled position: each coordinate kept
        wallMargin inside the walls of a room of the given full extents
        (plug-in axes, metres), axis by axis. It follows the push-out, so a
        clamped source can lie closer than 1 m. */
    inline Point clampedInsideWalls (const Point& scaled, const frame::Triple<double>& room) noexcept
    {
        return clampedToHalf (scaled,
                              Point { (float) room.x * 0.5f - wallMargin, (float) room.y * 0.5f - wallMargin,
                                      (float) room.z * 0.5f - wallMargin });
    }

    /** The scene's pull, on a scaled position: a point outside the half
        extents moves along its direction towards the listener until it lies
        on the nearest wall it crosses; a point inside stays where it is. */
    inline Point pulledIntoRoom (const Point& p, const Point& half) noexcept
    {
        float f = 1.0f;
        if (p.x < -half.x)
            f = -half.x / p.x;
        else if (p.x > half.x)
            f = half.x / p.x;

        auto limit = [&f] (float v, float h)
        {
            if (v < -h)
                f = std::min (f, -h / v);
            else if (v > h)
                f = std::min (f, h / v);
        };
        limit (p.y, half.y);
        limit (p.z, half.z);
        return { p.x * f, p.y * f, p.z * f };
    }
}
