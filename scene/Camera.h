// Stand-in for the scene's camera until the scene view arrives: the window
// only tells cameras apart and asks the scene to move them.
#pragma once

/** One of the scene's four view points. */
class Camera
{
public:
    explicit Camera (bool isOrthographic) : orthographic (isOrthographic) {}

    const bool orthographic;

    /** How many steps the scene has moved this camera closer (negative:
        further away) since its last reset. */
    int zoomSteps = 0;

    /** How often the scene has put this camera back to its default place. */
    int resets = 0;
};
