#pragma once

// What the rules' tests share: a fresh plug-in's values as a model, the
// parameters' indices, and a quantiser that holds values on a 0.01 grid.

#include "processor/ParameterIDs.h"
#include "processor/rules/ParameterRules.h"

#include <cmath>

namespace rules_test
{
    using qev::rules::Input;
    using qev::rules::Model;

    inline int at (const char* id) { return qev::ids::indexOf (id); }

    /** A fresh instance's values (the parameter layout's defaults), written
        out by hand: the factory room 12 x 18 x 8, the source 2 m ahead. */
    inline Model freshModel()
    {
        Model m {};
        auto set = [&m] (const char* id, float v) { m[(std::size_t) at (id)] = v; };
        set ("distScaler", 1.0f);
        set ("z", 2.0f);
        set ("distance", 2.0f);
        set ("width", 12.0f);
        set ("length", 18.0f);
        set ("height", 8.0f);
        set ("left", 0.75f);
        set ("right", 0.75f);
        set ("front", 0.7f);
        set ("back", 0.7f);
        set ("ceiling", 0.5f);
        set ("floor", 0.4f);
        set ("cutOff_freq", 20000.0f);
        set ("motionScaler", 50.0f);
        set ("motionSpeed", 3.0f);
        set ("roomPreset", 1.0f);
        set ("motionPreset", 1.0f);
        set ("standardQuality", 1.0f);
        set ("sizeButton", 1.0f);
        set ("cartesian", 1.0f);
        set ("threeD", 1.0f);
        set ("HiResSize", 1.0f);
        set ("motionFree", 1.0f);
        set ("motionBeatSpeed", 1.0f);
        return m;
    }

    inline float value (const Model& m, const char* id) { return m[(std::size_t) at (id)]; }

    /** Holds every value on a grid of 0.01, as a parameter with that step
        would. */
    inline float snapToHundredths (const void*, int, float plain) noexcept
    {
        return (float) (std::round ((double) plain * 100.0) / 100.0);
    }

    inline bool onHundredthsGrid (float v) { return snapToHundredths (nullptr, 0, v) == v; }

    /** Degrees to radians, for expectations worked with the standard library. */
    inline double radians (double degrees) { return degrees * 3.14159265358979323846 / 180.0; }
    inline double degrees (double radians) { return radians * 180.0 / 3.14159265358979323846; }
}
