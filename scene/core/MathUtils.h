// Matrix helpers of the scene view.
#pragma once

namespace sonarith::scene
{

    struct MathUtils
    {
        // Writes the inverse of the 4 x 4 matrix m (16 floats) into out, from the
        // sixteen cofactors and the determinant, all in float. When the
        // determinant is exactly 0, out keeps what the caller put there (callers
        // fill it with the identity first) and the result is false. Reading the
        // matrices by rows or by columns gives the same answer.
        static bool gluInvertMatrix (const float* m, float* out);
    };

} // namespace sonarith::scene
