// Fuzz harness of the scene's OBJ reader; see obj_reader_fuzz.h.
#include "obj_reader_fuzz.h"

#include "scene/core/OBJShapeMeshes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using sonarith::scene::ObjMesh;
using sonarith::scene::WavefrontObjFile;

// Flushes stderr before the trap so the message reaches the log before the process stops.
[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "obj_reader fuzz: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void expect(bool holds, const char* what) {
  if (!holds) finding(what);
}

// Checks all eight floats of each completed vertex (position, texture coordinate and normal). The
// mesh's positions are already required to be finite, so a non-finite value found here comes from
// completion.
void check_completed(const ObjMesh& mesh) {
  for (const sonarith::scene::Vertex& v : mesh.vertices) {
    const float values[] = {v.position[0],     v.position[1], v.position[2], v.textureCoord[0],
                            v.textureCoord[1], v.normal[0],   v.normal[1],   v.normal[2]};
    for (float f : values) expect(std::isfinite(f), "non-finite value in a completed vertex");
  }
}

}  // namespace

void obj_reader_fuzz_one(const uint8_t* data, size_t size) {
  // Empty input has no control byte, so the reader is not run at all.
  if (size < 1) return;
  const uint8_t control = data[0];
  // The view covers exactly the size - 1 bytes after the control byte; a NUL byte inside them
  // stays in the view.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Only bit 0 is tested. The material branch returns here, so none of the OBJ checks below run
  // for it.
  if ((control & kObjFuzzMaterialLibrary) != 0) {
    const auto materials = WavefrontObjFile::parseMaterialLibrary(WavefrontObjFile::splitLines(text));
    expect(!materials.empty() && materials.front().name.empty(), "material list without its unnamed first entry");
    return;
  }

  WavefrontObjFile reader;
  const WavefrontObjFile::Result result = reader.parseObjText(text);
  expect(result.problemLines >= 0 && result.droppedTriangles >= 0, "negative problem counts");
  // A problem description and a problem-free result exclude each other: wasOk() must be true
  // exactly when firstProblem is empty.
  expect(result.wasOk() == result.firstProblem.empty(), "problem counted without a description, or the reverse");
  for (const WavefrontObjFile::Shape& shape : reader.shapes) {
    const WavefrontObjFile::Mesh& mesh = shape.mesh;
    expect(mesh.indices.size() % 3 == 0, "partial triangle");
    // Indices are unsigned, so only the upper bound needs a check; each must be below
    // positions.size().
    for (uint32_t index : mesh.indices) expect(index < mesh.positions.size(), "index past the mesh's vertices");
    expect(mesh.normals.empty() || mesh.normals.size() == mesh.positions.size(),
           "normals that do not stand one beside each position");
    expect(mesh.texCoords.size() <= mesh.positions.size(), "more texture coordinates than positions");
    for (const auto& p : mesh.positions) expect(p.isFinite(), "non-finite position in a mesh");

    // Completion must keep the mesh's shape: 4 positions with indices {0,1,2,0,2,3} must give 4
    // vertices and the same six indices.
    const ObjMesh completed = sonarith::scene::completeObjMesh(shape);
    expect(completed.vertices.size() == mesh.positions.size() && completed.indices == mesh.indices,
           "completion changed the mesh");
    check_completed(completed);
  }
}
