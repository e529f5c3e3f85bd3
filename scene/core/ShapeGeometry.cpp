/*
 * Builds the vertex and index lists of the scene's mesh shapes from constants and loops, each call
 * returning fresh vectors. The sphere and torus lists grow from their counts. Their index
 * functions walk the same row-by-row vertex order, so each pair must be called with the same
 * counts.
 */
#include "ShapeGeometry.h"

#include <cmath>
#include <utility>

namespace sonarith::scene::ShapeGeometry
{

    namespace
    {
        constexpr double pi = 3.141592653589793;

        Vertex whiteVertex (float x, float y, float z, float u, float v)
        {
            return { { x, y, z }, { 1.0f, 1.0f, 1.0f, 1.0f }, { u, v }, { 0.0f, 0.0f, 0.0f } };
        }
    } // namespace

    VertexList lineVertices()
    {
        return { whiteVertex (0.0f, 0.0f, -1.0f, 0.0f, 0.0f), whiteVertex (0.0f, 0.0f, 1.0f, 1.0f, 1.0f) };
    }

    VertexList cubeVertices()
    {
        // Vertices 0 to 3 form the bottom square (y = -0.5) and 4 to 7 the top in the same x-z
        // order. Vertex k + 4 therefore lies above k, which the uprights k, k + 4 in cubeIndices
        // rely on.
        return { whiteVertex (-0.5f, -0.5f, -0.5f, 0.0f, 0.0f), whiteVertex (-0.5f, -0.5f, 0.5f, 0.0f, 0.0f),
                 // clang-format off
             whiteVertex (0.5f, -0.5f, 0.5f, 0.0f, 0.0f),   whiteVertex (0.5f, -0.5f, -0.5f, 0.0f, 0.0f),
             whiteVertex (-0.5f, 0.5f, -0.5f, 0.0f, 0.0f),  whiteVertex (-0.5f, 0.5f, 0.5f, 0.0f, 0.0f),
             whiteVertex (0.5f, 0.5f, 0.5f, 0.0f, 0.0f),    whiteVertex (0.5f, 0.5f, -0.5f, 0.0f, 0.0f) };
        // clang-format on
    }

    IndexList cubeIndices() { return { 0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4 }; }

    VertexList quadVertices()
    {
        return { whiteVertex (-1.0f, -1.0f, 0.0f, 0.0f, 0.0f), whiteVertex (-1.0f, 1.0f, 0.0f, 0.0f, 1.0f),
                 whiteVertex (1.0f, 1.0f, 0.0f, 1.0f, 1.0f), whiteVertex (1.0f, -1.0f, 0.0f, 1.0f, 0.0f) };
    }

    // Both triangles share the diagonal 1-3, from (-1, 1) to (1, -1), and wind counter-clockwise
    // seen from +z. For (0, 3, 1): (2, 0, 0) × (0, 2, 0) = (0, 0, 4).
    IndexList quadIndices() { return { 0, 3, 1, 1, 3, 2 }; }

    VertexList billboardVertices()
    {
        return { whiteVertex (-0.5f, -0.5f, 0.0f, 0.0f, 0.0f), whiteVertex (0.5f, -0.5f, 0.0f, 1.0f, 0.0f),
                 whiteVertex (0.5f, 0.5f, 0.0f, 1.0f, 1.0f), whiteVertex (-0.5f, 0.5f, 0.0f, 0.0f, 1.0f) };
    }

    // Here the shared diagonal is 0-2, and both triangles again wind counter-clockwise seen from
    // +z.
    IndexList billboardIndices() { return { 0, 1, 2, 0, 2, 3 }; }

