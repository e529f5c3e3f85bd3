// Stand-in for the scene's drag handle until the scene view arrives: the
// window only keeps its camera in step with the scene's.
#pragma once

class Camera;

/** The handle that drags the source; it draws and picks with `camera`. */
class TranslateGizmo
{
public:
    Camera* camera = nullptr;
};
