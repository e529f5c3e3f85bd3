/*
 * Builds the 2 x 2 square from scene/core geometry and draws it as triangles. It is picked in
 * world space by moving its first four vertices through the model matrix and handing them to
 * intersectQuad.
 */
#include "QuadShape.h"

#include "scene/core/Picking.h"

using namespace juce::gl;

QuadShape::QuadShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::quadVertices()),
             toIndexList (sonarith::scene::ShapeGeometry::quadIndices()))
{
}

QuadShape::~QuadShape() = default;

std::unique_ptr<Shape::VertexList> QuadShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::quadVertices());
}

std::unique_ptr<Shape::IndexList> QuadShape::createIndexList()
{
    return toIndexList (sonarith::scene::ShapeGeometry::quadIndices());
}

void QuadShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}

bool QuadShape::intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                            juce::Vector3D<float>& hitPoint)
{
    using sonarith::scene::Vec3;
    // Guards against a shape with no buffer or with fewer than four vertices, whose corners could
    // not be read.
    if (vertexBuffers.isEmpty() || vertexBuffers[0]->vertexList->size() < 4)
        return false;

    const auto model = getModelMatrix();
    const auto& vertices = *vertexBuffers[0]->vertexList;
    std::array<Vec3, 4> corners;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const auto& p = vertices.getReference ((int) i).position;
        // For example, with a model matrix that scales by 0.5 and moves by (1, 0, 0), a vertex at
        // (1, 1, 0) becomes (1.5, 0.5, 0).
        corners[i] = sonarith::scene::transformPoint (model, { p[0], p[1], p[2] });
    }

    Vec3 hit;
    // hitPoint is written only on a hit; a miss leaves it unchanged.
    if (! sonarith::scene::intersectQuad ({ origin.x, origin.y, origin.z }, { direction.x, direction.y, direction.z },
                                          corners, hit))
        return false;
    hitPoint = { hit.x, hit.y, hit.z };
    return true;
}
