#include "processor/AudioMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DistanceLaws, DirectFallsAsOneOverDistanceAndRoomAsItsEighthRoot)
{
    // The laws take d = sqrt(|p|^2 + 1): a source at the head's centre has
    // d = 1 and keeps the master gain on both paths.
    struct Case
    {
        float x, y, z, master;
        double distance;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f, 1.0 },
        { 1.0f, 0.0f, 0.0f, 1.0f, std::sqrt (2.0) }, // on the 1 m sphere
        { 0.0f, 0.0f, 2.0f, 1.0f, std::sqrt (5.0) }, // the default source
        { 3.0f, 4.0f, 0.0f, 1.0f, std::sqrt (26.0) },
        { 0.0f, -3.0f, 8.0f, 0.5f, std::sqrt (74.0) },
        { -14.0f, 14.0f, 14.0f, 2.0f, std::sqrt (589.0) }, // the far corner of the largest room
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        const float d = qev::audio::lawDistance (c.x, c.y, c.z);
        EXPECT_NEAR (d, c.distance, 1e-6 * c.distance);
        EXPECT_NEAR (qev::audio::directPathLaw (c.master, d), c.master / c.distance, 1e-6 * c.master);
        EXPECT_NEAR (qev::audio::roomPathLaw (c.master, d), c.master * std::pow (c.distance, -0.125), 1e-6 * c.master);
    }
}
