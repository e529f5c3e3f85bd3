// The 4 x 4 inverse of the view matrices and the unprojection.
#include "scene/core/MathUtils.h"
#include "scene/core/ShapeTransform.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

namespace
{

    using sonarith::scene::MathUtils;
    using sonarith::scene::Matrix4;
    using scene_test::near;

    // Both products are compared with the identity, since an inverse has to undo the matrix from
    // either side; the tolerance of 2e-6 allows for float rounding with scales of up to 3.
    TEST (GluInvertMatrix, InvertsAMovedTurnedScaledMatrix)
    {
        sonarith::scene::ShapeTransform transform;
        transform.setTransform ({ 1.5f, -2.0f, 0.25f }, sonarith::scene::Vec3 { 0.3f, -1.1f, 2.0f },
                                { 2.0f, 0.5f, 3.0f });
        const Matrix4 m = transform.getModelMatrix();
        // The output starts as the identity, so a call that fails without writing would show up in
        // the products below.
        Matrix4 inverse = sonarith::scene::identityMatrix();
        ASSERT_TRUE (MathUtils::gluInvertMatrix (m.data(), inverse.data()));
        EXPECT_TRUE (near (sonarith::scene::multiply (m, inverse), sonarith::scene::identityMatrix(), 2.0e-6f));
        EXPECT_TRUE (near (sonarith::scene::multiply (inverse, m), sonarith::scene::identityMatrix(), 2.0e-6f));
    }

    TEST (GluInvertMatrix, InvertsAProjection)
    {
        // A perspective projection of fov 70 and aspect 1.5 (no translation, w from -z).
        const Matrix4 p { 0.95209867f, 0, 0, 0, 0, 1.4281480f, 0, 0, 0, 0, -1.0013343f, -1, 0, 0, -0.20013343f, 0 };
        Matrix4 inverse = sonarith::scene::identityMatrix();
        ASSERT_TRUE (MathUtils::gluInvertMatrix (p.data(), inverse.data()));
        // Only the product with p on the left is checked, with a looser tolerance than for the
        // model matrix.
        EXPECT_TRUE (near (sonarith::scene::multiply (p, inverse), sonarith::scene::identityMatrix(), 1.0e-5f));
    }

    TEST (GluInvertMatrix, SingularMatrixLeavesTheOutputAlone)
    {
        const Matrix4 singularCases[] = {
            // A zero first column.
            { 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1 },
            // Two equal columns.
            { 1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1 },
            Matrix4 {},
        };
        for (const Matrix4& m : singularCases)
        {
            Matrix4 out = sonarith::scene::identityMatrix();
            // Setting one entry to 42 makes the output differ from the identity, so a failing call
            // that wrote even an identity would change it.
            out[7] = 42.0f;
            const Matrix4 before = out;
            EXPECT_FALSE (MathUtils::gluInvertMatrix (m.data(), out.data()));
            // A singular matrix makes the call return false and leaves every one of the sixteen
            // output entries as it was.
            EXPECT_EQ (out, before);
        }
    }

} // namespace