    VertexList sphereVertices (int rings, int segments)
    {
        VertexList vertices;
        if (rings < 1 || segments < 1)
            return vertices;
        vertices.reserve ((size_t) (rings + 1) * (size_t) (segments + 1));
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segments; ++j)
            {
                const double theta = i * pi / rings;
                // The -pi / 2 puts column 0 at x = 0, z = -sin theta. Example: rings 2 and
                // segments 4 give 15 vertices, with row 1 the equator.
                const double phi = j * (2.0 * pi) / segments - pi / 2.0;
                const float x = (float) (std::cos (phi) * std::sin (theta));
                const float y = (float) std::cos (theta);
                const float z = (float) (std::sin (phi) * std::sin (theta));
                const float u = (float) j / (float) segments;
                const float v = 1.0f - (float) i / (float) rings;
                vertices.push_back ({ { x, y, z }, { 1.0f, 1.0f, 1.0f, 1.0f }, { u, v }, { x, y, z } });
            }
        return vertices;
    }

    IndexList sphereIndices (int rings, int segments)
    {
        IndexList indices;
        if (rings < 1 || segments < 1)
            return indices;
        indices.reserve ((size_t) rings * (size_t) segments * 6);
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
            {
                const auto a = (std::uint32_t) (i * (segments + 1) + j);
                // Rows are segments + 1 long because of the repeated seam column, so b is the
                // vertex below a. Example: rings 2, segments 4, i = j = 0 gives a = 0, b = 5 and
                // the triangles 0, 5, 6 and 0, 6, 1. Row 0 is one point repeated, so one triangle
                // of each pair in the first and last band has zero area.
                const auto b = a + (std::uint32_t) segments + 1;
                indices.insert (indices.end(), { a, b, b + 1, a, b + 1, a + 1 });
            }
        return indices;
    }

    VertexList torusVertices (float majorRadius, float minorRadius, int tubeSegments, int ringSegments)
    {
        VertexList vertices;
        if (tubeSegments <= 0 || ringSegments <= 0)
            return vertices;
        // There is no seam column: the indices close the tube and the ring with modulo instead.
        vertices.reserve ((size_t) tubeSegments * (size_t) ringSegments);
        for (int i = 0; i < tubeSegments; ++i)
            for (int j = 0; j < ringSegments; ++j)
            {
                // Each fraction in single precision, the angle in double.
                const float tubeAngle = (float) ((double) ((float) i / (float) tubeSegments) * pi * 2.0);
                const float ringAngle = (float) ((double) ((float) j / (float) ringSegments) * pi * 2.0);
                // rho is the vertex's distance from the z axis: the ring radius plus the tube's
                // offset at this tube angle.
                const float rho = majorRadius + minorRadius * std::cos (tubeAngle);
                const float x = std::cos (ringAngle) * rho;
                const float y = std::sin (ringAngle) * rho;
                const float z = minorRadius * std::sin (tubeAngle);
                vertices.push_back (
                        { { x, y, z }, { 1.0f, 1.0f, 1.0f, 1.0f }, { ringAngle, tubeAngle }, { 0.0f, 0.0f, 0.0f } });
            }
        return vertices;
    }

    IndexList torusIndices (int tubeSegments, int ringSegments)
    {
        IndexList indices;
        if (tubeSegments <= 0 || ringSegments <= 0)
            return indices;
        indices.reserve ((size_t) tubeSegments * (size_t) ringSegments * 6);
        const auto n = (std::uint32_t) ringSegments;
        for (int i = 0; i < tubeSegments; ++i)
        {
            const auto row = (std::uint32_t) i * n;
            // The modulos wrap the last tube and ring step back to row and column 0. Example: with
            // tubeSegments 3 and ringSegments 4, i = 2 gives nextRow = 0 and j = 3 gives
            // nextColumn = 0.
            const auto nextRow = (std::uint32_t) ((i + 1) % tubeSegments) * n;
            for (int j = 0; j < ringSegments; ++j)
            {
                const auto column = (std::uint32_t) j;
                const auto nextColumn = (std::uint32_t) ((j + 1) % ringSegments);
                indices.insert (indices.end(),
                                { row + column, nextRow + column, row + nextColumn, row + nextColumn, nextRow + column,
                                  nextRow + nextColumn });
            }
        }
        return indices;
    }

    VertexList arrowVertices()
    {
        constexpr float half = 0.01f, shaftTop = 0.66f, coneRadius = 0.06f, tip = 0.81f;
        VertexList vertices;
        vertices.reserve (20);
        // z = 0 gives the foot 0 to 3 and z = 0.66 the top 4 to 7, each in the corner order (-,
        // -), (+, -), (+, +), (-, +).
        for (const float z : { 0.0f, shaftTop })
            for (const auto& corner : { std::pair { -half, -half }, { half, -half }, { half, half }, { -half, half } })
                vertices.push_back (whiteVertex (corner.first, corner.second, z, 1.0f, 1.0f));
        vertices.push_back (whiteVertex (0.0f, 0.0f, shaftTop, 1.0f, 1.0f));
        for (int i = 0; i < 10; ++i)
        {
            const double a = i / 10.0 * 2.0 * pi;
            // The angle steps by 36°; sine on x and cosine on y start the rim at +y.
            vertices.push_back (whiteVertex ((float) (coneRadius * std::sin (a)), (float) (coneRadius * std::cos (a)),
                                             shaftTop, 1.0f, 1.0f));
        }
        vertices.push_back (whiteVertex (0.0f, 0.0f, tip, 1.0f, 1.0f));
        return vertices;
    }

    IndexList arrowIndices()
    {
        IndexList indices { 0, 2, 1, 0, 3, 2,                                                         // foot
                            0, 4, 7, 0, 7, 3, 3, 6, 2, 3, 7, 6, 2, 5, 1, 2, 6, 5, 0, 5, 4, 0, 1, 5 }; // sides
        for (std::uint32_t i = 0; i < 10; ++i)
        {
            const std::uint32_t rim = 9 + i, nextRim = 9 + (i + 1) % 10;
            // The cone base is a fan from centre 8 over rim pairs, with nextRim wrapping 18 back
            // to 9.
            indices.insert (indices.end(), { 8, rim, nextRim });
        }
        for (std::uint32_t i = 0; i < 10; ++i)
        {
            const std::uint32_t rim = 9 + i, nextRim = 9 + (i + 1) % 10;
            // The sides take each rim pair in the reverse of the base's order and meet at tip 19.
            indices.insert (indices.end(), { nextRim, rim, 19 });
        }
        return indices;
    }

    VertexList quadBorderVertices()
    {
        return { whiteVertex (-1.0f, 1.0f, 0.0f, 0.0f, 0.0f), whiteVertex (1.0f, 1.0f, 0.0f, 1.0f, 1.0f),
                 whiteVertex (-1.0f, -1.0f, 0.0f, 1.0f, 1.0f) };
    }

    IndexList quadBorderIndices() { return { 0, 1, 0, 2 }; }

} // namespace sonarith::scene::ShapeGeometry
