// The configuration checks every work-area call runs, in this order: values
// are finite (nvalid), ranges hold (sanity, which then clamps the wall
// coefficients), the source lies inside a shoebox room (xrange), and the
// configuration matches the work area (walign). Plus the two steps of the
// same family: copying the geometry into the work area and the hard-wall flag.
#include "zqengine_internal.h"

#include <cmath>
#include <cstdint>

namespace {

bool all_finite(const double* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

bool in_unit_range(double value) { return value >= 0.0 && value <= 1.0; }  // NaN fails

bool order_in_range(int32_t order) { return order >= 1 && order <= ZQENGINE_MAX_ORDERS; }

}  // namespace

int _s0_nvalid_check(const zqengine_config* cfg) {
  // Infinities are refused with NaN: no later stage can turn an infinite
  // position, angle or gain into a meaningful index, loop count or sample.
  const double scalars[] = {cfg->source_orientation, cfg->distance_softening, cfg->min_distance,
                            // clang-format off
                            cfg->max_distance,       cfg->support_gain,       cfg->direct_gain,
                            cfg->delay_jitter,       cfg->wall_mixing,        cfg->reserved_ratio};
  if (!all_finite(scalars, sizeof scalars / sizeof scalars[0])) return -1;
  const zqengine_geometry& g = cfg->geometry;
  const double* vectors[] = {g.room_size,       g.source_position, g.listener_position, g.reserved_vector,
                             g.listener_offset, g.pose_rotation,   g.pose_translation};
  for (const double* vector : vectors) {
    // clang-format on
    if (!all_finite(vector, 3)) return -1;
  }
  // Wall coefficients only refuse NaN: the clamp brings infinities to 0 or 1.
  for (const auto& wall : cfg->wall_reflectance) {
    for (double coefficient : wall) {
      if (std::isnan(coefficient)) return -1;
    }
  }
  if (!all_finite(cfg->order_gain, ZQENGINE_MAX_ORDERS)) return -1;
  return 0;
}

int _s0_sanity_check(zqengine_config* cfg) {
  if (cfg->response_length <= 0 || cfg->block_size <= 0) return -1;
  for (double side : cfg->geometry.room_size) {
    if (!(side > 0.0)) return -1;
  }
  if (!order_in_range(cfg->split_order) || !order_in_range(cfg->top_order)) return -1;
  if (cfg->block_size % 2 != 0) return -1;
  if (!order_in_range(cfg->max_order) || cfg->max_order < cfg->split_order || cfg->max_order < cfg->top_order) {
    return -1;
  }
  if (cfg->response_length % cfg->block_size != 0) return -1;
  // Compared as unsigned, so negative values fail.
  if (static_cast<uint32_t>(cfg->room_mode) > 1u || static_cast<uint32_t>(cfg->interpolate_direct) > 1u ||
      static_cast<uint32_t>(cfg->exhq_output) > 2u) {
    return -1;
  }
  if (cfg->crossfade_length < 0 || cfg->crossfade_length > cfg->block_size) return -1;
  if ((static_cast<uint32_t>(cfg->listener_pose_mode) & ~2u) != 0u) return -1;
  if (!in_unit_range(cfg->delay_jitter) || !in_unit_range(cfg->wall_mixing) || !in_unit_range(cfg->reserved_ratio)) {
    return -1;
  }
  // Every range test passed: clamp the wall coefficients in the caller's record.
  for (auto& wall : cfg->wall_reflectance) {
    for (double& coefficient : wall) {
      if (coefficient < 0.0 || std::isnan(coefficient)) coefficient = 0.0;
      if (coefficient > 1.0) coefficient = 1.0;
    }
  }
  return 0;
}

int _s0_xrange_check(const zqengine_config* cfg) {
  if (cfg->faces != nullptr) return 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double half = 0.5 * cfg->geometry.room_size[axis];
    const double position = cfg->geometry.source_position[axis];
    if (!(position >= -half && position <= half)) return -1;
  }
  return 0;
}

int _s0_walign_check(const zqengine_config* cfg, const zqengine_work_area* work) {
  if (work->max_order < cfg->split_order || work->max_order < cfg->top_order) return -1;
  if (work->block_size != cfg->block_size || work->response_length != cfg->response_length ||
      work->exhq_output != cfg->exhq_output || work->room_mode != cfg->room_mode) {
    return -1;
  }
  return 0;
}

void _s0_internal_copy(const zqengine_config* cfg, zqengine_work_area* work) {
  if (work->current_geometry != nullptr) *work->current_geometry = cfg->geometry;
  work->listener_pose_mode = cfg->listener_pose_mode;
}

void _s0_hardwall_setup(const zqengine_config* cfg, zqengine_work_area* work) {
  int32_t hard = 1;
  for (const auto& wall : cfg->wall_reflectance) {
    for (double coefficient : wall) {
      if (coefficient != wall[0]) hard = 0;
    }
  }
  work->all_walls_hard = hard;
}

int32_t _check_configuration(zqengine_config* cfg) {
  if (_s0_nvalid_check(cfg) != 0) return ZQENGINE_ERR_NAN;
  if (_s0_sanity_check(cfg) != 0) return ZQENGINE_ERR_CONFIG_RANGE;
  if (_s0_xrange_check(cfg) != 0) return ZQENGINE_ERR_OUTSIDE_ROOM;
  return ZQENGINE_OK;
}

int32_t _check_configuration_for(zqengine_config* cfg, const zqengine_work_area* work) {
  const int32_t status = _check_configuration(cfg);
  if (status != ZQENGINE_OK) return status;
  if (_s0_walign_check(cfg, work) != 0) return ZQENGINE_ERR_WORK_AREA_MISMATCH;
  return ZQENGINE_OK;
}

int32_t _open_work_area_call(zqengine_config* cfg, const zqengine_work_area* work) {
  if (work->kind_tag != ZQENGINE_TAG_WORK_AREA) return ZQENGINE_ERR_WORK_AREA_NOT_READY;
  return _check_configuration_for(cfg, work);
}
