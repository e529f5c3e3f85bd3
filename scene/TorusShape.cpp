/*
 * A torus mesh from the scene core's geometry: one buffer of its vertices and triangle indices,
 * drawn as triangles.
 */
#include "TorusShape.h"

using namespace juce::gl;

TorusShape::TorusShape (juce::OpenGLContext& context, float major, float minor, int tubes, int ringSteps)
    : majorRadius (major), minorRadius (minor), tubeSegments (tubes), ringSegments (ringSteps)
{
    // The index list is built here from the same tube and ring counts, because the torus has no
    // createIndexList of its own.
    addVertexBuffer (context, createVertexList(),
                     toIndexList (sonarith::scene::ShapeGeometry::torusIndices (tubeSegments, ringSegments)));
}

TorusShape::~TorusShape() = default;

std::unique_ptr<Shape::VertexList> TorusShape::createVertexList()
{
    return toVertexList (
            sonarith::scene::ShapeGeometry::torusVertices (majorRadius, minorRadius, tubeSegments, ringSegments));
}

void TorusShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}
