/*
 * Builds the drag handle's arrow from the shared geometry of scene/core and draws it as triangles.
 * It is picked by handing the ray, the model matrix and the z scale to intersectArrow, so the pick
 * follows wherever the model matrix has placed the arrow.
 */
#include "ArrowShape.h"

#include "scene/core/Picking.h"

using namespace juce::gl;

ArrowShape::ArrowShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::arrowVertices()),
             toIndexList (sonarith::scene::ShapeGeometry::arrowIndices()))
{
}

ArrowShape::~ArrowShape() = default;

std::unique_ptr<Shape::VertexList> ArrowShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::arrowVertices());
}

std::unique_ptr<Shape::IndexList> ArrowShape::createIndexList()
{
    return toIndexList (sonarith::scene::ShapeGeometry::arrowIndices());
}

void ArrowShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}

// Converts between juce vectors and the scene's Vec3 on both sides; hitPoint is written only on a
// hit and is left as it was on a miss.
bool ArrowShape::intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                             juce::Vector3D<float>& hitPoint)
{
    sonarith::scene::Vec3 hit;
    if (! sonarith::scene::intersectArrow ({ origin.x, origin.y, origin.z }, { direction.x, direction.y, direction.z },
                                           getModelMatrix(), getScale().z, hit))
        return false;
    hitPoint = { hit.x, hit.y, hit.z };
    return true;
}
