// The twelve edges of a unit cube centred on the origin, drawn as lines; the
// scene scales it to the room box.
#pragma once

#include "Shape.h"

class CubeShape : public Shape
{
public:
    explicit CubeShape (juce::OpenGLContext& context);
    ~CubeShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;
};
