// The part of the scene's OBJ shape that needs no OpenGL: an OBJ text read
// into meshes whose vertices are complete and ready to upload. Every vertex
// is white; it takes the text's texture coordinate when every vertex of its
// mesh has one, otherwise (0.5, 0.5). It keeps the normal the text gives it;
// a vertex without one (or with one of zero length) gets a computed normal:
// the sum of the area-weighted normals (A - B) x (A - C) of the triangles
// around it, normalised, or (0, 1, 0) where that sum is zero. No NaN reaches
// a mesh.
#pragma once

#include "Vertex.h"
#include "WavefrontObjFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonarith::scene
{

    struct ObjMesh
    {
        std::string name;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices; // three per triangle, each below vertices.size()
    };

    // One mesh per shape of the reader, in its order.
    ObjMesh completeObjMesh (const WavefrontObjFile::Shape& shape);

    // Reads a NUL-terminated OBJ text from memory and completes its meshes. A
    // null or empty text gives none. When result is given it receives the
    // reader's report.
    std::vector<ObjMesh> buildObjShapeMeshes (const char* objText, WavefrontObjFile::Result* result = nullptr);

} // namespace sonarith::scene
