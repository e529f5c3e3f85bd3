// Input submission and the static-part convolution: the delay line of input
// spectra and the uniformly partitioned frequency-domain convolution of the
// input history with the static part of the response.
//
// Positions never grow without bound: samples_in stays in 0..ring_length-1
// and spectrum_slot in 0..spectra-1, both advanced as non-negative
// remainders, so a host that keeps calling for days (2^31 samples is 12.4 h
// at 48 kHz) never drives an index negative.
//
// Frame layout (2N complex points): the input frame holds the last 2N input
// samples, oldest first, as real parts. Stored response partition j (time
// reversed) meets the input spectrum of P-1-j blocks ago; the sum of
// input x conj(partition) over the present partitions, transformed back, gives
// the block's output at points N..2N-1 with no latency inside the block.
//
// Spreading: every stored partition but the last meets input of one block
// ago or older, so the next block's sum over them may be gathered ahead, a
// slice per host callback, in S4 (_zqengine_advance_support). The sum is
// always taken in increasing stored partition order, gathered ahead or not,
// so the result is the same to the bit.
//
// A flush clears nothing (flushed_blocks marks the history as silence).
// The partitions that meet input from before it are the lowest stored
// ones: the sum starts after them. A cleared history would have added
// products of zero there, and such products leave a sum that starts at +0
// at +0: the result is the same to the bit.
#include "zqengine_internal.h"

#include <cstring>

namespace {

// What was gathered ahead came from the history just forgotten (and a
// set-up rebuilds the static part it was made with); a block's direct path
// read it.
void forget_derived_state(zqengine_work_area* work) {
  work->support_ahead_state = ZQENGINE_AHEAD_NONE;
  work->support_ahead_next = 0;
  work->direct_path.state = ZQENGINE_DIRECT_NONE;
}

}  // namespace

void _clear_input_history(zqengine_work_area* work) {
  const size_t frame_bytes = _frame_bytes(work);
  if (work->input_ring != nullptr) {
    std::memset(work->input_ring, 0, static_cast<size_t>(work->ring_length) * sizeof(float));
  }
  const int32_t spectra = work->room_mode == 0 ? work->hrir_partitions : work->response_partitions;
  if (work->input_spectra != nullptr) {
    for (int32_t j = 0; j < spectra; ++j) {
      if (work->input_spectra[j] != nullptr) std::memset(work->input_spectra[j], 0, frame_bytes);
    }
  }
  if (work->room_mode == 0 && work->input_frame != nullptr) std::memset(work->input_frame, 0, frame_bytes);
  forget_derived_state(work);
  work->flushed_blocks = 0;
}

void _forget_input_history(zqengine_work_area* work) {
  forget_derived_state(work);
  work->flushed_blocks = work->ring_length / work->block_size;
}

namespace {

// Writes one block into the input ring at the current position and advances
// it; returns where the block went. The ring length is a multiple of N, so a
// block-aligned position never runs past the end.
int32_t write_into_ring(zqengine_work_area* work, const float* input) {
  const int32_t n = work->block_size, ring = work->ring_length;
  int32_t position = _ring_position(work->samples_in, ring);
  position -= position % n;
  std::memcpy(work->input_ring + position, input, static_cast<size_t>(n) * sizeof(float));
  work->samples_in = _ring_position(static_cast<int64_t>(position) + n, ring);
  if (work->flushed_blocks > 0) --work->flushed_blocks;  // overwritten: no longer from before the flush
  return position;
}

// Real samples into the real parts of count frame points, imaginary parts 0.
void load_real(zqengine_complex* frame, const float* samples, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    frame[i][0] = samples[i];
    frame[i][1] = 0.0f;
  }
}

void submit_room(zqengine_config* cfg, zqengine_work_area* work, const float* input) {
  _s0_internal_copy(cfg, work);
  const int32_t n = work->block_size, spectra = work->response_partitions;
  work->spectrum_slot = _ring_position(static_cast<int64_t>(work->spectrum_slot) + 1, spectra);

  // The last 2N samples: the previous block, then this one.
  const int32_t newest = write_into_ring(work, input);
  const int32_t previous = _ring_position(static_cast<int64_t>(newest) - n, work->ring_length);
  zqengine_complex* frame = work->scratch_spectra[0];
  if (_held_ring_samples(work) >= 2 * n) {
    load_real(frame, work->input_ring + previous, n);
  } else {
    std::memset(frame, 0, static_cast<size_t>(n) * sizeof(zqengine_complex));  // the block before a flush
  }
  load_real(frame + n, work->input_ring + newest, n);
  fftwf_execute(work->plan_s0_to_s1);

  // The newest spectrum goes one slot behind spectrum_slot: slot
  // (spectrum_slot + i) mod P then holds the one from P - 1 - i blocks ago.
  const int32_t newest_slot = work->spectrum_slot == 0 ? spectra - 1 : work->spectrum_slot - 1;
  std::memcpy(work->input_spectra[newest_slot], work->scratch_spectra[1], _frame_bytes(work));

  // What S4 gathered was for this block; a second block submitted before
  // its support was produced makes it stale.
  work->support_ahead_state =
      work->support_ahead_state == ZQENGINE_AHEAD_GATHERING ? ZQENGINE_AHEAD_READY : ZQENGINE_AHEAD_NONE;
}

