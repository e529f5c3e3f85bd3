// Free-field rendering: the direct path alone, by the HRIR pair of the
// measured direction nearest to the source. Two roads:
//
// - partitioned: the input frame's spectrum joins a delay line of Q spectra
//   (Q = hrir_partitions); each block sums input x conj(HRIR partition) over
//   the Q partitions of a direction and transforms back once. Cross-fading
//   renders the previous block's direction as well and blends the two;
// - sample by sample: a time-varying FIR whose head and onset delay move
//   linearly from the previous block's direction (and gain) to this one's.
//
// The first block after preparation or a flush starts from this block's
// direction and gain, so nothing ramps from a gain the caller never set.
#include "zqengine_render_internal.h"

#include <cstring>

namespace {

// This block's direction and gain; before the first block they also stand
// for the previous block's.
void begin_block(const zqengine_config* cfg, zqengine_work_area* work) {
  std::memcpy(work->current_direction, cfg->geometry.source_position, sizeof work->current_direction);
  work->current_gain = static_cast<float>(cfg->direct_gain);
  if (work->started == 0) {
    std::memcpy(work->previous_direction, work->current_direction, sizeof work->previous_direction);
    work->previous_gain = work->current_gain;
  }
}

void finish_block(zqengine_work_area* work, zqengine_info* info) {
  std::memcpy(work->previous_direction, work->current_direction, sizeof work->previous_direction);
  work->previous_gain = work->current_gain;
  work->started = 1;
  if (info != nullptr) info->response_end = ZQENGINE_INFO_FREE_FIELD;
}

int32_t check_hash(const zqengine_work_area* work, const zqengine_hrtf_data* hrtf, const zqengine_hrtf_hash* hash) {
  if (hash == nullptr) return ZQENGINE_OK;
  if (hash->kind_tag != ZQENGINE_TAG_HRTF_HASH) return ZQENGINE_ERR_HASH_NOT_READY;
  if (hash->block_size != work->block_size || hash->sample_rate != hrtf->sample_rate ||
      hash->hrir_length != hrtf->hrir_length || hash->hrir_count != hrtf->hrir_count) {
    return ZQENGINE_ERR_HASH_MISMATCH;
  }
  return ZQENGINE_OK;
}

// Spectrum of HRIR partition e = Q - j of direction k taken backwards
// (sample eN - 1 - i at position i, 0 past the HRIR's end), placed like a
// response partition. partition_spectrum holds the reversed samples until
// the transform overwrites it; partition_frame was cleared before the run.
const float* hrir_partition_spectrum(zqengine_work_area* work, const zqengine_hrtf_data* hrtf, int32_t k, int32_t j) {
  const int32_t n = work->block_size, h = hrtf->hrir_length;
  float* reversed_left = work->partition_spectrum[0];
  float* reversed_right = reversed_left + n;
  const int64_t last = static_cast<int64_t>(work->hrir_partitions - j) * n - 1;
  // Positions before `first` lie past the HRIR's end.
  const int64_t beyond = last - h + 1;
  const int32_t first = beyond <= 0 ? 0 : (beyond >= n ? n : static_cast<int32_t>(beyond));
  const float* left = hrtf->hrirs_left[k];
  const float* right = hrtf->hrirs_right[k];
  for (int32_t i = 0; i < first; ++i) reversed_left[i] = reversed_right[i] = 0.0f;
  for (int32_t i = first; i < n; ++i) {
    reversed_left[i] = left[last - i];
    reversed_right[i] = right[last - i];
  }
  _place_partition(work->partition_frame, reversed_left, reversed_right, n);
  fftwf_execute(work->plan_partition_forward);
  return work->partition_spectrum[0];
}

// One direction's render of the block: the sum over the Q partitions, the
// output filter, the backward transform into `output` (through `plan`).
void render_direction(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                      const zqengine_hrtf_hash* hash, int32_t k, zqengine_complex* accumulator, fftwf_plan plan) {
  const int32_t q = work->hrir_partitions, points = 2 * work->block_size;
  std::memset(accumulator, 0, _frame_bytes(work));
  if (hash == nullptr) std::memset(work->partition_frame, 0, _frame_bytes(work));
  for (int32_t j = 0; j < q; ++j) {
    // Partition Q-1-j meets the input spectrum of Q-1-j blocks ago.
    const float* x = work->input_spectra[_ring_position(static_cast<int64_t>(work->spectrum_slot) + j, q)][0];
    const float* h = hash != nullptr ? hash->spectra[k][j] : hrir_partition_spectrum(work, hrtf, k, j);
    _spectrum_mac_conj(accumulator[0], x, h, points);
  }
  if (cfg->output_filter != nullptr) _apply_output_filter(accumulator[0], cfg->output_filter, points);
  fftwf_execute(plan);
}

// The newest input frame's spectrum into the delay line.
void advance_delay_line(zqengine_work_area* work) {
  const int32_t q = work->hrir_partitions;
  work->spectrum_slot = _ring_position(static_cast<int64_t>(work->spectrum_slot) + 1, q);
  fftwf_execute(work->plan_input_forward);
  std::memcpy(work->input_spectra[_ring_position(static_cast<int64_t>(work->spectrum_slot) - 1, q)],
              work->input_frame_spectrum, _frame_bytes(work));
}

// The block just rendered becomes the lower half of the next input frame.
void shift_input_frame(zqengine_work_area* work) {
  const size_t half = static_cast<size_t>(work->block_size) * sizeof(zqengine_complex);
  std::memcpy(work->input_frame, work->input_frame + work->block_size, half);
}

}  // namespace

