// Small vector, quaternion and matrix types of the scene's maths, without
// JUCE or OpenGL. The scene's JUCE layer converts them to and from
// juce::Vector3D / juce::Quaternion; matrices are handed to OpenGL as they are.
//
// Matrices are 4 x 4 floats in column-major (OpenGL) order: element 4c + r
// is row r of column c, so elements 12, 13 and 14 hold a translation.
#pragma once

#include <array>
#include <cmath>

namespace sonarith::scene
{

    struct Vec2
    {
        float x = 0.0f, y = 0.0f;
    };

    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;

        constexpr Vec3 operator+ (Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
        constexpr Vec3 operator- (Vec3 o) const { return { x - o.x, y - o.y, z - o.z }; }
        constexpr Vec3 operator-() const { return { -x, -y, -z }; }
        constexpr Vec3 operator* (float s) const { return { x * s, y * s, z * s }; }
        constexpr Vec3 operator/ (float s) const { return { x / s, y / s, z / s }; }
        Vec3& operator+= (Vec3 o) { return *this = *this + o; }

        constexpr float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
        constexpr Vec3 cross (Vec3 o) const { return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x }; }
        float length() const { return std::sqrt (dot (*this)); }
        bool isFinite() const { return std::isfinite (x) && std::isfinite (y) && std::isfinite (z); }
    };

    // Rotation as x, y, z (vector part) and w (scalar part).
    struct Quat
    {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    };

    // 3 x 3 rotation, rows[r][c].
    struct Mat3
    {
        float rows[3][3] {};

        Vec3 row (int r) const { return { rows[r][0], rows[r][1], rows[r][2] }; }
        Mat3 transposed() const;
    };

    using Matrix4 = std::array<float, 16>;

    Matrix4 identityMatrix();

    // a · b for column vectors.
    Matrix4 multiply (const Matrix4& a, const Matrix4& b);

    // m · (p, 1) with the result divided by its w (when w is not 0).
    Vec3 transformPoint (const Matrix4& m, Vec3 p);

    // m · (d, 0).
    Vec3 transformDirection (const Matrix4& m, Vec3 d);

    // The usual rotation matrix of a quaternion, s = 2 / |q|² (s = 0 when |q|² is
    // not positive, which gives the identity):
    //   row 0: 1 - s(y² + z²), s(xy - wz), s(xz + wy)
    //   row 1: s(xy + wz), 1 - s(x² + z²), s(yz - wx)
    //   row 2: s(xz - wy), s(yz + wx), 1 - s(x² + y²)
    Mat3 rotationOfQuaternion (Quat q);

    // The unit vector along v, or nothing usable (false) when v is zero, tiny
    // or not finite. Scales before squaring, so very large finite vectors work.
    bool normalise (Vec3 v, Vec3& unit);

} // namespace sonarith::scene
