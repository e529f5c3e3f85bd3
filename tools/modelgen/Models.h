// The scene's models, drawn from numbers alone so that every build makes the
// same texts.
#pragma once

#include "ObjWriter.h"

#include <string>

namespace modelgen
{

    // A stylised head around the origin: a latitude/longitude grid over an
    // ellipsoid with smooth features (nose towards +z, ears on +-x, top at +y),
    // quads between the rings and triangle fans at the poles, faces
    // counter-clockwise seen from outside, no normals.
    ObjWriter makeHead (const std::string& objectName, int rings, int segments);

    // The distance label for metres (1..5), flat in the plane y = 0 with normals
    // (0, 1, 0): object "Text" holds "<metres> m" in stroke glyphs, reading along
    // +x with its top towards -z; object "ArrowHorizontal.001" is an arrow along
    // +x from 0.04 to 0.98 times metres. Triangles face +y.
    ObjWriter makeDistanceLabel (int metres);

} // namespace modelgen
