// A mesh read from a Wavefront OBJ text compiled into the plug-in (the head
// models and the distance labels): one buffer per object or group of the
// text, its vertices completed by scene/core (white, default texture
// coordinate, computed normals where the text has none). A null or empty
// text, or one without faces, gives a shape without buffers.
#pragma once

#include "Shape.h"

class OBJShape : public Shape
{
public:
    OBJShape (juce::OpenGLContext& context, const char* objText);
    ~OBJShape() override;

    /** Null: the vertices come from the text. */
    std::unique_ptr<VertexList> createVertexList() override;
    void draw (juce::OpenGLContext& context, Attributes& attributes) override;
};
