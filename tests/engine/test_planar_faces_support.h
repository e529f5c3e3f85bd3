// Fixtures for the planar-face tests: a 4 x 5 x 3 m box given both as a
// shoebox room and as six planar faces with the same walls, an HRTF set
// whose responses differ from direction to direction (so an image heard from
// the wrong direction shows), and a bench that runs the visibility search
// on its own.
#ifndef TEST_PLANAR_FACES_SUPPORT_H
#define TEST_PLANAR_FACES_SUPPORT_H

#include "planar_room.h"
#include "test_image_sources_support.h"
#include "zqengine_planar_faces.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace engine_test {

// Every 30 degrees at five elevations and the poles, each direction with its
// own onset and gains.
inline SyntheticHrtf& directional_hrtf() {
  static SyntheticHrtf set(kImpulseRate, kImpulseLength, [] {
    auto directions = SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 0);
    for (size_t k = 0; k < directions.size(); ++k) {
      directions[k].onset_left = static_cast<int>(k % 7);
      directions[k].onset_right = static_cast<int>((k * 3) % 11);
      directions[k].gain_left = 0.5f + 0.01f * static_cast<float>(k);
      directions[k].gain_right = 1.0f - 0.007f * static_cast<float>(k);
    }
    return directions;
  }());
  return set;
}

constexpr double kBoxSize[3] = {4.0, 5.0, 3.0};

// The box as a shoebox room: listener at the centre, a source off every
// symmetry plane, each wall with its own coefficients (varying across bands
// when `banded`), no wall mixing, no jitter; orders 0..1 rebuilt, 2..3
// static.
inline zqengine_config box_config(int32_t response_length, bool banded) {
  zqengine_config cfg = valid_config();
  cfg.response_length = response_length;
  cfg.split_order = 2;
  cfg.top_order = 4;
  cfg.max_order = 4;
  cfg.listener_pose_mode = 2;
  cfg.wall_mixing = 0.0;
  cfg.delay_jitter = 0.0;
  for (int axis = 0; axis < 3; ++axis) cfg.geometry.room_size[axis] = kBoxSize[axis];
  cfg.geometry.source_position[0] = 0.7;
  cfg.geometry.source_position[1] = -1.3;
  cfg.geometry.source_position[2] = 0.4;
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    for (int band = 0; band < ZQENGINE_BANDS; ++band) {
      cfg.wall_reflectance[wall][band] = 0.9 - 0.1 * wall - (banded ? 0.006 * band : 0.0);
    }
  }
  for (int order = 0; order < ZQENGINE_MAX_ORDERS; ++order) cfg.order_gain[order] = 1.0 - 0.1 * order;
  return cfg;
}

// The same box as six faces carrying the walls' coefficients.
inline void add_box_faces(planar_room::PlanarRoom& room, const zqengine_config& cfg, int32_t obstructing = 1) {
  planar_room::add_box(room, cfg.geometry.room_size, cfg.wall_reflectance, obstructing);
}

// cfg with the box's six faces (added to room) as its faces.
inline zqengine_config with_box_faces(planar_room::PlanarRoom& room, zqengine_config cfg) {
  add_box_faces(room, cfg);
  cfg.faces = room.head();
  return cfg;
}

// A work area prepared for cfg on which the visibility search runs alone.
class SearchBench : public BuildBench {
 public:
  explicit SearchBench(const zqengine_config& config) : BuildBench(config) {
    if (status == ZQENGINE_OK) {
      _s0_internal_copy(&cfg, &work);
      work.max_path_length = 1000.0;
    }
  }
  ~SearchBench() { _free_visibility_chain(&work); }

  // Runs the search for the configuration's source; entries per order.
  std::map<int, int> search(int32_t first_order, int32_t order_bound) {
    _s0_internal_copy(&cfg, &work);
    const double* source = cfg.geometry.source_position;
    EXPECT_EQ(_mkup_visibility_chain(&cfg, &work, source, first_order, order_bound), 0);
    EXPECT_EQ(work.image_tree, nullptr);
    std::map<int, int> counts;
    for (const zqengine_chain_entry* e = work.visible_images; e != nullptr; e = e->next) ++counts[e->order];
    return counts;
  }
};

}  // namespace engine_test

#endif  // TEST_PLANAR_FACES_SUPPORT_H
