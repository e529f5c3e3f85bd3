// The fixed geometry of the scene's mesh shapes, without OpenGL: vertex and
// index lists ready to upload. Every vertex is white (the colour comes from
// the program's "color" uniform) and has the normal (0, 0, 0) unless said
// otherwise. Indices are three per triangle, or two per segment for the
// shapes drawn as lines, each below the vertex count of its list.
#pragma once

#include "Vertex.h"

#include <cstdint>
#include <vector>

namespace sonarith::scene
{

    using VertexList = std::vector<Vertex>;
    using IndexList = std::vector<std::uint32_t>;

    namespace ShapeGeometry
    {
        // One segment of length 2 along z, from (0, 0, -1) with texture
        // coordinate (0, 0) to (0, 0, 1) with (1, 1); drawn without indices.
        VertexList lineVertices();

        // A unit cube centred on the origin, texture coordinates (0, 0), and its
        // twelve edges as 24 indices: bottom square, four uprights, top square.
        VertexList cubeVertices();
        IndexList cubeIndices();

        // A 2 x 2 square in the plane z = 0 (corners (-1, -1), (-1, 1), (1, 1),
        // (1, -1)) and its two triangles 0, 3, 1 and 1, 3, 2.
        VertexList quadVertices();
        IndexList quadIndices();

        // A 1 x 1 square in the plane z = 0 (corners (-0.5, -0.5), (0.5, -0.5),
        // (0.5, 0.5), (-0.5, 0.5)) and its two triangles 0, 1, 2 and 0, 2, 3.
        VertexList billboardVertices();
        IndexList billboardIndices();

        // A unit sphere of (rings + 1) (segments + 1) vertices: row i at the
        // polar angle i pi / rings (row 0 the pole at y = 1), column j at the
        // azimuth j 2 pi / segments - pi / 2 (the last column repeats the first
        // with u = 1); normal = position, texture coordinate (j / segments,
        // 1 - i / rings). Counts below 1 give an empty list.
        VertexList sphereVertices (int rings, int segments);

        // Two triangles per band and column, rings segments 6 indices. Each is
        // counter-clockwise seen from the centre: with back faces culled, a
        // camera outside sees the sphere's far side.
        IndexList sphereIndices (int rings, int segments);

        // A torus around the z axis, its ring in the x-y plane: tubeSegments
        // ringSegments vertices, vertex i ringSegments + j at the tube angle
        // c = 2 pi i / tubeSegments and the ring angle phi = 2 pi j / ringSegments,
        // at (cos phi rho, sin phi rho, minorRadius sin c) with
        // rho = majorRadius + minorRadius cos c; texture coordinate (phi, c).
        // Counts of 0 or less give an empty list.
        VertexList torusVertices (float majorRadius, float minorRadius, int tubeSegments, int ringSegments);

        // Two triangles per tube and ring step, wrapping round in both
        // directions: 6 tubeSegments ringSegments indices.
        IndexList torusIndices (int tubeSegments, int ringSegments);

        // The drag handle's arrow along +z: a square shaft 0.02 wide from z = 0
        // to 0.66 (vertices 0 to 7), the cone's base centre (8) and its rim of
        // ten points of radius 0.06 at z = 0.66 (9 to 18, the first at +y), and
        // the tip at z = 0.81 (19); texture coordinate (1, 1).
        VertexList arrowVertices();

        // Its 30 triangles: the shaft's foot and four sides, the cone's base
        // and its ten sides.
        IndexList arrowIndices();

        // Two edges of the 2 x 2 square of quadVertices, as two segments from
        // its corner (-1, 1): the top edge to (1, 1) and the left edge to
        // (-1, -1). Drawn around a plane handle, its two outer edges.
        VertexList quadBorderVertices();
        IndexList quadBorderIndices();
    } // namespace ShapeGeometry

} // namespace sonarith::scene
