// One arrow of the drag handle along its own +z: a thin square shaft to 0.66
// and a cone to 0.81, drawn as 30 triangles. Picked as a capsule larger than
// the drawn arrow (see sonarith::scene::intersectArrow), so that it is easy
// to grab.
#pragma once

#include "Shape.h"

class ArrowShape : public Shape
{
public:
    explicit ArrowShape (juce::OpenGLContext& context);
    ~ArrowShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    std::unique_ptr<IndexList> createIndexList();
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;

    /** The capsule round the arrow as placed by the model matrix: 1.1 times
        the z scale long, 0.08 times it wide. */
    bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                     juce::Vector3D<float>& hitPoint) override;
};
