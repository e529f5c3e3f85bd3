// Work area: query, prepare, input, static-part convolution, flush and cleanup.
//
// Without a pool every array is allocated on its own: the FFT frames (the ten
// scratch frames, the support and input spectra, the eight free-field frames)
// with the FFT allocator, everything else, the pointer tables and the three
// geometry snapshots included, with the plain allocator. Pointer tables are
// zero-filled when made, so a half-built work area can be released entry by
// entry.
#include "zqengine_internal.h"

namespace {

constexpr int32_t kScratchFrames = 10;

template <typename T>
void release_array(T*& array, zqengine_array_kind kind) {
  if (array != nullptr) _pool_release(reinterpret_cast<void*>(array), kind);
  array = nullptr;
}

void release_frames(zqengine_complex**& table, int32_t frames, bool owned) {
  if (table != nullptr && owned) {
    for (int32_t j = 0; j < frames; ++j) _pool_release(table[j], ZQ_ARRAY_FFT);
    _pool_release(table, ZQ_ARRAY_PLAIN);
  }
  table = nullptr;
}

// Arrays carved from a pool are forgotten, not freed.
template <typename T>
void drop_array(T*& array, bool owned, zqengine_array_kind kind) {
  if (owned) {
    release_array(array, kind);
  } else {
    array = nullptr;
  }
}

}  // namespace

void _release_work_area(zqengine_work_area* work) {
  fftwf_plan* plans[] = {&work->plan_s0_to_s1,          &work->plan_s3_to_s2,       &work->plan_s5_to_s4,
                         &work->plan_s6_to_s7,          &work->plan_s7_to_s6,       &work->plan_s8_to_s9,
                         &work->plan_s9_to_s8,          &work->plan_partition_forward, &work->plan_input_forward,
                         &work->plan_previous_backward, &work->plan_current_backward};
  for (fftwf_plan* plan : plans) _fft_destroy_plan(plan);

  const bool owned = work->owns_memory == 1;
  const int32_t response_partitions = work->response_partitions > 0 ? work->response_partitions : 0;
  const int32_t input_frames = work->room_mode == 0 ? work->hrir_partitions : response_partitions;
  release_frames(work->scratch_spectra, kScratchFrames, owned);
  release_frames(work->support_spectra, response_partitions, owned);
  release_frames(work->input_spectra, input_frames > 0 ? input_frames : 0, owned);

  zqengine_complex** frames[] = {&work->partition_frame,      &work->partition_spectrum, &work->input_frame,
                                 &work->input_frame_spectrum, &work->previous_accumulator,
                                 &work->current_accumulator,  &work->previous_output,    &work->current_output};
  for (zqengine_complex** frame : frames) drop_array(*frame, owned, ZQ_ARRAY_FFT);

  float** floats[] = {&work->cepstrum_window,   &work->block_left,         &work->block_right,
                      &work->extra_left,        &work->extra_right,        &work->input_ring,
                      &work->response_left,     &work->response_right,     &work->support_copy_left,
                      &work->support_copy_right, &work->hrir_left,         &work->hrir_right,
                      &work->fir_scratch,       &work->band_taps};
  for (float** array : floats) drop_array(*array, owned, ZQ_ARRAY_PLAIN);
  drop_array(work->band_cosines, owned, ZQ_ARRAY_PLAIN);

  zqengine_geometry** snapshots[] = {&work->previous_geometry, &work->spare_geometry, &work->current_geometry};
  for (zqengine_geometry** snapshot : snapshots) drop_array(*snapshot, owned, ZQ_ARRAY_PLAIN);

  uint8_t** bytes[] = {&work->lattice_bits, &work->support_present, &work->touched_partitions};
  for (uint8_t** array : bytes) drop_array(*array, owned, ZQ_ARRAY_PLAIN);
  // The planar-face tree and result list live only within a response build.
}

extern "C" int32_t _zqengine_query_work_area_mempool_size(zqengine_config* cfg, const zqengine_hrtf_data* hrtf,
                                                          uint32_t* size) {
  if (cfg == nullptr || hrtf == nullptr || size == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  const int32_t status = _check_configuration(cfg);
  if (status != ZQENGINE_OK) return status;
  return _work_area_pool_size(cfg->room_mode, cfg->block_size, cfg->response_length, cfg->max_order,
                              hrtf->hrir_length, size);
}

extern "C" int32_t _zqengine_prepare_work_area(zqengine_config* cfg, zqengine_work_area* work,
                                               const zqengine_hrtf_data* hrtf, float* pool) {
  if (cfg == nullptr || work == nullptr || hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  work->kind_tag = 0;  // marked ready again only by a successful build
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  const int32_t status = _check_configuration(cfg);
  if (status != ZQENGINE_OK) return status;
  // The work area's transforms are not built by this build.
  return ZQENGINE_ERR_FFT_PLAN;
}

namespace {

// Null arguments, work-area tag, then the four checks: the opening of every
// call that takes a prepared work area without an HRTF set.
int32_t open_work_area_call(zqengine_config* cfg, zqengine_work_area* work) {
  if (work->kind_tag != ZQENGINE_TAG_WORK_AREA) return ZQENGINE_ERR_WORK_AREA_NOT_READY;
  return _check_configuration_for(cfg, work);
}

}  // namespace

extern "C" int32_t _zqengine_submit_idata(zqengine_config* cfg, zqengine_work_area* work, const float* input) {
  if (cfg == nullptr || work == nullptr || input == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  return ZQENGINE_ERR_PROCESSING;  // input spectra are not built by this build
}

extern "C" int32_t _zqengine_produce_support(zqengine_config* cfg, zqengine_work_area* work) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  return ZQENGINE_ERR_PROCESSING;  // the static-part convolution is not built by this build
}

extern "C" int32_t _zqengine_flush_source(zqengine_config* cfg, zqengine_work_area* work) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  return ZQENGINE_ERR_PROCESSING;  // the signal history is not built by this build
}

extern "C" int32_t _zqengine_cleanup_work_area(zqengine_config* cfg, zqengine_work_area* work) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  _release_work_area(work);
  work->kind_tag = 0;
  return ZQENGINE_OK;
}
