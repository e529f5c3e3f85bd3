// A unit sphere of rings x segments (the scene uses 30 x 30): the proximity
// sphere and the source marker.
#pragma once

#include "Shape.h"

class SphereShape : public Shape
{
public:
    SphereShape (juce::OpenGLContext& context, int rings, int segments);
    ~SphereShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    std::unique_ptr<IndexList> createIndexList();
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;

    const int rings, segments;
};
