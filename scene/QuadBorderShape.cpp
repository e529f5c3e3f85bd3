/*
 * Builds the two outer edges of a plane handle from scene/core geometry and draws them as lines.
 * createVertexList and createIndexList rebuild the same lists from the same source.
 */
#include "QuadBorderShape.h"

using namespace juce::gl;

QuadBorderShape::QuadBorderShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::quadBorderVertices()),
             toIndexList (sonarith::scene::ShapeGeometry::quadBorderIndices()))
{
}

QuadBorderShape::~QuadBorderShape() = default;

std::unique_ptr<Shape::VertexList> QuadBorderShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::quadBorderVertices());
}

std::unique_ptr<Shape::IndexList> QuadBorderShape::createIndexList()
{
    return toIndexList (sonarith::scene::ShapeGeometry::quadBorderIndices());
}

void QuadBorderShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    // Each pair of indices is one edge, so the two edges take four indices.
    drawBuffers (context, attributes, GL_LINES);
}
