// A 2 x 2 square in its own plane z = 0, drawn as two triangles; the drag
// handle's plane handles and the wall markers. Picked as two triangles.
#pragma once

#include "Shape.h"

class QuadShape : public Shape
{
public:
    explicit QuadShape (juce::OpenGLContext& context);
    ~QuadShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    std::unique_ptr<IndexList> createIndexList();
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;

    /** The ray against the first four vertices placed by the model matrix:
        the triangle (p0, p1, p2), and only if that misses (p0, p2, p3). */
    bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                     juce::Vector3D<float>& hitPoint) override;
};
