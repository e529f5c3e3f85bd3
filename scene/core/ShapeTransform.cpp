/*
 * Each setTransform overload turns its rotation form into a 3×3 matrix and hands it to compose,
 * which keeps the position and scale and writes the whole model matrix at once.
 */
#include "ShapeTransform.h"

#include <cmath>

namespace sonarith::scene
{

    void ShapeTransform::setTransform (Vec3 newPosition, Quat rotation, Vec3 newScale)
    {
        compose (newPosition, rotationOfShapeQuaternion (rotation), newScale);
    }

    void ShapeTransform::setTransform (Vec3 newPosition, Vec3 eulerAngles, Vec3 newScale)
    {
        compose (newPosition, rotationOfEulerAngles (eulerAngles), newScale);
    }

    void ShapeTransform::setTransform (Vec3 newPosition, const Mat3& rotation, Vec3 newScale)
    {
        compose (newPosition, rotation, newScale);
    }

    Mat3 ShapeTransform::rotationOfEulerAngles (Vec3 angles)
    {
        // Zero angles give the identity: every cosine is 1 and every sine 0, so only the diagonal
        // entries cy·cz, cx·cz and cx·cy stay, each equal to 1.
        const float cx = std::cos (angles.x), sx = std::sin (angles.x);
        const float cy = std::cos (angles.y), sy = std::sin (angles.y);
        const float cz = std::cos (angles.z), sz = std::sin (angles.z);
        Mat3 r;
        r.rows[0][0] = cy * cz + sx * sy * sz;
        r.rows[0][1] = cz * sx * sy - cy * sz;
        r.rows[0][2] = cx * sy;
        r.rows[1][0] = cx * sz;
        r.rows[1][1] = cx * cz;
        r.rows[1][2] = -sx;
        r.rows[2][0] = cy * sx * sz - cz * sy;
        r.rows[2][1] = cy * cz * sx + sy * sz;
        r.rows[2][2] = cx * cy;
        return r;
    }

    void ShapeTransform::compose (Vec3 newPosition, const Mat3& rotation, Vec3 newScale)
    {
        position = newPosition;
        scale = newScale;
        const float columnScale[3] = { newScale.x, newScale.y, newScale.z };
        for (int c = 0; c < 3; ++c)
        {
            for (int r = 0; r < 3; ++r)
                modelMatrix[(size_t) (4 * c + r)] = rotation.rows[r][c] * columnScale[c];
            modelMatrix[(size_t) (4 * c + 3)] = 0.0f;
        }
        // The translation fills the fourth column, elements 12 to 14.
        modelMatrix[12] = newPosition.x;
        modelMatrix[13] = newPosition.y;
        modelMatrix[14] = newPosition.z;
        modelMatrix[15] = 1.0f;
    }

} // namespace sonarith::scene
