// The two setTransform conventions of the shapes.
#include "scene/core/Camera.h"
#include "scene/core/ShapeTransform.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

namespace
{

    using sonarith::scene::Matrix4;
    using sonarith::scene::Quat;
    using sonarith::scene::ShapeTransform;
    using sonarith::scene::Vec3;
    using scene_test::near;

    constexpr float halfPi = 1.5707964f;
    constexpr float pi = 3.14159265f;

    TEST (ShapeTransform, StartsAsIdentityWithZeroScale)
    {
        const ShapeTransform transform;
        EXPECT_EQ (transform.getModelMatrix(), sonarith::scene::identityMatrix());
        EXPECT_TRUE (near (transform.scale, {}, 0.0f));
        EXPECT_TRUE (near (transform.position, {}, 0.0f));
    }

    struct EulerCase
    {
        const char* name;
        Vec3 angles;
        Vec3 x, y, z; // where the unit axes go
    };

    TEST (ShapeTransform, EulerAnglesTurnZThenXThenY)
    {
        const EulerCase cases[] = {
            { "none", {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
            { "y quarter", { 0, halfPi, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { 1, 0, 0 } },
            // The drag handle's arrows: +z to scene -x and to +y.
            { "x arrow", { 0, -halfPi, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { -1, 0, 0 } },
            { "y arrow", { -halfPi, 0, 0 }, { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } },
            { "z quarter", { 0, 0, halfPi }, { 0, 1, 0 }, { -1, 0, 0 }, { 0, 0, 1 } },
            // z first, then x: z's quarter takes x to y, x's quarter takes y to z.
            { "z then x", { halfPi, 0, halfPi }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 } },
            // The floor label: x to -x, z to -z.
            { "floor label", { 0, pi, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } },
            // The wall at +x: label x to +z, label y to -x, label z to -y.
            { "wall at +x label", { halfPi, -halfPi, 0 }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 } },
        };
        for (const EulerCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            ShapeTransform transform;
            transform.setTransform (Vec3 {}, c.angles, Vec3 { 1, 1, 1 });
            const Matrix4 m = transform.getModelMatrix();
            EXPECT_TRUE (near (sonarith::scene::transformDirection (m, { 1, 0, 0 }), c.x, 1.0e-6f));
            EXPECT_TRUE (near (sonarith::scene::transformDirection (m, { 0, 1, 0 }), c.y, 1.0e-6f));
            EXPECT_TRUE (near (sonarith::scene::transformDirection (m, { 0, 0, 1 }), c.z, 1.0e-6f));
        }
    }

    TEST (ShapeTransform, ScalesThenTurnsThenMoves)
    {
        ShapeTransform transform;
        transform.setTransform ({ 1, 2, 3 }, Vec3 { 0, halfPi, 0 }, { 2, 3, 4 });
        EXPECT_TRUE (near (transform.position, { 1, 2, 3 }, 0.0f));
        EXPECT_TRUE (near (transform.scale, { 2, 3, 4 }, 0.0f));
        const Matrix4 m = transform.getModelMatrix();
        // (1, 1, 1) scaled to (2, 3, 4), turned to (4, 3, -2), moved to (5, 5, 1).
        EXPECT_TRUE (near (sonarith::scene::transformPoint (m, { 1, 1, 1 }), { 5, 5, 1 }, 1.0e-5f));
        EXPECT_FLOAT_EQ (m[3], 0.0f);
        EXPECT_FLOAT_EQ (m[7], 0.0f);
        EXPECT_FLOAT_EQ (m[11], 0.0f);
        EXPECT_FLOAT_EQ (m[15], 1.0f);
        EXPECT_FLOAT_EQ (m[12], 1.0f);
        EXPECT_FLOAT_EQ (m[13], 2.0f);
        EXPECT_FLOAT_EQ (m[14], 3.0f);
    }

    TEST (ShapeTransform, QuaternionFormIsTheTransposeOfTheCameraConvention)
    {
        // A quarter turn about +y: the camera's convention turns +x to -z, the
        // shapes' form turns the other way.
        const float s = std::sqrt (0.5f);
        const Quat quarterAboutY { 0, s, 0, s };
        EXPECT_TRUE (near (sonarith::scene::rotationOfQuaternion (quarterAboutY).row (2), { -1, 0, 0 }, 1.0e-6f));

        ShapeTransform transform;
        transform.setTransform ({}, quarterAboutY, { 1, 1, 1 });
        EXPECT_TRUE (near (sonarith::scene::transformDirection (transform.getModelMatrix(), { 1, 0, 0 }), { 0, 0, 1 },
                           1.0e-6f));

        // Any quaternion: the shapes' matrix is the camera's, transposed.
        const Quat q { 0.2f, -0.4f, 0.1f, 0.85f };
        const auto camera = sonarith::scene::rotationOfQuaternion (q);
        const auto shape = ShapeTransform::rotationOfShapeQuaternion (q);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ (shape.rows[r][c], camera.rows[c][r]);
    }

    TEST (ShapeTransform, ZeroQuaternionMovesAndScalesOnly)
    {
        ShapeTransform transform;
        transform.setTransform ({ -1, 0.5f, 2 }, Quat { 0, 0, 0, 0 }, { 2, 3, 4 });
        const Matrix4 expected { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, -1, 0.5f, 2, 1 };
        EXPECT_EQ (transform.getModelMatrix(), expected);
    }

} // namespace
