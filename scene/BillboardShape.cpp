/*
 * Picks the billboard as a square spanned by the camera vectors rather than through its model
 * matrix. It tests two triangles that share one diagonal.
 */
#include "BillboardShape.h"

#include "scene/core/Picking.h"

using namespace juce::gl;

BillboardShape::BillboardShape (juce::OpenGLContext& context)
    : Shape (context, toVertexList (sonarith::scene::ShapeGeometry::billboardVertices()),
             toIndexList (sonarith::scene::ShapeGeometry::billboardIndices()))
{
}

BillboardShape::~BillboardShape() = default;

std::unique_ptr<Shape::VertexList> BillboardShape::createVertexList()
{
    return toVertexList (sonarith::scene::ShapeGeometry::billboardVertices());
}

void BillboardShape::draw (juce::OpenGLContext& context, Attributes& attributes)
{
    drawBuffers (context, attributes, GL_TRIANGLES);
}

bool BillboardShape::intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                                 juce::Vector3D<float>& hitPoint)
{
    using sonarith::scene::Vec3;
    // Half the side: with scale.x = 2, h = 1, and corner (1, 1) lies at centre + cameraRight +
    // cameraUp.
    const float h = getScale().x / 2.0f;
    const auto centre = getPosition();
    auto corner = [&] (float alpha, float beta)
    {
        const auto k = centre + cameraRight * (alpha * h) + cameraUp * (beta * h);
        return Vec3 { k.x, k.y, k.z };
    };
    const Vec3 from { origin.x, origin.y, origin.z }, along { direction.x, direction.y, direction.z };

    Vec3 hit;
    // The second triangle is tried only when the first misses, and hitPoint is written only after
    // one of them hits.
    if (! sonarith::scene::intersectTriangle (from, along, corner (-1, -1), corner (-1, 1), corner (1, -1), hit)
        && ! sonarith::scene::intersectTriangle (from, along, corner (-1, 1), corner (1, -1), corner (1, 1), hit))
        return false;
    hitPoint = { hit.x, hit.y, hit.z };
    return true;
}
