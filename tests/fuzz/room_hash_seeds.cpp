// Seed inputs of the room hash loader harness: the files the search of the
// fuzz room writes for each configuration, whole or with the CRC left to the
// harness, and a few altered ones (cut tables, a stray face index, content
// past the tables, another listener, a flipped CRC).
#include "fuzz_seeds.h"
#include "room_hash_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The fuzz room's file for a control byte; stops the tool when there is none.
std::vector<uint8_t> room_file(uint8_t control) {
  std::vector<uint8_t> file = room_hash_fuzz_file(control);
  if (file.empty()) {
    std::fprintf(stderr, "no room hash file for control %u\n", control);
    std::abort();
  }
  return file;
}

// A seed whose body is the file without its CRC (the harness appends it),
// after an optional change.
fuzz_seed with_crc_appended(const std::string& name, uint8_t control,
                            const std::function<void(std::vector<uint8_t>&)>& change = nullptr) {
  std::vector<uint8_t> body = room_file(control);
  body.resize(body.size() - 4);
  if (change) change(body);
  body.insert(body.begin(), static_cast<uint8_t>(control | kRoomFuzzAppendCrc));
  return {name, body};
}

fuzz_seed whole_file(const std::string& name, uint8_t control,
                     const std::function<void(std::vector<uint8_t>&)>& change = nullptr) {
  std::vector<uint8_t> body = room_file(control);
  if (change) change(body);
  body.insert(body.begin(), static_cast<uint8_t>(control & ~kRoomFuzzAppendCrc));
  return {name, body};
}

uint8_t orders(int index) { return static_cast<uint8_t>(index << kRoomFuzzOrdersShift); }

}  // namespace

std::vector<fuzz_seed> fuzz_seed_inputs() {
  const uint8_t pose_zero = kRoomFuzzPoseModeZero, open_faces = kRoomFuzzNotObstructing;
  return {
      whole_file("orders_1_3", orders(0)),
      whole_file("orders_1_4", orders(1)),
      with_crc_appended("orders_2_4_crc_by_harness", orders(2)),
      with_crc_appended("orders_1_2_pose_zero", orders(3) | pose_zero),
      with_crc_appended("open_faces", orders(0) | open_faces),
      whole_file("crc_flipped", orders(0), [](std::vector<uint8_t>& f) { f.back() ^= 1; }),
      with_crc_appended("cut_in_the_paths", orders(1), [](std::vector<uint8_t>& f) { f.resize(f.size() - 3); }),
      with_crc_appended("cut_in_the_vertices", orders(0), [](std::vector<uint8_t>& f) { f.resize(200); }),
      with_crc_appended("stray_face_index", orders(0), [](std::vector<uint8_t>& f) { f.back() = 0xC0; }),
      with_crc_appended("content_past_the_tables", orders(0), [](std::vector<uint8_t>& f) { f.push_back(0x5A); }),
      with_crc_appended("listener_elsewhere", orders(0), [](std::vector<uint8_t>& f) { f[47] = 0x3F; }),
      with_crc_appended("entry_count_large", orders(0), [](std::vector<uint8_t>& f) { f[15] = 0x7F; }),
  };
}
