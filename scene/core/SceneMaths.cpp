/*
 * Carries out the scene's matrix, quaternion and vector arithmetic. None of it keeps state: each
 * function computes a new value from its arguments, and normalise reports failure through its
 * bool.
 */
#include "SceneMaths.h"

#include <algorithm>

namespace sonarith::scene
{

    Mat3 Mat3::transposed() const
    {
        Mat3 t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t.rows[r][c] = rows[c][r];
        return t;
    }

    Matrix4 identityMatrix()
    {
        return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    }

    Matrix4 multiply (const Matrix4& a, const Matrix4& b)
    {
        Matrix4 product {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += a[(size_t) (4 * k + r)] * b[(size_t) (4 * c + k)];
                product[(size_t) (4 * c + r)] = sum;
            }
        return product;
    }

    Vec3 transformPoint (const Matrix4& m, Vec3 p)
    {
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        // w = 1 (any affine matrix) needs no division, and w = 0 is returned undivided rather than
        // divided by zero.
        if (w == 0.0f || w == 1.0f)
            return { x, y, z };
        return { x / w, y / w, z / w };
    }

    Vec3 transformDirection (const Matrix4& m, Vec3 d)
    {
        // Ignores the translation (elements 12 to 14) and the bottom row.
        return { m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                 m[2] * d.x + m[6] * d.y + m[10] * d.z };
    }

    Mat3 rotationOfQuaternion (Quat q)
    {
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        const float s = n > 0.0f ? 2.0f / n : 0.0f;
        Mat3 r;
        r.rows[0][0] = 1.0f - s * (q.y * q.y + q.z * q.z);
        r.rows[0][1] = s * (q.x * q.y - q.w * q.z);
        r.rows[0][2] = s * (q.x * q.z + q.w * q.y);
        r.rows[1][0] = s * (q.x * q.y + q.w * q.z);
        r.rows[1][1] = 1.0f - s * (q.x * q.x + q.z * q.z);
        r.rows[1][2] = s * (q.y * q.z - q.w * q.x);
        r.rows[2][0] = s * (q.x * q.z - q.w * q.y);
        r.rows[2][1] = s * (q.y * q.z + q.w * q.x);
        r.rows[2][2] = 1.0f - s * (q.x * q.x + q.y * q.y);
        return r;
    }

    bool normalise (Vec3 v, Vec3& unit)
    {
        const float largest = std::max ({ std::fabs (v.x), std::fabs (v.y), std::fabs (v.z) });
        // The smallest normal float: below it the direction has lost its precision.
        if (! (largest >= 1.17549435e-38f) || ! std::isfinite (largest))
            return false;
        // Scaling by the largest component keeps each component within [-1, 1] and the length
        // within [1, √3], so squaring can neither overflow nor underflow. For example, (3e30,
        // 4e30, 0) becomes (0.75, 1, 0), length 1.25, unit (0.6, 0.8, 0).
        const Vec3 scaled = v / largest;
        unit = scaled / scaled.length();
        // Catches a NaN component that std::max passed over because it was not the first.
        return unit.isFinite();
    }

} // namespace sonarith::scene
