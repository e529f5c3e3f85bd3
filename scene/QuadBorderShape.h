// The outline of a plane handle of the drag handle: the top (y = 1) and left
// (x = -1) edges of the 2 x 2 square of QuadShape, drawn as two lines; placed
// like the handle, they are its two outer edges. Never picked.
#pragma once

#include "Shape.h"

class QuadBorderShape : public Shape
{
public:
    explicit QuadBorderShape (juce::OpenGLContext& context);
    ~QuadBorderShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    std::unique_ptr<IndexList> createIndexList();
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;
};
