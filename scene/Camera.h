// The scene's camera as the window and the scene use it: the record of
// scene/core (orientation, position, field of view, aspect ratio,
// projection type, viewport) with its projection, turn and picking rays.
#pragma once

#include "scene/core/Camera.h"

using Camera = sonarith::scene::Camera;
