// A 1 x 1 square that the billboard program lays out in the camera's screen
// plane. Its picking uses cameraRight and cameraUp, which nothing sets: while
// they are zero its corners coincide and no ray hits it.
#pragma once

#include "Shape.h"

class BillboardShape : public Shape
{
public:
    explicit BillboardShape (juce::OpenGLContext& context);
    ~BillboardShape() override;

    std::unique_ptr<VertexList> createVertexList() override;
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;

    /** The ray against the square of side scale.x around the position,
        spanned by cameraRight and cameraUp (the model matrix is not used), as
        the triangles (K(-1,-1), K(-1,+1), K(+1,-1)) and (K(-1,+1), K(+1,-1),
        K(+1,+1)). */
    bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                     juce::Vector3D<float>& hitPoint) override;

    juce::Vector3D<float> cameraRight, cameraUp;
};
