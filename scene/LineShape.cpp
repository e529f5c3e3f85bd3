/*
 * Builds the grid's single segment and draws its two vertices as lines.
 */
#include "LineShape.h"

using namespace juce::gl;

LineShape::LineShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::lineVertices()), nullptr)
{
}

LineShape::~LineShape() = default;

std::unique_ptr<Shape::VertexList> LineShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::lineVertices());
}

void LineShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_LINES);
}
