// A torus around the z axis with its ring in the x-y plane: the rings of the
// source loudspeaker. Counts of 0 or less give an empty mesh that draws
// nothing.
#pragma once

#include "Shape.h"

class TorusShape : public Shape
{
public:
    TorusShape (juce::OpenGLContext& context, float majorRadius, float minorRadius, int tubeSegments, int ringSegments);
    ~TorusShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;

    const float majorRadius, minorRadius;
    const int tubeSegments, ringSegments;
};
