// Comparisons of the scene core's vectors and matrices in tests.
#pragma once

#include "scene/core/SceneMaths.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sonarith::scene
{
    // Declared in sonarith::scene so that argument-dependent lookup finds it when gtest or the
    // near helpers print a Vec3.
    inline std::ostream& operator<< (std::ostream& out, Vec3 v)
    {
        return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    }
} // namespace sonarith::scene

namespace scene_test
{
    using sonarith::scene::Matrix4;
    using sonarith::scene::Vec3;

    // Passes when each component is within the tolerance, inclusive. A NaN component fails because
    // its comparison is false.
    inline testing::AssertionResult near (Vec3 actual, Vec3 expected, float tolerance = 1.0e-5f)
    {
        if (std::fabs (actual.x - expected.x) <= tolerance && std::fabs (actual.y - expected.y) <= tolerance
            && std::fabs (actual.z - expected.z) <= tolerance)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
    }

    // The condition is negated as ! (... <= tolerance) so that a NaN element fails. The first
    // differing element is reported by its flat index, 0 to 15.
    inline testing::AssertionResult near (const Matrix4& actual, const Matrix4& expected, float tolerance)
    {
        for (size_t i = 0; i < 16; ++i)
            if (! (std::fabs (actual[i] - expected[i]) <= tolerance))
                return testing::AssertionFailure()
                        << "element " << i << " is " << actual[i] << ", expected " << expected[i];
        return testing::AssertionSuccess();
    }
} // namespace scene_test
