// One way of looking at the scene: eye point, orientation, field of view,
// projection type and viewport, with its projection, its turn towards a
// point and the picking rays through its pixels. All arithmetic is in float
// except the matrix-to-quaternion step of lookAt, which is in double.
//
// Conventions every user relies on:
// - The rows of the orientation's rotation matrix (rotationOfQuaternion) are
//   the camera's right, up and back axes; forward is -back.
// - The placement matrix has the columns (right, 0), (up, 0), (back, 0) and
//   (position, 1); the view matrix is its inverse.
// - Pixel (px, py) maps to nx = 2 px / width - 1 and ny = 1 - 2 py / height.
// - An orthographic camera sees a width of 3 |back · position|.
#pragma once

#include "SceneMaths.h"

#include <cstdint>

namespace sonarith::scene
{

    class Camera
    {
    public:
        enum ProjectionType : std::int32_t
        {
            Perspective = 0,
            Orthographic = 1
        };

        // The view's area in pixels; the click operations use its width and height.
        struct Viewport
        {
            int x = 0, y = 0, width = 0, height = 0;
        };

        Quat orientation;
        Vec3 position;
        float fieldOfView = 80.0f; // full vertical angle in degrees, perspective only
        float aspectRatio = 1.0f;  // viewport width / height
        ProjectionType projectionType = Perspective;
        Viewport viewport;

        // Perspective: near plane 0.1, far plane 150. Orthographic: the width of
        // convention 4, near plane 31 units behind the eye, far plane 150. An
        // unknown projection type is reported on standard error and gives a
        // perspective form with elements 0 and 5 at 0.1.
        Matrix4 getProjectionMatrix() const;

        // Turns the camera to face target from its position (which stays). The up
        // hint is +y, or +z when the camera looks straight down. When the target
        // is at the eye, or the camera would look straight up, there is no
        // orientation to take: "Matrix to quaternion error" goes to standard
        // error, the orientation is kept and the result is false.
        bool lookAt (Vec3 target);

        // Origin of the picking ray through a pixel: the eye for a perspective
        // camera, the point on the near plane under the pixel for an orthographic
        // one. With an empty viewport the eye.
        Vec3 getClickPosition (int px, int py) const;

        // Unit direction of that ray: through the unprojected near-plane point for
        // a perspective camera, forward for an orthographic one. With an empty
        // viewport or an unknown projection type (0, 0, 0), which hits nothing.
        Vec3 getClickDirection (int px, int py) const;

        // Both at once; false (and no ray) when the viewport is empty or the
        // projection type unknown.
        bool getClickRay (int px, int py, Vec3& origin, Vec3& direction) const;

        Mat3 getRotation() const { return rotationOfQuaternion (orientation); }
        Vec3 getRight() const { return getRotation().row (0); }
        Vec3 getUp() const { return getRotation().row (1); }
        Vec3 getBack() const { return getRotation().row (2); }
        Vec3 getForward() const { return -getBack(); }

        Matrix4 getPlacementMatrix() const;

        // The inverse of the placement matrix, or the identity when that is singular.
        Matrix4 getViewMatrix() const;

        bool hasViewport() const { return viewport.width > 0 && viewport.height > 0; }

    private:
        bool isKnownProjection() const { return projectionType == Perspective || projectionType == Orthographic; }
    };

    // The placements that the scene's camera reset gives its four cameras, for a
    // room of the given size in metres.
    struct CameraReset
    {
        enum Which
        {
            Perspective = 0,
            Side = 1,
            Front = 2,
            Top = 3
        };

        // Perspective: identity orientation, the default position, turned towards
        // the default look-at point. Side, Front and Top: at d = 1.1 / 3 times the
        // larger of the two room sizes the view faces, on +x, +z and +y, turned
        // towards the origin. Any other value of which does nothing (false).
        static bool place (Camera& camera, int which, float roomWidth, float roomLength, float roomHeight);
    };

} // namespace sonarith::scene
