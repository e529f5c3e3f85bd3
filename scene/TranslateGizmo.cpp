#include "TranslateGizmo.h"

#include <algorithm>

TranslateGizmo::TranslateGizmo (juce::OpenGLContext&, Camera* cameraToUse, ShaderProgram::Ptr unlitProgram)
    : camera (cameraToUse), shader (std::move (unlitProgram))
{
}

TranslateGizmo::~TranslateGizmo() = default;

void TranslateGizmo::draw (juce::OpenGLContext&, double frameDelta, const juce::Vector3D<float>&)
{
    const double step = fadeTime > 0.0f ? frameDelta / (double) fadeTime : 1.0;
    if (opacity > targetOpacity)
        opacity = std::max (targetOpacity, (float) ((double) opacity - step));
    else if (opacity < targetOpacity)
        opacity = std::min (targetOpacity, (float) ((double) opacity + step));
}

void TranslateGizmo::setShown (bool shouldBeShown)
{
    if (shown == shouldBeShown)
        return;
    shown = shouldBeShown;
    targetOpacity = shown ? 1.0f : 0.0f;
    fadeTime = 0.15f;
}