void submit_free_field(zqengine_work_area* work, const float* input) {
  const int32_t n = work->block_size;
  write_into_ring(work, input);
  // The lower half keeps the previous block (moved down after each render).
  load_real(work->input_frame + n, input, n);
}

// acc += input spectrum x conj(support spectrum) over the stored partitions
// first..end-1 that hold static content, in increasing order, for the block
// `ahead` blocks after the newest submitted one (0 or 1), whose delay-line
// position is slot: stored partition j meets slot (j + slot) mod P.
// Partitions that meet input from before a flush are passed over. Stops
// once `budget` present partitions are summed and returns the partition it
// stopped before (end when it got there).
int32_t accumulate_static_part(zqengine_work_area* work, float* acc, int32_t slot, int32_t ahead, int32_t first,
                               int32_t end, int32_t budget) {
  const int32_t spectra = work->response_partitions, points = 2 * work->block_size;
  const uint8_t* present = work->support_present;
  const int32_t held = _first_held_partition(work, ahead);
  if (first < held) first = held < end ? held : end;
  int32_t position = _ring_position(static_cast<int64_t>(slot) + first, spectra);
  for (int32_t j = first; j < end; ++j, position = position + 1 == spectra ? 0 : position + 1) {
    if (present[spectra - 1 - j] == 0) continue;
    if (budget-- == 0) return j;
    _spectrum_mac_conj(acc, work->input_spectra[position][0], work->support_spectra[j][0], points);
  }
  return end;
}

// After a block's support: S4 starts gathering the next block's, with the
// count of the partitions there are to gather (all present but the last).
void start_gathering(zqengine_work_area* work) {
  const int32_t spectra = work->response_partitions;
  int32_t present = 0;
  // Stored partitions 0..P-2 are forward-time partitions P-1..1.
  for (int32_t k = 1; k < spectra; ++k) present += work->support_present[k] != 0 ? 1 : 0;
  work->support_ahead_state = ZQENGINE_AHEAD_GATHERING;
  work->support_ahead_next = 0;
  work->support_ahead_present = present;
}

}  // namespace

extern "C" int32_t _zqengine_submit_idata(zqengine_config* cfg, zqengine_work_area* work, const float* input) {
  if (cfg == nullptr || work == nullptr || input == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  // New input: the previous block's direct path can no longer be sliced.
  work->direct_path.state = ZQENGINE_DIRECT_NONE;
  if (work->room_mode == 0) {
    submit_free_field(work, input);
  } else {
    submit_room(cfg, work, input);
  }
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_produce_support(zqengine_config* cfg, zqengine_work_area* work) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  if (work->room_mode == 0) return ZQENGINE_OK;

  _s0_internal_copy(cfg, work);
  const int32_t points = 2 * work->block_size, spectra = work->response_partitions;
  float* acc = work->scratch_spectra[5][0];
  const bool gathered = work->support_ahead_state == ZQENGINE_AHEAD_READY && work->support_ahead_next > 0;
  const int32_t first = gathered ? work->support_ahead_next : 0;
  const float gain = static_cast<float>(cfg->support_gain);
  if (gain == 0.0f) {
    // Nothing to add: S5 stays exactly zero.
    std::memset(acc, 0, static_cast<size_t>(points) * sizeof(zqengine_complex));
  } else {
    if (gathered) {
      std::memcpy(acc, work->scratch_spectra[4], _frame_bytes(work));
    } else {
      std::memset(acc, 0, static_cast<size_t>(points) * sizeof(zqengine_complex));
    }
    accumulate_static_part(work, acc, work->spectrum_slot, 0, first, spectra, spectra);
    for (int32_t i = 0; i < 2 * points; ++i) acc[i] *= gain;
  }
  start_gathering(work);
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_advance_support(zqengine_config* cfg, zqengine_work_area* work, int32_t slices) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  if (slices < 1) return ZQENGINE_ERR_CONFIG_RANGE;
  if (work->room_mode == 0 || work->support_ahead_state != ZQENGINE_AHEAD_GATHERING) return ZQENGINE_OK;
  if (static_cast<float>(cfg->support_gain) == 0.0f) return ZQENGINE_OK;  // the next support may need none

  // The last stored partition meets the next block's own input: left to it.
  const int32_t end = work->response_partitions - 1;
  if (work->support_ahead_next >= end) return ZQENGINE_OK;
  const int32_t present = work->support_ahead_present;
  const int32_t budget = present / slices + (present % slices != 0 ? 1 : 0);
  float* acc = work->scratch_spectra[4][0];
  if (work->support_ahead_next == 0) std::memset(acc, 0, _frame_bytes(work));
  // The next block's delay-line position is one further on.
  const int32_t next_slot = _ring_position(static_cast<int64_t>(work->spectrum_slot) + 1, work->response_partitions);
  work->support_ahead_next = accumulate_static_part(work, acc, next_slot, 1, work->support_ahead_next, end, budget);
  return ZQENGINE_OK;
}

void _place_partition(zqengine_complex* frame, const float* left, const float* right, int32_t block_size) {
  const int32_t n = block_size;
  for (int32_t i = 0; i < n - 1; ++i) {
    frame[n + 1 + i][0] = left[i];
    frame[n + 1 + i][1] = right[i];
  }
  frame[0][0] = left[n - 1];
  frame[0][1] = right[n - 1];
}
