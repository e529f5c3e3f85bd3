// Seed inputs of the OBJ reader harness: the forms of faces, names and
// numbers the reader accepts, a small head and a label from the model
// generator, the malformed corners and numbers it must survive, and a
// material library.
#include "fuzz_seeds.h"
#include "obj_reader_fuzz.h"

#include "Models.h"

#include <algorithm>
#include <string>

namespace {

// The control byte 0, then the text.
fuzz_seed obj(const std::string& name, const std::string& text) {
  fuzz_seed seed{name, std::vector<uint8_t>(text.size() + 1, 0)};
  std::copy(text.begin(), text.end(), seed.bytes.begin() + 1);
  return seed;
}

fuzz_seed material_library(const std::string& name, const std::string& text) {
  fuzz_seed seed = obj(name, text);
  seed.bytes[0] = kObjFuzzMaterialLibrary;
  return seed;
}

const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

}  // namespace

std::vector<fuzz_seed> fuzz_seed_inputs() {
  return {
      obj("triangle", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"),
      obj("named_polygons", square + "v -1 0.5 0\no quad\nf 1 2 3 4\ng five sided\nf 1 2 3 4 5\ng\nf 3 4 5\n"),
      obj("texture_and_normal_forms", square + "vt 0.25 0.75 0.9\nvt 1 1\nvn 0 0 1\nf 1/1 2/2 3/1\nf 1//1 3//1 4//1\n"
                                               "f 2/1/1 3/2/1 4/1/1\n"),
      obj("relative_numbers", square + "f -4 -3 -2 -1\nvt 0 0\nf -4/-1 -3/-1 -2/-1\n"),
      obj("small_head", modelgen::makeHead("head", 6, 8).text()),
      obj("label_2m", modelgen::makeDistanceLabel(2).text()),
      obj("trailing_blanks_and_comments", square + "f 1 2 3  \nf 1 3 4 # corner\nf 2 3 4#c\n"),
      obj("normals_on_some_corners", square + "vn 0 0 1\nvn 1 x 0\nf 1//1 2 3\nf 1 3//2 4\n"),
      obj("malformed_numbers",
          "v nan 0 0\nv 1e39 0 0\nv 1 x 0\nv +-1 2 3\nv 1 2 3\nv 4 5 6\nv 7 8 9\n"
          "f 1 2 3\nf 5 6 7\nf 5 - 6\nf 5 6 7a\n"),
      obj("windows_line_ends_and_tabs", "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nf\t1\t2\t3\r\n\rf 3 2 1\r"),
      obj("materials_from_memory", "mtllib scene.mtl\n" + square + "usemtl red\nf 1 2 3\nusemtl\nf 1 3 4\n"),
      obj("indices_naming_nothing", square + "f 0 1 2\nf 1 2 9\nf -9 1 2\nf 1 2 2147483648\nf 1/1/1/1 2 3\n"),
      obj("ends_at_nul", square + "f 1 2" + std::string(1, '\0') + " 3 4\n"),
      obj("short_faces_and_zero_area", square + "o short\nf 1 2\nf 3\no flat\nf 1 1 1\nf 1 2 2\n"),
      material_library("material_library",
                       "Ns 5\nnewmtl red\nKd 1 0 0\nmap_Kd red.png\nillum 2\n"
                       "newmtl blue\nKd 0 0 1\nILLUM 3\nKa x y z\n"),
  };
}
