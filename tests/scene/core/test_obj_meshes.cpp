// Completing an OBJ text's meshes for upload: colours, texture coordinates
// and normals, never NaN.
#include "scene/core/OBJShapeMeshes.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

    using sonarith::scene::ObjMesh;
    using sonarith::scene::Vec3;
    using sonarith::scene::Vertex;
    using scene_test::near;

    Vec3 normalOf (const Vertex& v) { return { v.normal[0], v.normal[1], v.normal[2] }; }

    // The text must outlive the call, because only its character pointer is passed on.
    std::vector<ObjMesh> build (const std::string& text) { return sonarith::scene::buildObjShapeMeshes (text.c_str()); }

    // Checks each float of each vertex (position, colour, texture coordinate and normal) and names
    // the mesh and the offending value on failure.
    testing::AssertionResult allFinite (const ObjMesh& mesh)
    {
        for (const Vertex& v : mesh.vertices)
            for (float f : { v.position[0], v.position[1], v.position[2], v.colour[0], v.colour[1], v.colour[2],
                             v.colour[3], v.textureCoord[0], v.textureCoord[1], v.normal[0], v.normal[1], v.normal[2] })
                if (! std::isfinite (f))
                    return testing::AssertionFailure() << "a vertex of \"" << mesh.name << "\" holds " << f;
        return testing::AssertionSuccess();
    }

    // With no vn, vt or colour in the text, the counterclockwise triangle in the x-y plane gets
    // the exact normal +z, the texture coordinate (0.5, 0.5) and an opaque white colour of all
    // ones.
    TEST (ObjMeshes, CounterClockwiseTriangleFacesItsViewer)
    {
        const auto meshes = build ("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
        ASSERT_EQ (meshes.size(), 1u);
        ASSERT_EQ (meshes[0].vertices.size(), 3u);
        for (const Vertex& v : meshes[0].vertices)
        {
            EXPECT_TRUE (near (normalOf (v), { 0, 0, 1 }, 0.0f));
            EXPECT_EQ (v.textureCoord[0], 0.5f);
            EXPECT_EQ (v.textureCoord[1], 0.5f);
            for (float c : v.colour)
                EXPECT_EQ (c, 1.0f);
        }
    }

    // Face normals are taken unnormalised, so their length is twice the triangle's area:
    // (1,0,0)×(0,1,0) = (0,0,1) and (0,0,-3)×(0,3,0) = (9,0,0). Vertex 4 lies only on the large
    // triangle, so its normal is +x alone.
    TEST (ObjMeshes, LargerTrianglesWeighMore)
    {
        // Vertex 1 is shared by a small triangle facing +z and a large one facing +x.
        const auto meshes = build ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -3\nv 0 3 0\nf 1 2 3\nf 1 4 5\n");
        ASSERT_EQ (meshes.size(), 1u);
        const Vec3 shared = normalOf (meshes[0].vertices[0]);
        // Face normals (0, 0, 1) and (9, 0, 0) summed, then normalised.
        EXPECT_TRUE (near (shared, Vec3 { 9, 0, 1 } / std::sqrt (82.0f)));
        EXPECT_TRUE (near (normalOf (meshes[0].vertices[3]), { 1, 0, 0 }));
    }

    // Every corner names both a vt and a vn, so the given values are kept as written.
    TEST (ObjMeshes, OwnNormalsAndTextureCoordinatesWhenEveryVertexHasThem)
    {
        const auto meshes = build ("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.1 0.2\nvn 0 1 0\n"
                                   "f 1/1/1 2/1/1 3/1/1\n");
        ASSERT_EQ (meshes.size(), 1u);
        for (const Vertex& v : meshes[0].vertices)
        {
            EXPECT_TRUE (near (normalOf (v), { 0, 1, 0 }, 0.0f));
            EXPECT_FLOAT_EQ (v.textureCoord[0], 0.1f);
            EXPECT_FLOAT_EQ (v.textureCoord[1], 0.2f);
        }
    }

    struct CompletionCase
    {
        const char* name;
        std::string text;
        Vec3 normal;    // of every vertex
        float textureU; // of every vertex
    };

    // When the summed direction is zero or not finite, the normal falls back to (0, 1, 0). That
    // happens for flat or single-point faces, for cross products that overflow at 3e38, and for
    // the tiny triangle, whose product of 1e-30 by 1e-30 underflows to zero in float. The other
    // cases still compute +z.
    TEST (ObjMeshes, FallbacksNeverGiveNaN)
    {
        const CompletionCase cases[] = {
            // Only some corners carry a texture coordinate: the given one would
            // belong to the wrong vertex, so every vertex takes the default.
            { "texture on some corners", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.9 0.9\nf 1 2/1 3\n", { 0, 0, 1 }, 0.5f },
            // All triangles of zero area: no direction to sum.
            { "zero area", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", { 0, 1, 0 }, 0.5f },
            { "one point", "v 3 3 3\nf 1 1 1\n", { 0, 1, 0 }, 0.5f },
            // Products of coordinates near the float limit overflow.
            { "huge coordinates", "v -3e38 0 0\nv 3e38 0 0\nv 3e38 3e38 0\nf 1 2 3\n", { 0, 1, 0 }, 0.5f },
            { "tiny triangle", "v 0 0 0\nv 1e-30 0 0\nv 1e-30 1e-30 0\nf 1 2 3\n", { 0, 1, 0 }, 0.5f },
            { "normal numbers naming nothing", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1//4 2//4 3//4\n", { 0, 0, 1 }, 0.5f },
            // A zero normal gives no direction: it is computed as if missing.
            { "zero normal", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n", { 0, 0, 1 }, 0.5f },
        };
        for (const CompletionCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto meshes = build (c.text);
            ASSERT_EQ (meshes.size(), 1u);
            EXPECT_TRUE (allFinite (meshes[0]));
            ASSERT_FALSE (meshes[0].vertices.empty());
            for (const Vertex& v : meshes[0].vertices)
            {
                EXPECT_TRUE (near (normalOf (v), c.normal));
                EXPECT_EQ (v.textureCoord[0], c.textureU);
            }
        }
    }

    // Only the vertices left without a usable normal are computed: a given normal is kept as
    // written, even when it disagrees with the face.
    TEST (ObjMeshes, GivenNormalsStayAndOnlyTheMissingOnesAreComputed)
    {
        struct Case
        {
            const char* name;
            std::string text;
            std::vector<Vec3> normals; // of the mesh's vertices, in their order
        };
        const Case cases[] = {
            { "the first corner's normal",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 1 0 0\nf 1//1 2 3\n",
              { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 } } },
            { "the last corner's normal",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 1 0\nf 1 2 3//1\n",
              { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 } } },
            // The first corner of a vertex decides: vertex 1 has none, vertex 3 keeps (0, 1, 0).
            { "a vertex's first corner decides",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 1 0\nvn 1 0 0\n"
              "f 1 2 3//1\nf 1//2 3//2 4//2\n",
              { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 0 } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto meshes = build (c.text);
            ASSERT_EQ (meshes.size(), 1u);
            EXPECT_TRUE (allFinite (meshes[0]));
            // Each distinct position used by a face becomes one vertex, in the order the cases
            // list them.
            ASSERT_EQ (meshes[0].vertices.size(), c.normals.size());
            for (size_t j = 0; j < c.normals.size(); ++j)
                EXPECT_TRUE (near (normalOf (meshes[0].vertices[j]), c.normals[j])) << "vertex " << j;
        }
    }

    // Null text, empty text and text with positions but no faces all give no meshes.
    TEST (ObjMeshes, NullOrEmptyTextGivesNoMeshes)
    {
        EXPECT_TRUE (sonarith::scene::buildObjShapeMeshes (nullptr).empty());
        EXPECT_TRUE (sonarith::scene::buildObjShapeMeshes ("").empty());
        sonarith::scene::WavefrontObjFile::Result result;
        result.problemLines = 3;
        // result arrives with problemLines already at 3 and ends as wasOk, so the call resets the
        // result it is given.
        EXPECT_TRUE (sonarith::scene::buildObjShapeMeshes ("v 1 2 3\n", &result).empty());
        EXPECT_TRUE (result.wasOk());
    }

    TEST (ObjMeshes, ReportsWhatTheReaderDropped)
    {
        sonarith::scene::WavefrontObjFile::Result result;
        // Only three vertices exist, so the four-corner face gives one triangle that is kept and
        // one that names the absent vertex 4; that one is dropped and counted.
        const auto meshes = sonarith::scene::buildObjShapeMeshes ("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3 4\n", &result);
        ASSERT_EQ (meshes.size(), 1u);
        EXPECT_EQ (meshes[0].indices.size(), 3u);
        EXPECT_EQ (result.droppedTriangles, 1);
        EXPECT_FALSE (result.wasOk());
    }

} // namespace
