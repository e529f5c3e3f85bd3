// The plug-in's engine instances as its room rebuild configures them: the
// room instance (both qualities) and the standard-quality direct instance,
// for the engine tests and the benchmarks. Plain engine records, no test
// framework.
#ifndef PLUGIN_INSTANCE_CONFIGS_H
#define PLUGIN_INSTANCE_CONFIGS_H

#include "zqengine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace plugin_configs {

// The parameters' default room: 12 x 18 x 8 m, walls left, right, front,
// back, ceiling, floor.
constexpr double kDefaultRoomSize[3] = {12.0, 18.0, 8.0};
constexpr double kDefaultWalls[ZQENGINE_WALL_COUNT] = {0.75, 0.75, 0.7, 0.7, 0.5, 0.4};

// Frame length N = 256 x floor(rate / 44100).
inline int32_t frame_length(int32_t rate) { return 256 * (rate / 44100); }

// Room instance for a room of room_size (width, length, height; metres)
// with each wall flat at its value. support_gain is the one the audio
// callback writes for "roomGain" 0 dB (+6 dB in standard quality).
inline zqengine_config room_instance(int32_t rate, bool high_quality, const double room_size[3],
                                     const double walls[ZQENGINE_WALL_COUNT]) {
  const int32_t n = frame_length(rate);
  zqengine_config cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.block_size = n;
  cfg.split_order = 1;
  cfg.top_order = 48;
  cfg.max_order = 48;
  cfg.response_length = n * (4 * rate / n + 1);
  cfg.room_mode = 1;
  cfg.interpolate_direct = high_quality ? 1 : 0;
  cfg.listener_pose_mode = 2;
  cfg.distance_softening = 1.0;
  cfg.max_distance = 3.08567758e16;
  cfg.exhq_output = high_quality ? 1 : 0;
  cfg.direct_gain = 1.0;
  cfg.delay_jitter = 0.1;
  cfg.tail_shelf_frequency = 20000.0;  // "cutOff_freq" default; the shelf gain 0 dB runs no filter
  const double standard_source[3] = {0.125, 0.5, 0.275}, standard_listener[3] = {0.575, 0.68, -0.145};
  const double high_listener[3] = {0.00018, 0.00001, -0.00003};
  for (int axis = 0; axis < 3; ++axis) {
    cfg.geometry.room_size[axis] = room_size[axis];
    cfg.geometry.source_position[axis] = high_quality ? 0.0 : standard_source[axis];
    cfg.geometry.listener_position[axis] = high_quality ? high_listener[axis] : standard_listener[axis];
  }
  for (int w = 0; w < ZQENGINE_WALL_COUNT; ++w) {
    std::fill(std::begin(cfg.wall_reflectance[w]), std::end(cfg.wall_reflectance[w]), walls[w]);
  }
  std::fill(std::begin(cfg.order_gain), std::end(cfg.order_gain), 1.0);
  if (!high_quality) {
    cfg.order_gain[0] = 0.0;
    cfg.order_gain[1] = static_cast<double>(0.5012f);
    cfg.order_gain[2] = static_cast<double>(0.7079f);
  }
  cfg.support_gain = high_quality ? 1.0 : static_cast<double>(1.9952624f);  // 10^(6/20)
  return cfg;
}

inline zqengine_config default_room_instance(int32_t rate, bool high_quality) {
  return room_instance(rate, high_quality, kDefaultRoomSize, kDefaultWalls);
}

// Direct instance (standard quality only): a free field, sample by sample.
inline zqengine_config direct_instance(int32_t rate) {
  const int32_t n = frame_length(rate);
  zqengine_config cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.block_size = n;
  cfg.split_order = 1;
  cfg.top_order = 1;
  cfg.max_order = 1;
  cfg.response_length = 16 * n;
  cfg.room_mode = 0;
  cfg.interpolate_direct = 1;
  cfg.listener_pose_mode = 0;
  cfg.crossfade_length = n < 256 ? 3 * n / 4 : 192;
  cfg.exhq_output = 1;
  cfg.direct_gain = 1.0;
  for (double& size : cfg.geometry.room_size) size = 3.08567758e16;
  return cfg;
}

}  // namespace plugin_configs

#endif  // PLUGIN_INSTANCE_CONFIGS_H
