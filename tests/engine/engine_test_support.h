// Shared fixtures for the engine tests: a configuration that passes every
// check, and hand-made engine objects tagged as prepared.
#ifndef ENGINE_TEST_SUPPORT_H
#define ENGINE_TEST_SUPPORT_H

#include "zqengine.h"

#include <cstring>

namespace engine_test {

constexpr int32_t kBlock = 256;
constexpr int32_t kResponse = 4096;
constexpr int32_t kMaxOrder = 8;
constexpr int32_t kHrirLength = 256;

// A shoebox room of 6 x 8 x 3 m with the source inside; passes all checks.
inline zqengine_config valid_config() {
  zqengine_config cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.block_size = kBlock;
  cfg.split_order = 2;
  cfg.top_order = 4;
  cfg.max_order = kMaxOrder;
  cfg.response_length = kResponse;
  cfg.room_mode = 1;
  cfg.interpolate_direct = 1;
  cfg.listener_pose_mode = 2;
  cfg.distance_softening = 1.0;
  cfg.min_distance = 0.1;
  cfg.max_distance = 3.08567758e16;
  cfg.support_gain = 1.0;
  cfg.direct_gain = 1.0;
  cfg.geometry.room_size[0] = 6.0;
  cfg.geometry.room_size[1] = 8.0;
  cfg.geometry.room_size[2] = 3.0;
  cfg.geometry.source_position[0] = 1.0;
  cfg.geometry.source_position[1] = -2.0;
  cfg.geometry.source_position[2] = 0.5;
  for (auto& wall : cfg.wall_reflectance) {
    for (double& coefficient : wall) coefficient = 0.5;
  }
  for (double& gain : cfg.order_gain) gain = 1.0;
  return cfg;
}

// An HRTF set record tagged as prepared, with sizes but no arrays.
inline zqengine_hrtf_data tagged_hrtf(int32_t hrir_length = kHrirLength, int32_t hrir_count = 10) {
  zqengine_hrtf_data hrtf;
  std::memset(&hrtf, 0, sizeof hrtf);
  hrtf.kind_tag = ZQENGINE_TAG_HRTF_DATA;
  hrtf.hrir_count = hrir_count;
  hrtf.sample_rate = 48000;
  hrtf.hrir_length = hrir_length;
  hrtf.candidates_per_cell = 3;
  hrtf.head_taps = 32;
  return hrtf;
}

// A work-area record tagged as prepared for valid_config(), borrowing a pool
// (owns_memory 0) and holding no arrays.
inline zqengine_work_area tagged_work_area() {
  zqengine_work_area work;
  std::memset(&work, 0, sizeof work);
  work.kind_tag = ZQENGINE_TAG_WORK_AREA;
  work.block_size = kBlock;
  work.response_length = kResponse;
  work.exhq_output = 0;
  work.room_mode = 1;
  work.max_order = kMaxOrder;
  work.response_partitions = kResponse / kBlock;
  work.hrir_length = kHrirLength;  // tagged_hrtf()'s
  return work;
}

}  // namespace engine_test

#endif  // ENGINE_TEST_SUPPORT_H
