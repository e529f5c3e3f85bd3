// The plug-in's engine instances (processor/EngineInstances.h) in the
// parameters' default settings, for the engine tests and the benchmarks.
#ifndef PLUGIN_INSTANCE_CONFIGS_H
#define PLUGIN_INSTANCE_CONFIGS_H

#include "processor/EngineInstances.h"
#include "zqengine.h"

#include <algorithm>

namespace plugin_configs {

// The parameters' default room: 12 x 18 x 8 m, walls left, right, front,
// back, ceiling, floor.
constexpr double kDefaultRoomSize[3] = {12.0, 18.0, 8.0};
constexpr double kDefaultWalls[ZQENGINE_WALL_COUNT] = {0.75, 0.75, 0.7, 0.7, 0.5, 0.4};

// Frame length N = 256 x floor(rate / 44100).
inline int32_t frame_length(int32_t rate) { return 256 * (rate / 44100); }

// Room instance for a room of room_size (width, length, height; metres)
// with each wall flat at its value and the shelf parameters at their
// defaults (0 dB, 20000 Hz: no filter). support_gain is the one the audio
// callback writes for "roomGain" 0 dB (+6 dB in standard quality).
inline zqengine_config room_instance(int32_t rate, bool high_quality, const double room_size[3],
                                     const double walls[ZQENGINE_WALL_COUNT]) {
  qev::engine::RoomSettings room{};
  std::copy(room_size, room_size + 3, room.size);
  std::copy(walls, walls + ZQENGINE_WALL_COUNT, room.walls);
  room.shelfGain = 0.0;
  room.shelfFrequency = 20000.0;
  zqengine_config cfg = qev::engine::roomInstance(rate, frame_length(rate), !high_quality, room);
  cfg.support_gain = high_quality ? 1.0 : static_cast<double>(1.9952624f);  // 10^(6/20)
  return cfg;
}

inline zqengine_config default_room_instance(int32_t rate, bool high_quality) {
  return room_instance(rate, high_quality, kDefaultRoomSize, kDefaultWalls);
}

// Direct instance (standard quality only): a free field, sample by sample,
// at the "HRTFGain" default of 0 dB.
inline zqengine_config direct_instance(int32_t rate) { return qev::engine::directInstance(frame_length(rate), 1.0); }

}  // namespace plugin_configs

#endif  // PLUGIN_INSTANCE_CONFIGS_H
