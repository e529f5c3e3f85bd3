// The direct path rendered sample by sample: a time-varying FIR whose
// coefficients move linearly from the block's start head (times its gain) to
// its end head (times its gain), fed by a fractional-delay read of the input
// ring whose delay moves linearly from the start delay to the end delay.
// A block is begun once (path ends, coefficients, primed history) and its
// samples rendered after that, all at once or in slices: the state between
// samples is the work area's direct_path, so slices give the same samples
// to the bit as a whole block.
//
// Runs on the audio thread: nothing is allocated (the state is sized by the
// largest head), nothing is printed (events are counted).
#include "zqengine_internal.h"

#include <cmath>
#include <cstring>

namespace {

// Direction of the direct path in the listener's frame, its length, and the
// segment along which occluders weaken it, for one geometry snapshot.
struct direct_path {
  double direction[3];
  double length;
  double segment_start[3], segment_vector[3];
};

direct_path direct_path_of(const zqengine_geometry& g, int32_t pose_mode) {
  direct_path path;
  if (pose_mode == 0) {
    // The source is moved and turned into the listener's frame; occlusion
    // runs from there to listener_position.
    _pose_into_listener_frame(&g, g.source_position, path.direction);
    path.length = std::hypot(path.direction[0], path.direction[1], path.direction[2]);
    for (int i = 0; i < 3; ++i) {
      path.segment_start[i] = path.direction[i];
      path.segment_vector[i] = g.listener_position[i] - path.direction[i];
    }
    return path;
  }
  // Pose mode 2: room coordinates; the translation turns the direction but
  // does not lengthen the path.
  double relative[3];
  for (int i = 0; i < 3; ++i) {
    relative[i] = g.source_position[i] - (g.listener_position[i] + g.listener_offset[i]);
    path.segment_start[i] = g.source_position[i];
    path.segment_vector[i] = -relative[i];
  }
  path.length = std::hypot(relative[0], relative[1], relative[2]);
  _pose_rotate_transposed(g.pose_rotation, relative, path.direction);
  for (int i = 0; i < 3; ++i) path.direction[i] += g.pose_translation[i];
  return path;
}

// One end of the block: the path's ear delays (samples), its gain and the
// nearest measured direction.
struct path_end {
  double delay_left, delay_right;
  float gain;
  int32_t hrir;
};

// Resolves one end of the block from one geometry snapshot: occluders placed
// for the pose (plane recomputed, projections left as the latest build set
// them), direction and length, occlusion, distance law, nearest measurement,
// ear delays. False (and the event counted) when the path cannot be rendered.
bool resolve_path_end(const zqengine_config* cfg, const zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                      const zqengine_geometry* geometry, float block_gain, path_end* end) {
  const int32_t pose_mode = work->listener_pose_mode;
  _place_occluders(cfg->occluders, geometry, pose_mode);
  for (zqengine_occluder* occ = cfg->occluders; occ != nullptr; occ = occ->next) {
    if (_occluder_takes_part(occ)) _occluder_update_plane(occ, 0);
  }
  const direct_path path = direct_path_of(*geometry, pose_mode);
  // Extreme coordinates can overflow the length: such a path cannot be
  // rendered.
  if (!std::isfinite(path.length)) {
    _diag_count(ZQDIAG_NAN_ATTACK);
    return false;
  }
  const double* s = path.segment_start;
  const double* t = path.segment_vector;
  const double occlusion = _occlusion_strength(cfg->occluders, s[0], s[1], s[2], t[0], t[1], t[2]);
  const double gain = occlusion * _distance_gain(cfg->distance_softening, cfg->min_distance, path.length) *
                      static_cast<double>(block_gain);
  end->hrir = _retrieve_hrir_index(hrtf, path.direction);
  if (end->hrir < 0 || end->hrir >= hrtf->hrir_count) {
    _diag_count(ZQDIAG_RH02);  // no measured direction within reach
    return false;
  }
  const double travel = path.length / ZQENGINE_SPEED_OF_SOUND * hrtf->sample_rate;
  end->delay_left = hrtf->onsets_left[end->hrir] + travel;
  end->delay_right = hrtf->onsets_right[end->hrir] + travel;
  end->gain = static_cast<float>(gain);
  return true;
}

void clear_block(float* samples, int32_t count) { std::memset(samples, 0, static_cast<size_t>(count) * sizeof(float)); }

}  // namespace

int32_t _moving_head_delay_limit(const zqengine_work_area* work, int32_t head_taps) {
  return work->ring_length - work->block_size - head_taps - ZQ_READ_TAPS_AFTER - 1;
}

