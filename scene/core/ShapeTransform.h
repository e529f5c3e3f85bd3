// The model transform of a mesh shape: position, rotation and scale turned
// into one column-major matrix T · R · S (a vertex is scaled, then rotated,
// then moved). The scene's shapes hold one and hand its matrix to their
// shader; picking tests read it too.
#pragma once

#include "SceneMaths.h"

namespace sonarith::scene
{

    class ShapeTransform
    {
    public:
        Matrix4 modelMatrix = identityMatrix();
        Vec3 position;
        Vec3 scale; // (0, 0, 0) until the first setTransform, although the matrix starts as the identity

        // The quaternion form. Its rotation is the TRANSPOSE of the camera's
        // convention (rotationOfQuaternion): for a unit quaternion it turns by
        // the inverse rotation. A zero quaternion gives no rotation.
        void setTransform (Vec3 newPosition, Quat rotation, Vec3 newScale);

        // The Euler form, angles in radians: R = Ry · Rx · Rz (z first, then x,
        // then y).
        void setTransform (Vec3 newPosition, Vec3 eulerAngles, Vec3 newScale);

        // A rotation given as its matrix (its columns are where the shape's own
        // x, y and z axes go).
        void setTransform (Vec3 newPosition, const Mat3& rotation, Vec3 newScale);

        Matrix4 getModelMatrix() const { return modelMatrix; }

        static Mat3 rotationOfEulerAngles (Vec3 angles);
        static Mat3 rotationOfShapeQuaternion (Quat rotation) { return rotationOfQuaternion (rotation).transposed(); }

    private:
        void compose (Vec3 newPosition, const Mat3& rotation, Vec3 newScale);
    };

} // namespace sonarith::scene
