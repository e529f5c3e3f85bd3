/*
 * Turns each mesh that scene/core parses from an OBJ text into one vertex and index buffer of the
 * shape, drawn as triangles.
 */
#include "OBJShape.h"

#include "scene/core/OBJShapeMeshes.h"

using namespace juce::gl;

OBJShape::OBJShape (juce::OpenGLContext& context, const char* objText)
{
    // An empty mesh list adds nothing and leaves the shape without buffers.
    for (const auto& mesh : sonarith::scene::buildObjShapeMeshes (objText))
        addVertexBuffer (context, toVertexList (mesh.vertices), toIndexList (mesh.indices));
}

OBJShape::~OBJShape() = default;

std::unique_ptr<Shape::VertexList> OBJShape::createVertexList() { return nullptr; }

void OBJShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}
