// The fixed geometry of the mesh shapes: counts, index bounds, the sphere's
// poles and seam, the torus's wrap, and the fixed lists.
#include "scene/core/ShapeGeometry.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

    namespace geometry = sonarith::scene::ShapeGeometry;
    using sonarith::scene::IndexList;
    using sonarith::scene::Vec3;
    using sonarith::scene::Vertex;
    using sonarith::scene::VertexList;
    using scene_test::near;

    Vec3 positionOf (const Vertex& v) { return { v.position[0], v.position[1], v.position[2] }; }
    Vec3 normalOf (const Vertex& v) { return { v.normal[0], v.normal[1], v.normal[2] }; }

    // Uses exact comparisons, so every channel must be exactly 1.0.
    bool allWhite (const VertexList& vertices)
    {
        return std::all_of (vertices.begin(), vertices.end(),
                            [] (const Vertex& v) {
                                return v.colour[0] == 1.0f && v.colour[1] == 1.0f && v.colour[2] == 1.0f
                                        && v.colour[3] == 1.0f;
                            });
    }

    // An empty index list passes, which the line's case relies on.
    bool indicesBelow (const IndexList& indices, size_t count)
    {
        return std::all_of (indices.begin(), indices.end(), [count] (std::uint32_t i) { return i < count; });
    }

    struct FixedCase
    {
        const char* name;
        VertexList vertices;
        IndexList indices;
        size_t vertexCount, indexCount;
    };

    TEST (ShapeGeometry, FixedShapesHaveTheirCountsAndWhiteVertices)
    {
        const FixedCase cases[] = {
            { "line", geometry::lineVertices(), {}, 2, 0 },
            { "cube", geometry::cubeVertices(), geometry::cubeIndices(), 8, 24 },
            { "quad", geometry::quadVertices(), geometry::quadIndices(), 4, 6 },
            { "billboard", geometry::billboardVertices(), geometry::billboardIndices(), 4, 6 },
        };
        for (const FixedCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            EXPECT_EQ (c.vertices.size(), c.vertexCount);
            EXPECT_EQ (c.indices.size(), c.indexCount);
            EXPECT_TRUE (indicesBelow (c.indices, c.vertices.size()));
            EXPECT_TRUE (allWhite (c.vertices));
            // The fixed shapes carry zero normals, compared with zero tolerance.
            for (const Vertex& v : c.vertices)
                EXPECT_TRUE (near (normalOf (v), {}, 0.0f));
        }
    }

    TEST (ShapeGeometry, FixedListsInOrder)
    {
        const VertexList line = geometry::lineVertices();
        EXPECT_TRUE (near (positionOf (line[0]), { 0, 0, -1 }, 0.0f));
        EXPECT_TRUE (near (positionOf (line[1]), { 0, 0, 1 }, 0.0f));
        EXPECT_EQ (line[1].textureCoord[0], 1.0f);
        EXPECT_EQ (line[1].textureCoord[1], 1.0f);

        // The cube's edges: bottom square, uprights, top square; each joins two
        // corners one unit apart.
        const VertexList cube = geometry::cubeVertices();
        const IndexList edges = geometry::cubeIndices();
        // The 24 indices pair up as 12 edges.
        EXPECT_EQ (edges, (IndexList { 0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4 }));
        // With corners at ±0.5, each edge must come out exactly one unit long.
        for (size_t i = 0; i < edges.size(); i += 2)
            EXPECT_FLOAT_EQ ((positionOf (cube[edges[i]]) - positionOf (cube[edges[i + 1]])).length(), 1.0f);
        EXPECT_TRUE (near (positionOf (cube[0]), { -0.5f, -0.5f, -0.5f }, 0.0f));
        EXPECT_TRUE (near (positionOf (cube[6]), { 0.5f, 0.5f, 0.5f }, 0.0f));

        const VertexList quad = geometry::quadVertices();
        EXPECT_TRUE (near (positionOf (quad[1]), { -1, 1, 0 }, 0.0f));
        EXPECT_TRUE (near (positionOf (quad[3]), { 1, -1, 0 }, 0.0f));
        // The quad is two triangles sharing the diagonal from 1 to 3; the billboard's two
        // triangles share the diagonal from 0 to 2.
        EXPECT_EQ (geometry::quadIndices(), (IndexList { 0, 3, 1, 1, 3, 2 }));

        const VertexList billboard = geometry::billboardVertices();
        EXPECT_TRUE (near (positionOf (billboard[1]), { 0.5f, -0.5f, 0 }, 0.0f));
        EXPECT_EQ (billboard[3].textureCoord[1], 1.0f);
        EXPECT_EQ (geometry::billboardIndices(), (IndexList { 0, 1, 2, 0, 2, 3 }));
    }

    TEST (ShapeGeometry, SphereOfThirtyByThirty)
    {
        const VertexList vertices = geometry::sphereVertices (30, 30);
        const IndexList indices = geometry::sphereIndices (30, 30);
        // 30 steps give 31 vertices each way: the first and last rows sit at the poles and the
        // last column repeats the first. That makes 961 = 31 x 31 vertices, and 30 x 30 quads at 6
        // indices each give 5400 indices.
        ASSERT_EQ (vertices.size(), 961u);
        ASSERT_EQ (indices.size(), 5400u);
        EXPECT_TRUE (indicesBelow (indices, vertices.size()));
        EXPECT_TRUE (allWhite (vertices));

        for (const Vertex& v : vertices)
        {
            EXPECT_NEAR (positionOf (v).length(), 1.0f, 1.0e-6f);
            // Zero tolerance: each normal equals its position exactly, which holds on the unit
            // sphere.
            EXPECT_TRUE (near (normalOf (v), positionOf (v), 0.0f));
        }
        // Row 0 is the pole at y = 1 (v = 1), the last row the pole at y = -1.
        EXPECT_TRUE (near (positionOf (vertices[0]), { 0, 1, 0 }, 1.0e-6f));
        EXPECT_EQ (vertices[0].textureCoord[1], 1.0f);
        EXPECT_TRUE (near (positionOf (vertices[960]), { 0, -1, 0 }, 1.0e-6f));
        EXPECT_EQ (vertices[960].textureCoord[1], 0.0f);
        // Column 0 starts at -z; the last column repeats it with u = 1.
        const Vertex& equatorStart = vertices[15 * 31];
        const Vertex& equatorEnd = vertices[15 * 31 + 30];
        // Column j lies at angle -pi/2 + 2 pi j / 30, with x = cos and z = sin, so column 0 gives
        // (0, 0, -1).
        EXPECT_TRUE (near (positionOf (equatorStart), { 0, 0, -1 }, 1.0e-6f));
        EXPECT_TRUE (near (positionOf (equatorEnd), positionOf (equatorStart), 1.0e-6f));
        EXPECT_EQ (equatorStart.textureCoord[0], 0.0f);
        EXPECT_EQ (equatorEnd.textureCoord[0], 1.0f);
        // A quarter of the way round, at +x.
        EXPECT_TRUE (near (positionOf (vertices[15 * 31 + 7]),
                           { std::cos (-0.5f * 3.14159265f + 7 * 6.2831853f / 30), 0,
                             std::sin (-0.5f * 3.14159265f + 7 * 6.2831853f / 30) },
                           1.0e-5f));
        // The first band's first triangles.
        EXPECT_EQ ((IndexList (indices.begin(), indices.begin() + 6)), (IndexList { 0, 31, 32, 0, 32, 1 }));
    }

    TEST (ShapeGeometry, SphereTrianglesTurnTheSameWay)
    {
        // Every triangle that is not degenerate at a pole has its right-handed
        // normal pointing to the centre.
        const VertexList vertices = geometry::sphereVertices (12, 16);
        const IndexList indices = geometry::sphereIndices (12, 16);
        int checked = 0;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vec3 a = positionOf (vertices[indices[i]]), b = positionOf (vertices[indices[i + 1]]),
                       c = positionOf (vertices[indices[i + 2]]);
            const Vec3 n = (b - a).cross (c - a);
            // Triangles touching a pole collapse because a whole row sits at one point, so they
            // are skipped.
            if (n.length() < 1.0e-6f)
                continue;
            // a + b + c is three times the centroid, which points outward from the sphere's
            // centre. A negative dot product therefore means the normal faces inward.
            EXPECT_LT (n.dot (a + b + c), 0.0f) << "triangle " << i / 3;
            ++checked;
        }
        // 12 x 16 quads make 384 triangles, and more than 192 of them must survive the
        // degenerate-triangle skip.
        EXPECT_GT (checked, 12 * 16);
    }

    TEST (ShapeGeometry, LoudspeakerTori)
    {
        struct TorusCase
        {
            float major, minor;
            int ring;
            size_t vertices;
        };
        const TorusCase cases[] = {
            { 0.0f, 0.0f, 32, 192 },     { 0.04f, 0.006f, 32, 192 },  { 0.07f, 0.008f, 24, 144 },
            { 0.086f, 0.012f, 24, 144 }, { 0.133f, 0.019f, 64, 384 },
        };
        for (const TorusCase& c : cases)
        {
            SCOPED_TRACE (c.vertices);
            const VertexList vertices = geometry::torusVertices (c.major, c.minor, 6, c.ring);
            const IndexList indices = geometry::torusIndices (6, c.ring);
            // Unlike the sphere, the torus repeats no seam vertices, e.g. 6 x 32 = 192 vertices.
            // Each cell takes 6 indices.
            EXPECT_EQ (vertices.size(), c.vertices);
            EXPECT_EQ (indices.size(), 6 * 6 * (size_t) c.ring);
            EXPECT_TRUE (indicesBelow (indices, vertices.size()));
            EXPECT_TRUE (allWhite (vertices));
            for (const Vertex& v : vertices)
            {
                // On the tube: the distance from the ring circle is the minor radius.
                const Vec3 p = positionOf (v);
                // The ring circle lies in the xy plane around the z axis. The zero-radius case
                // puts every vertex at the origin, where both distances are 0.
                const float fromAxis = std::hypot (p.x, p.y);
                EXPECT_NEAR (std::hypot (fromAxis - c.major, p.z), c.minor, 1.0e-6f);
                EXPECT_TRUE (near (normalOf (v), {}, 0.0f));
            }
        }
    }

    TEST (ShapeGeometry, TorusAnglesAndWrap)
    {
        const VertexList vertices = geometry::torusVertices (1.0f, 0.25f, 4, 8);
        // Vertex i * 8 + j: tube angle 2 pi i / 4, ring angle 2 pi j / 8.
        const Vertex& v = vertices[1 * 8 + 2];
        // Texture coordinates hold the two angles in radians. Tube angle pi/2 puts the point 1 +
        // 0.25 cos(pi/2) = 1 from the axis and at z = 0.25 sin(pi/2) = 0.25. Ring angle pi/2 turns
        // it to +y.
        EXPECT_NEAR (v.textureCoord[0], 3.14159265f / 2, 1.0e-6f);
        EXPECT_NEAR (v.textureCoord[1], 3.14159265f / 2, 1.0e-6f);
        EXPECT_TRUE (near (positionOf (v), { 0, 1, 0.25f }, 1.0e-6f));
        EXPECT_TRUE (near (positionOf (vertices[0]), { 1.25f, 0, 0 }, 0.0f));

        // The last tube step and ring step join the first ones again.
        const IndexList indices = geometry::torusIndices (4, 8);
        // The last cell, tube step 3 and ring step 7, uses vertices 31 = 3 * 8 + 7, 7 (tube
        // wrapped to 0), 24 (ring wrapped to 0) and 0.
        const size_t last = indices.size() - 6;
        EXPECT_EQ ((IndexList (indices.begin() + (long) last, indices.end())), (IndexList { 31, 7, 24, 24, 7, 0 }));
    }

    TEST (ShapeGeometry, CountsBelowOneGiveEmptyLists)
    {
        // Zero and negative counts give empty vertex and index lists, not a partial shape.
        for (const int count : { 0, -1 })
        {
            SCOPED_TRACE (count);
            EXPECT_TRUE (geometry::sphereVertices (count, 30).empty());
            EXPECT_TRUE (geometry::sphereVertices (30, count).empty());
            EXPECT_TRUE (geometry::sphereIndices (count, 30).empty());
            EXPECT_TRUE (geometry::torusVertices (0.1f, 0.01f, count, 32).empty());
            EXPECT_TRUE (geometry::torusVertices (0.1f, 0.01f, 6, count).empty());
            EXPECT_TRUE (geometry::torusIndices (6, count).empty());
        }
    }

} // namespace
