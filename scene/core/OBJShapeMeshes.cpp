/*
 * Turns an OBJ text into meshes ready to upload. buildObjShapeMeshes parses the text, and
 * completeObjMesh makes one vertex per position with a white colour, a texture coordinate and a
 * normal. A vertex keeps the text's normal when it is finite and of non-zero length; otherwise it
 * takes one that completeNormals builds from the triangles around it.
 */
#include "OBJShapeMeshes.h"

namespace sonarith::scene
{

    namespace
    {
        // A normal the text gives that points somewhere.
        bool isGiven (const WavefrontObjFile::Mesh& mesh, size_t j)
        {
            Vec3 unit;
            // The normalised copy is discarded. Only the test of whether normalising succeeds
            // counts.
            return j < mesh.normals.size() && mesh.normals[j].isFinite() && normalise (mesh.normals[j], unit);
        }

        // The normals of the mesh's vertices: the given ones, and the computed
        // ones for the vertices without.
        std::vector<Vec3> completeNormals (const WavefrontObjFile::Mesh& mesh)
        {
            std::vector<Vec3> sums (mesh.positions.size());
            // A trailing group of fewer than three indices is skipped. Each index is taken to be
            // below positions.size().
            for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            {
                const Vec3 a = mesh.positions[mesh.indices[i]];
                const Vec3 b = mesh.positions[mesh.indices[i + 1]];
                const Vec3 c = mesh.positions[mesh.indices[i + 2]];
                // Not normalised: larger triangles weigh more.
                const Vec3 faceNormal = (a - b).cross (a - c);
                // A non-finite face normal is left out, so it cannot spoil the sums of its three
                // vertices.
                if (! faceNormal.isFinite())
                    continue;
                for (size_t k = 0; k < 3; ++k)
                    sums[mesh.indices[i + k]] += faceNormal;
            }

            std::vector<Vec3> normals (sums.size());
            for (size_t j = 0; j < sums.size(); ++j)
                if (isGiven (mesh, j))
                    normals[j] = mesh.normals[j];
                else if (! normalise (sums[j], normals[j]))
                    normals[j] = { 0.0f, 1.0f, 0.0f };
            return normals;
        }
    } // namespace

    ObjMesh completeObjMesh (const WavefrontObjFile::Shape& shape)
    {
        const WavefrontObjFile::Mesh& mesh = shape.mesh;
        const size_t count = mesh.positions.size();
        // Texture coordinates are used only when there is exactly one per position, so that index
        // j matches.
        const bool ownTexCoords = mesh.texCoords.size() == count;
        const std::vector<Vec3> normals = completeNormals (mesh);

        ObjMesh result;
        result.name = shape.name;
        result.indices = mesh.indices;
        result.vertices.reserve (count);
        for (size_t j = 0; j < count; ++j)
        {
            const Vec3 p = mesh.positions[j];
            const Vec2 uv = ownTexCoords ? mesh.texCoords[j] : Vec2 { 0.5f, 0.5f };
            const Vec3 n = normals[j];
            result.vertices.push_back (
                    { { p.x, p.y, p.z }, { 1.0f, 1.0f, 1.0f, 1.0f }, { uv.x, uv.y }, { n.x, n.y, n.z } });
        }
        return result;
    }

    std::vector<ObjMesh> buildObjShapeMeshes (const char* objText, WavefrontObjFile::Result* result)
    {
        std::vector<ObjMesh> meshes;
        WavefrontObjFile reader;
        // A null text is read as empty, which yields no shapes.
        const WavefrontObjFile::Result report = reader.parseObjText (objText != nullptr ? objText : "");
        for (const WavefrontObjFile::Shape& shape : reader.shapes)
            meshes.push_back (completeObjMesh (shape));
        if (result != nullptr)
            *result = report;
        return meshes;
    }

} // namespace sonarith::scene
