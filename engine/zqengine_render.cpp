// Source set-up and block rendering.
#include "zqengine_internal.h"

#include <cstring>

namespace {

// Null arguments, HRTF set tag, work-area tag, then the four checks.
int32_t open_render_call(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  if (work->kind_tag != ZQENGINE_TAG_WORK_AREA) return ZQENGINE_ERR_WORK_AREA_NOT_READY;
  return _check_configuration_for(cfg, work);
}

}  // namespace

extern "C" int32_t _zqengine_setup_source(zqengine_config* cfg, zqengine_work_area* work,
                                          const zqengine_hrtf_data* hrtf, const void* tail_bank,
                                          int32_t tail_bank_size) {
  if (cfg == nullptr || work == nullptr || hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = open_render_call(cfg, work, hrtf);
  if (status != ZQENGINE_OK) return status;
  return ZQENGINE_ERR_PROCESSING;  // the static part is not built by this build
}

extern "C" int32_t _zqengine_produce_odata(zqengine_config* cfg, zqengine_work_area* work,
                                           const zqengine_hrtf_data* hrtf, const zqengine_hrtf_hash* hash,
                                           float* left, float* right, zqengine_info* info) {
  if (cfg == nullptr || work == nullptr || hrtf == nullptr || left == nullptr || right == nullptr) {
    return ZQENGINE_ERR_NULL_ARGUMENT;
  }
  const int32_t status = open_render_call(cfg, work, hrtf);
  if (status != ZQENGINE_OK) return status;
  // Every return from here on leaves a silent block at least.
  const size_t block_bytes = static_cast<size_t>(cfg->block_size) * sizeof(float);
  std::memset(left, 0, block_bytes);
  std::memset(right, 0, block_bytes);
  return ZQENGINE_ERR_PROCESSING;  // block rendering is not built by this build
}
