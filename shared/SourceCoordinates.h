#pragma once

// The source position's two sets of coordinates and the rules that keep it
// in the room. No JUCE: the window's reactions, the processor's follower for
// a closed window and their tests share it.
//
//   cartesian  "x", "y", "z" in metres, plug-in frame (see RoomFrame.h).
//   spherical  "azimuth" in degrees (0 ahead along +z, +90 towards +x),
//              "elevation" in degrees (+90 straight up), "distance" in metres.
//
// Everything is single precision, as the parameters hold their values.

#include "shared/RoomFrame.h"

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

    inline double clampToHalf (double value, double half) noexcept
    {
        return value < -half ? -half : (value > half ? half : value);
    }

    /** The position kept inside the half extents, axis by axis; a position
        that ends at the listener itself moves 1 m ahead (z = 1, or the front
        wall if that is nearer), since the listener's own place gives no
        direction. */
    inline frame::Triple<double> keptInRoom (const frame::Triple<double>& p, const frame::Triple<double>& half) noexcept
    {
        frame::Triple<double> kept { clampToHalf (p.x, half.x), clampToHalf (p.y, half.y), clampToHalf (p.z, half.z) };
        if (kept.x == 0.0 && kept.y == 0.0 && kept.z == 0.0)
            kept.z = clampToHalf (1.0, half.z);
        return kept;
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

    /** The minimum-distance rule: a position whose scaled distance from the
        listener is below minimumDistance moves outwards along its direction
        to exactly that scaled distance. The listener's own place (no
        direction) stays as it is. */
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
}
