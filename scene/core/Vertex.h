// The vertex of every scene mesh, as the vertex buffers hold it: 48 bytes,
// four float fields, tightly packed (the attribute pointers use stride 48
// and offsets 0, 12, 28 and 36).
#pragma once

#include <cstddef>

namespace sonarith::scene
{

    struct Vertex
    {
        float position[3];
        float colour[4];       // red, green, blue, alpha in 0..1
        float textureCoord[2]; // u, v
        float normal[3];       // (0, 0, 0) where a shape has no normals
    };

    static_assert (sizeof (Vertex) == 48);
    static_assert (offsetof (Vertex, colour) == 12);
    static_assert (offsetof (Vertex, textureCoord) == 28);
    static_assert (offsetof (Vertex, normal) == 36);

} // namespace sonarith::scene
