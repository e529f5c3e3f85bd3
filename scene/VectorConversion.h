// The scene core's vectors and JUCE's, one into the other.
#pragma once

#include "scene/core/SceneMaths.h"

#include <juce_opengl/juce_opengl.h>

inline sonarith::scene::Vec3 toVec3 (juce::Vector3D<float> v) { return { v.x, v.y, v.z }; }

inline juce::Vector3D<float> toVector3D (sonarith::scene::Vec3 v) { return { v.x, v.y, v.z }; }
