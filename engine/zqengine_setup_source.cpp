// Source set-up: forgets the signal history and, in a room, builds the static
// part of the binaural response once, as partition spectra that
// _zqengine_produce_support convolves with the input every block. A caller's
// tail bank may supply those spectra instead.
//
// Stored partition j of a response buffer (elements jN..jN+N-1, the buffers
// being time-reversed) becomes support_spectra[j] through the partition
// placement and one forward transform; the way back is the backward
// transform, whose point (N + 1 + i) mod 2N divided by 2N is element jN + i.
#include "zqengine_render_internal.h"

#include <cstring>

namespace {

void clear_floats(float* samples, size_t count) { std::memset(samples, 0, count * sizeof(float)); }

// Response pair and partition marks back to zero.
void clear_response(zqengine_work_area* work) {
  const size_t length = static_cast<size_t>(work->response_length);
  clear_floats(work->response_left, length);
  clear_floats(work->response_right, length);
  std::memset(work->touched_partitions, 0, static_cast<size_t>(work->response_partitions));
}

// Every stored partition of response_left/right, present or not, placed
// into S0, transformed into S1 and kept as its support spectrum.
void support_from_response(zqengine_work_area* work) {
  const int32_t n = work->block_size;
  zqengine_complex* s0 = work->scratch_spectra[0];
  std::memset(s0, 0, _frame_bytes(work));  // placement rewrites the same points every time
  for (int32_t j = 0; j < work->response_partitions; ++j) {
    const size_t first = static_cast<size_t>(j) * static_cast<size_t>(n);
    _place_partition(s0, work->response_left + first, work->response_right + first, n);
    fftwf_execute(work->plan_s0_to_s1);
    std::memcpy(work->support_spectra[j], work->scratch_spectra[1], _frame_bytes(work));
  }
}

// The support spectra back in the time domain (time-reversed, like the
// response buffers), through S3 -> S2.
void support_into(zqengine_work_area* work, float* left, float* right) {
  const int32_t n = work->block_size;
  const float scale = 1.0f / (2.0f * static_cast<float>(n));
  const zqengine_complex* s2 = work->scratch_spectra[2];
  for (int32_t j = 0; j < work->response_partitions; ++j) {
    std::memcpy(work->scratch_spectra[3], work->support_spectra[j], _frame_bytes(work));
    fftwf_execute(work->plan_s3_to_s2);
    float* l = left + static_cast<size_t>(j) * static_cast<size_t>(n);
    float* r = right + static_cast<size_t>(j) * static_cast<size_t>(n);
    for (int32_t i = 0; i < n - 1; ++i) {
      l[i] = s2[n + 1 + i][0] * scale;
      r[i] = s2[n + 1 + i][1] * scale;
    }
    l[n - 1] = s2[0][0] * scale;
    r[n - 1] = s2[0][1] * scale;
  }
}

void keep_support_copy(zqengine_work_area* work) {
  const size_t bytes = static_cast<size_t>(work->response_length) * sizeof(float);
  std::memcpy(work->support_copy_left, work->response_left, bytes);
  std::memcpy(work->support_copy_right, work->response_right, bytes);
  work->support_copy_kept = 1;
}

// Orders split_order..top_order-1 for the set-up's geometry, with the
// listener's offset and rotation taken as zero (the static part serves every
// later pose), shelved and transformed.
void build_static_part(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  zqengine_geometry& g = *work->current_geometry;
  double offset[3], rotation[3];
  std::memcpy(offset, g.listener_offset, sizeof offset);
  std::memcpy(rotation, g.pose_rotation, sizeof rotation);
  std::memset(g.listener_offset, 0, sizeof g.listener_offset);
  std::memset(g.pose_rotation, 0, sizeof g.pose_rotation);

  clear_response(work);  // the build clears the lattice cells it uses itself
  _make_hrir_with_reflections(cfg, work, hrtf, nullptr, 1);
  std::memcpy(work->support_present, work->touched_partitions, static_cast<size_t>(work->response_partitions));
  std::memcpy(g.listener_offset, offset, sizeof offset);
  std::memcpy(g.pose_rotation, rotation, sizeof rotation);

  _tail_shelff_apply(cfg, work, hrtf);  // does nothing for a gain of 0
  if ((cfg->report_flags & ZQENGINE_FLAG_KEEP_SUPPORT) != 0) keep_support_copy(work);
  support_from_response(work);
  clear_response(work);
}

// The record's spectra are already in support_spectra; a shelf needs them in
// the time domain once, and so does the kept copy.
void finish_static_part_from_bank(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  if (cfg->tail_shelf_gain != 0.0) {  // NaN counts as not 0, as in a build
    support_into(work, work->response_left, work->response_right);
    _tail_shelff_apply(cfg, work, hrtf);
    support_from_response(work);
    clear_response(work);
  }
  if ((cfg->report_flags & ZQENGINE_FLAG_KEEP_SUPPORT) != 0) {
    support_into(work, work->support_copy_left, work->support_copy_right);
    work->support_copy_kept = 1;
  }
}

}  // namespace

int32_t _setup_free_field_source(zqengine_work_area* work) {
  _clear_input_history(work);
  std::memset(work->partition_frame, 0, _frame_bytes(work));
  return ZQENGINE_OK;
}

int32_t _setup_room_source(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                           const void* tail_bank, int32_t tail_bank_size) {
  _s0_internal_copy(cfg, work);
  _s0_hardwall_setup(cfg, work);
  work->direct_distance_now = -1.0;
  work->direct_elevation_now = 0.0;
  work->direct_azimuth_now = 0.0;

  // Band 0 stands for a wall only when the wall is flat across its bands.
  const uint8_t* record = work->all_walls_hard != 0 ? _locate_tail(cfg, tail_bank, tail_bank_size) : nullptr;

  const size_t n = static_cast<size_t>(work->block_size);
  for (float* block : {work->block_left, work->block_right, work->extra_left, work->extra_right}) {
    clear_floats(block, n);
  }
  _clear_input_history(work);

  if (record != nullptr && _load_tail_spectra(work, record) == 0) {
    finish_static_part_from_bank(cfg, work, hrtf);
  } else {
    build_static_part(cfg, work, hrtf);
  }
  return ZQENGINE_OK;
}
