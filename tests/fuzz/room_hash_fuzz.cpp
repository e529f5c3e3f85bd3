// Fuzz harness of the room hash loader; see room_hash_fuzz.h.
#include "room_hash_fuzz.h"

#include "planar_room.h"
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Flushes stderr so the message is written before the trap ends the process.
[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "room_hash fuzz: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void expect(bool holds, const char* what) {
  if (!holds) finding(what);
}

constexpr double kSource[3] = {0.7, -1.3, 0.4};
constexpr double kListener[3] = {0.0, 0.0, 0.0};
constexpr double kBox[3] = {4.0, 5.0, 3.0};
// Indexed by bits 1..2 of the control byte: control 0x05 gives (5 >> 1) & 3 = 2, so split_order 2
// and top_order 4.
constexpr int32_t kOrders[4][2] = {{1, 3}, {1, 4}, {2, 4}, {1, 2}};

// The room and configuration of a control byte.
struct FuzzRoom {
  planar_room::PlanarRoom room;
  zqengine_config cfg{};
  zqengine_geometry geometry{};

  explicit FuzzRoom(uint8_t control) {
    // Every band of wall w holds 0.9 - 0.1 * w: wall 0 gets 0.9, wall 1 gets 0.8, and so on.
    double walls[ZQENGINE_WALL_COUNT][ZQENGINE_BANDS];
    for (int w = 0; w < ZQENGINE_WALL_COUNT; ++w) {
      for (int b = 0; b < ZQENGINE_BANDS; ++b) walls[w][b] = 0.9 - 0.1 * w;
    }
    planar_room::add_box(room, kBox, walls, (control & kRoomFuzzNotObstructing) != 0 ? 0 : 1);
    const int32_t* orders = kOrders[(control >> kRoomFuzzOrdersShift) & 3];
    cfg.split_order = orders[0];
    cfg.top_order = orders[1];
    cfg.max_order = 4;
    cfg.response_length = 4096;
    cfg.listener_pose_mode = (control & kRoomFuzzPoseModeZero) != 0 ? 0 : 2;
    // cfg.faces points into this object's room, so the configuration is only usable while this
    // FuzzRoom lives.
    cfg.faces = room.head();
    for (int axis = 0; axis < 3; ++axis) {
      geometry.room_size[axis] = kBox[axis];
      geometry.source_position[axis] = kSource[axis];
      geometry.listener_position[axis] = kListener[axis];
    }
    // The member geometry is kept as well, because room_hash_fuzz_file points
    // work.current_geometry at it.
    cfg.geometry = geometry;
  }

  // Compares pointers, so a path step must name one of the room's own face objects, not an equal
  // copy.
  bool in_room(const zqengine_face* face) const {
    for (const zqengine_face* f = cfg.faces; f != nullptr; f = f->next) {
      if (f == face) return true;
    }
    return false;
  }
};

// One entry standing for a list the work area held before the load.
zqengine_chain_entry* sentinel_entry() {
  // calloc zeroes the entry, so its next is null. The entry only marks the list: a refused load
  // must leave work.visible_images pointing at it.
  auto* entry = static_cast<zqengine_chain_entry*>(std::calloc(1, sizeof(zqengine_chain_entry)));
  if (entry == nullptr) std::abort();
  entry->image = static_cast<zqengine_vecpnt*>(std::calloc(1, sizeof(zqengine_vecpnt)));
  if (entry->image == nullptr) std::abort();
  return entry;
}

}  // namespace

void room_hash_fuzz_one(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t control = data[0];
  std::vector<uint8_t> file(data + 1, data + size);
  // Appends the CRC low byte first, the same layout room_hash_fuzz_file uses.
  if ((control & kRoomFuzzAppendCrc) != 0) {
    const uint32_t crc = _csi(file.data(), static_cast<int32_t>(file.size()));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  }
  FuzzRoom fuzz(control);
  zqengine_work_area work{};
  zqengine_chain_entry* sentinel = sentinel_entry();
  work.visible_images = sentinel;

  const int32_t loaded = _load_room_hash_bytes(&fuzz.cfg, &work, kSource, kListener, file.data(), file.size());
  expect(loaded == 0 || loaded == 1, "result neither 0 nor 1");
  if (loaded == 0) {
    expect(work.visible_images == sentinel, "refused file changed the list");
  } else {
    for (const zqengine_chain_entry* e = work.visible_images; e != nullptr; e = e->next) {
      expect(e != sentinel, "loaded list kept the earlier entries");
      // Orders must fall in the half-open range [split_order, top_order).
      expect(e->order >= fuzz.cfg.split_order && e->order < fuzz.cfg.top_order, "entry outside the orders");
      expect(
          e->image != nullptr && std::isfinite(e->image->x) && std::isfinite(e->image->y) && std::isfinite(e->image->z),
          "entry without a finite image");
      int32_t length = 0;
      for (const zqengine_face_path* step = e->path; step != nullptr; step = step->next, ++length) {
        expect(fuzz.in_room(step->face), "path face outside the room");
      }
      // Each path step is one face, so a path must have exactly as many steps as the entry's
      // order.
      expect(length == e->order, "path length differs from the order");
      double bands[ZQENGINE_BANDS];
      _compute_strength(e, bands);
      for (double band : bands) expect(band >= 0.0 && band <= 1.0, "strength outside 0..1");
    }
  }
  // Runs after both outcomes, on whatever list work.visible_images now holds.
  _free_visibility_chain(&work);
}

std::vector<uint8_t> room_hash_fuzz_file(uint8_t control) {
  FuzzRoom fuzz(control);
  zqengine_work_area work{};
  work.current_geometry = &fuzz.geometry;
  work.listener_pose_mode = fuzz.cfg.listener_pose_mode;
  // The distance sound covers in 4096 samples at 48000 per second, matching cfg.response_length.
  work.max_path_length = 4096.0 / 48000.0 * ZQENGINE_SPEED_OF_SOUND;
  std::vector<uint8_t> file;
  // Searches orders 0 to top_order - 1; if the search fails, the empty file is returned.
  if (_mkup_visibility_chain(&fuzz.cfg, &work, kSource, 0, fuzz.cfg.top_order) != 0) return file;
  uint8_t* bytes = nullptr;
  size_t size = 0;
  // On success the saver hands over a buffer, which is copied into file and then released with
  // std::free.
  if (_serialise_visibility_chain(&fuzz.cfg, &work, kSource, &bytes, &size, nullptr) == 0) {
    file.assign(bytes, bytes + size);
    std::free(bytes);
    const uint32_t crc = _csi(file.data(), static_cast<int32_t>(file.size()));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  }
  _free_visibility_chain(&work);
  return file;
}
