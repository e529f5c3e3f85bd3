// Fuzz harness of the scene's OBJ reader and its vertex completion.
//
// Input: one control byte, then the text.
//   bit 0   the text is a material library (MTL) instead of an OBJ text
//   other bits are ignored
// A NUL byte in the text ends it, as it ends a text from memory.
#ifndef SONARITH_OBJ_READER_FUZZ_H
#define SONARITH_OBJ_READER_FUZZ_H

#include <cstddef>
#include <cstdint>

enum : uint8_t {
  kObjFuzzMaterialLibrary = 1,
};

// Runs one input; traps (a fuzz finding) when the reader breaks a promise:
// an index that names no vertex of its mesh, a partial triangle, normals
// other than none or one per position, more texture coordinates than
// positions, a non-finite vertex value
// in a completed mesh, or a result that counts no problem although a
// triangle was dropped.
void obj_reader_fuzz_one(const uint8_t* data, size_t size);

#endif  // SONARITH_OBJ_READER_FUZZ_H
