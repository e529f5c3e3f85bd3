/*
 * A sphere mesh of rings by segments from the scene core's geometry, uploaded as one indexed
 * buffer and drawn as triangles.
 */
#include "SphereShape.h"

using namespace juce::gl;

SphereShape::SphereShape (juce::OpenGLContext& context, int ringCount, int segmentCount)
    : rings (ringCount), segments (segmentCount)
{
    // rings and segments are set before this call, because both lists are built from them.
    addVertexBuffer (context, createVertexList(), createIndexList());
}

SphereShape::~SphereShape() = default;

std::unique_ptr<Shape::VertexList> SphereShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::sphereVertices (rings, segments));
}

std::unique_ptr<Shape::IndexList> SphereShape::createIndexList()
{
    return toIndexList (sonarith::scene::ShapeGeometry::sphereIndices (rings, segments));
}

void SphereShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}