int32_t _begin_moving_head(const zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head* ear,
                           zqengine_direct_ear* state) {
  const int32_t n = work->block_size, taps = head_taps;
  // Cleared: the vector sums read whole groups of eight past the taps.
  std::memset(state, 0, sizeof *state);
  if (taps < 1 || taps > ZQ_MAX_HEAD_TAPS || ear->head_start == nullptr || ear->head_end == nullptr) return 0;
  // Negated tests: NaN fails them. A delay the ring cannot hold is not
  // rendered; every delay within the limit reads only written samples.
  const double limit = _moving_head_delay_limit(work, taps);
  if (!(ear->delay_start >= 0.0 && ear->delay_start <= limit && ear->delay_end >= 0.0 && ear->delay_end <= limit)) {
    return 0;
  }

  const double step = (ear->delay_end - ear->delay_start) / n;
  for (int32_t t = 0; t < taps; ++t) {
    state->coefficients[t] = ear->head_start[t] * ear->gain_start;
    state->increments[t] = (ear->head_end[t] * ear->gain_end - state->coefficients[t]) / static_cast<float>(n);
  }
  // Delayed input, newest first from the slot: the input j samples before
  // the block, delayed by the start delay extrapolated backwards with the
  // block's own step. Each value is stored twice (at slot and slot + taps)
  // so the taps read one straight run.
  float positions[ZQ_MAX_HEAD_TAPS];
  for (int32_t j = 0; j < taps; ++j) positions[j] = static_cast<float>(j * (step - 1.0) - n - ear->delay_start);
  _direct_reads(work, positions, taps, state->history);
  for (int32_t j = 0; j < taps; ++j) state->history[j + taps] = state->history[j];
  state->delay_start = ear->delay_start;
  state->delay_step = step;
  state->slot = 0;
  return 1;
}

int32_t _render_moving_head(const zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head* ear,
                            float* out) {
  zqengine_direct_ear state;
  if (_begin_moving_head(work, head_taps, ear, &state) == 0) {
    clear_block(out, work->block_size);
    return 0;
  }
  _direct_samples(work, head_taps, &state, 0, work->block_size, out);
  return 1;
}

int32_t _begin_direct_path(zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head ears[2],
                           float output_gain) {
  zqengine_direct_path& path = work->direct_path;
  path.state = ZQENGINE_DIRECT_NONE;
  path.next = 0;
  path.head_taps = head_taps;
  path.output_gain = output_gain;
  if (_begin_moving_head(work, head_taps, &ears[0], &path.ears[0]) == 0 ||
      _begin_moving_head(work, head_taps, &ears[1], &path.ears[1]) == 0) {
    return 0;
  }
  path.state = ZQENGINE_DIRECT_BEGUN;
  return 1;
}

void _continue_direct_path(zqengine_work_area* work, int32_t first, int32_t end, float* left, float* right) {
  zqengine_direct_path& path = work->direct_path;
  float* outs[2] = {left, right};
  for (int32_t ear = 0; ear < 2; ++ear) {
    _direct_samples(work, path.head_taps, &path.ears[ear], first, end, outs[ear]);
    for (int32_t i = 0; i < end - first; ++i) outs[ear][i] *= path.output_gain;
  }
  path.next = end;
}

void _render_whole_direct_path(zqengine_work_area* work, float* left, float* right) {
  _continue_direct_path(work, 0, work->block_size, left, right);
  work->direct_path.state = ZQENGINE_DIRECT_NONE;
}

int32_t _begin_eXHQ_output(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  work->direct_path.state = ZQENGINE_DIRECT_NONE;
  if (work->room_mode != 1 || work->current_geometry == nullptr || work->previous_geometry == nullptr) return 0;

  // Before the first snapshot the block starts where it ends.
  const zqengine_geometry* start_geometry =
      work->snapshot_taken != 0 ? work->previous_geometry : work->current_geometry;
  path_end start, end;
  if (!resolve_path_end(cfg, work, hrtf, start_geometry, work->previous_gain, &start)) return 0;
  if (!resolve_path_end(cfg, work, hrtf, work->current_geometry, work->current_gain, &end)) return 0;

  // clang-format off
  const zqengine_moving_head ears[2] = {
      {start.delay_left,  end.delay_left,  hrtf->heads_left[start.hrir],  hrtf->heads_left[end.hrir],  start.gain, end.gain},
      {start.delay_right, end.delay_right, hrtf->heads_right[start.hrir], hrtf->heads_right[end.hrir], start.gain, end.gain}};
  // clang-format on
  if (_begin_direct_path(work, hrtf->head_taps, ears, static_cast<float>(cfg->order_gain[0])) == 0) {
    // A path longer than the input ring holds (or a head the set cannot
    // have): the block stays silent in both ears.
    _diag_count(ZQDIAG_NAN_ATTACK);
    return 0;
  }
  return 1;
}

void _produce_eXHQ_output(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  const int32_t n = work->block_size;
  if (work->extra_left == nullptr || work->extra_right == nullptr) return;
  if (_begin_eXHQ_output(cfg, work, hrtf) == 0) {
    clear_block(work->extra_left, n);
    clear_block(work->extra_right, n);
    return;
  }
  _render_whole_direct_path(work, work->extra_left, work->extra_right);
}