int32_t _render_free_field_partitioned(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                                       const zqengine_hrtf_hash* hash, float* left, float* right, zqengine_info* info) {
  const int32_t status = check_hash(work, hrtf, hash);
  if (status != ZQENGINE_OK) return status;

  begin_block(cfg, work);
  const int32_t previous = _retrieve_hrir_index(hrtf, work->previous_direction);
  const int32_t current = _retrieve_hrir_index(hrtf, work->current_direction);
  // The delay line and the input frame advance whatever happens, so that a
  // refused block does not shift the blocks after it.
  advance_delay_line(work);
  if (current < 0 || current >= hrtf->hrir_count) {
    shift_input_frame(work);
    return ZQENGINE_ERR_PROCESSING;
  }

  const int32_t n = work->block_size;
  // Cross-fading from the previous direction; with no measured pair near it
  // the previous render counts as silence and the block fades in.
  const int32_t fade = work->started != 0 ? cfg->crossfade_length : 0;
  const bool previous_rendered = fade > 0 && previous >= 0 && previous < hrtf->hrir_count;
  if (previous_rendered) {
    render_direction(cfg, work, hrtf, hash, previous, work->previous_accumulator, work->plan_previous_backward);
  } else {
    std::memset(work->previous_output, 0, _frame_bytes(work));
  }
  render_direction(cfg, work, hrtf, hash, current, work->current_accumulator, work->plan_current_backward);

  const float scale = 1.0f / (2.0f * static_cast<float>(n));
  const zqengine_complex* now = work->current_output + n;
  const zqengine_complex* before = work->previous_output + n;
  const float gain_now = work->current_gain, gain_before = work->previous_gain;
  for (int32_t p = 0; p < fade; ++p) {
    const float w = static_cast<float>(p) / static_cast<float>(fade);
    const float before_weight = (1.0f - w) * gain_before, now_weight = w * gain_now;
    left[p] = (now_weight * now[p][0] + before_weight * before[p][0]) * scale;
    right[p] = -(now_weight * now[p][1] + before_weight * before[p][1]) * scale;
  }
  for (int32_t p = fade; p < n; ++p) {
    left[p] = gain_now * now[p][0] * scale;
    right[p] = -(gain_now * now[p][1]) * scale;
  }

  shift_input_frame(work);
  finish_block(work, info);
  return ZQENGINE_OK;
}

int32_t _render_free_field_sample_by_sample(zqengine_config* cfg, zqengine_work_area* work,
                                            const zqengine_hrtf_data* hrtf, float* left, float* right,
                                            zqengine_info* info) {
  begin_block(cfg, work);
  const int32_t current = _retrieve_hrir_index(hrtf, work->current_direction);
  if (current < 0 || current >= hrtf->hrir_count) return ZQENGINE_ERR_PROCESSING;
  int32_t previous = _retrieve_hrir_index(hrtf, work->previous_direction);
  float start_gain = work->previous_gain;
  if (previous < 0 || previous >= hrtf->hrir_count) {
    // No measured pair near the previous direction: fade in on this one.
    previous = current;
    start_gain = 0.0f;
  }

  const zqengine_moving_head ears[2] = {
      {hrtf->onsets_left[previous], hrtf->onsets_left[current], hrtf->heads_left[previous], hrtf->heads_left[current],
       start_gain, work->current_gain},
      {hrtf->onsets_right[previous], hrtf->onsets_right[current], hrtf->heads_right[previous],
       hrtf->heads_right[current], start_gain, work->current_gain}};
  if (_begin_direct_path(work, hrtf->head_taps, ears, 1.0f) == 0) {
    // An onset the input ring cannot reach back to, or a head length the
    // set cannot have: silence (the block was cleared), counted.
    _diag_count(ZQDIAG_NAN_ATTACK);
    return ZQENGINE_ERR_PROCESSING;
  }
  // Sliced, it stays begun for _zqengine_render_direct_slice.
  if (cfg->slice_direct_path == 0) _render_whole_direct_path(work, left, right);
  finish_block(work, info);
  return ZQENGINE_OK;
}
