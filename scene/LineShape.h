// One segment of length 2 along z, from (0, 0, -1) to (0, 0, 1), drawn as
// two vertices without indices; the grid scales and turns it into each line.
#pragma once

#include "Shape.h"

class LineShape : public Shape
{
public:
    explicit LineShape (juce::OpenGLContext& context);
    ~LineShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;
};
