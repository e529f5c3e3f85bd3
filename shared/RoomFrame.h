#pragma once

// The room's three frames of axes and the conversions between them. No JUCE:
// the processor, the scene and their tests share it.
//
//   plug-in  the parameters "x", "y", "z": metres from the centre of the
//            head, which is the centre of the room; x towards the right
//            wall (across the width), y up (along the height), z towards the
//            front wall (along the length).
//   engine   the rendering engine's frame: metres from the centre of the room
//            box; x towards the right wall, y towards the back wall, z
//            towards the floor. A plug-in point (x, y, z) is engine
//            (x, -z, -y); the engine's room size is (width, length, height).
//   scene    the 3-D view: the plug-in frame multiplied by the distance
//            scale s, with x mirrored: scene (-x s, y s, z s); y up, z
//            towards the front.

namespace qev::frame
{
    /** A point or a size along three axes of one frame. */
    template <typename T>
    struct Triple
    {
        T x, y, z;
    };

    template <typename T>
    constexpr bool operator== (const Triple<T>& a, const Triple<T>& b) noexcept
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    /** Plug-in point -> engine point: (x, -z, -y). */
    template <typename T>
    constexpr Triple<T> engineFromPlugin (const Triple<T>& p) noexcept
    {
        return { p.x, -p.z, -p.y };
    }

    /** Engine point -> plug-in point: (x, -z, -y) again, the inverse. */
    template <typename T>
    constexpr Triple<T> pluginFromEngine (const Triple<T>& e) noexcept
    {
        return { e.x, -e.z, -e.y };
    }

    /** The engine's room size (width, length, height) as extents along the
        plug-in axes (x: width, y: height, z: length). Sizes have no sign. */
    template <typename T>
    constexpr Triple<T> pluginExtentsFromEngine (const T (&roomSize)[3]) noexcept
    {
        return { roomSize[0], roomSize[2], roomSize[1] };
    }

    /** Plug-in point at distance scale s -> scene point: (-x s, y s, z s). */
    template <typename T>
    constexpr Triple<T> sceneFromPlugin (const Triple<T>& p, T scale) noexcept
    {
        return { -p.x * scale, p.y * scale, p.z * scale };
    }

    /** Scene point -> plug-in point at distance scale s (s not 0). */
    template <typename T>
    constexpr Triple<T> pluginFromScene (const Triple<T>& s, T scale) noexcept
    {
        return { -s.x / scale, s.y / scale, s.z / scale };
    }
}
