/*
 * Builds the room box's edge mesh from scene/core geometry and draws it as lines.
 */
#include "CubeShape.h"

using namespace juce::gl;

CubeShape::CubeShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::cubeVertices()),
             toIndexList (sonarith::scene::ShapeGeometry::cubeIndices()))
{
}

CubeShape::~CubeShape() = default;

std::unique_ptr<Shape::VertexList> CubeShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::cubeVertices());
}

void CubeShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    // With GL_LINES each pair of indices is one edge, so twelve edges take 24 indices.
    drawBuffers (context, attributes, GL_LINES);
}
