// Source set-up and block rendering: the two entry points. They run the
// checks in the interface's order, refuse a work area built for another HRIR
// length, and hand over to the free-field or room road.
#include "zqengine_render_internal.h"

#include <cstring>

namespace {

// HRTF set tag, work-area tag, the four configuration checks, then the HRIR
// length the work area's arrays were sized for: a set with longer HRIRs
// would overrun the HRIR scratch pair and the input ring.
int32_t open_render_call(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  if (work->hrir_length != hrtf->hrir_length) return ZQENGINE_ERR_WORK_AREA_MISMATCH;
  return ZQENGINE_OK;
}

// Set-up runs outside rendering: the diagnostic lines that rendering (and
// this set-up's own build) counted are printed as it returns.
struct flush_diagnostics_on_return {
  flush_diagnostics_on_return() = default;
  flush_diagnostics_on_return(const flush_diagnostics_on_return&) = delete;
  flush_diagnostics_on_return& operator=(const flush_diagnostics_on_return&) = delete;
  ~flush_diagnostics_on_return() { _diag_flush(); }
};

void clear_block(float* samples, int32_t count) {
  if (samples != nullptr && count > 0) std::memset(samples, 0, static_cast<size_t>(count) * sizeof(float));
}

}  // namespace

extern "C" int32_t _zqengine_setup_source(zqengine_config* cfg, zqengine_work_area* work,
                                          const zqengine_hrtf_data* hrtf, const void* tail_bank,
                                          int32_t tail_bank_size) {
  const flush_diagnostics_on_return flush;
  if (cfg == nullptr || work == nullptr || hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_render_call(cfg, work, hrtf);
  if (status != ZQENGINE_OK) return status;
  if (work->room_mode == 0) return _setup_free_field_source(work);
  return _setup_room_source(cfg, work, hrtf, tail_bank, tail_bank_size);
}

extern "C" int32_t _zqengine_produce_odata(zqengine_config* cfg, zqengine_work_area* work,
                                           const zqengine_hrtf_data* hrtf, const zqengine_hrtf_hash* hash, float* left,
                                           float* right, zqengine_info* info) {
  // Cleared before any test: a refused call must not leave the previous
  // block in a buffer the caller plays again.
  if (cfg != nullptr) {
    clear_block(left, cfg->block_size);
    clear_block(right, cfg->block_size);
  }
  if (cfg == nullptr || work == nullptr || hrtf == nullptr || left == nullptr || right == nullptr) {
    return ZQENGINE_ERR_NULL_ARGUMENT;
  }
  const int32_t status = open_render_call(cfg, work, hrtf);
  if (status != ZQENGINE_OK) return status;
  // A direct path begun for slices by an earlier call is over.
  work->direct_path.state = ZQENGINE_DIRECT_NONE;
  if (work->room_mode == 0) {
    if (work->exhq_output != 0) return _render_free_field_sample_by_sample(cfg, work, hrtf, left, right, info);
    return _render_free_field_partitioned(cfg, work, hrtf, hash, left, right, info);
  }
  return _render_room(cfg, work, hrtf, hash, left, right, info);
}

extern "C" int32_t _zqengine_render_direct_slice(zqengine_config* cfg, zqengine_work_area* work, int32_t first,
                                                 int32_t end, float* left, float* right) {
  // Cleared before any test: a refused slice plays silence.
  if (first >= 0 && end > first) {
    clear_block(left, end - first);
    clear_block(right, end - first);
  }
  if (cfg == nullptr || work == nullptr || left == nullptr || right == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  if (first < 0 || end < first || end > work->block_size) return ZQENGINE_ERR_CONFIG_RANGE;
  const zqengine_direct_path& path = work->direct_path;
  if (path.state != ZQENGINE_DIRECT_BEGUN) return ZQENGINE_OK;  // nothing to slice: silence
  if (first != path.next) return ZQENGINE_ERR_CONFIG_RANGE;
  _continue_direct_path(work, first, end, left, right);
  return ZQENGINE_OK;
}
