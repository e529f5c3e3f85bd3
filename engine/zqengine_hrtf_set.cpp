// HRTF set: query, prepare and cleanup.
//
// Without a pool the set's arrays are allocated one by one: elevations,
// azimuths, the two HRIR pointer tables, each HRIR and direction_table with
// the plain allocator. The onset arrays, the head pointer tables and the heads
// are always engine-allocated (plain), pool or not. Pointer tables are
// zero-filled when made, so a half-built set can be released entry by entry.
#include "zqengine_internal.h"

namespace {

void release_table(float**& table, int32_t entries) {
  if (table == nullptr) return;
  for (int32_t k = 0; k < entries; ++k) _pool_release(table[k], ZQ_ARRAY_PLAIN);
  _pool_release(table, ZQ_ARRAY_PLAIN);
  table = nullptr;
}

template <typename T>
void release_array(T*& array) {
  _pool_release(array, ZQ_ARRAY_PLAIN);
  array = nullptr;
}

}  // namespace

void _release_hrtf_data(zqengine_hrtf_data* hrtf) {
  const int32_t count = hrtf->hrir_count > 0 ? hrtf->hrir_count : 0;
  release_array(hrtf->onsets_left);
  release_array(hrtf->onsets_right);
  release_table(hrtf->heads_left, count);
  release_table(hrtf->heads_right, count);
  if (hrtf->owns_memory == 1) {
    release_table(hrtf->hrirs_left, count);
    release_table(hrtf->hrirs_right, count);
    release_array(hrtf->direction_table);
    release_array(hrtf->elevations);
    release_array(hrtf->azimuths);
  } else {
    // Carved from the caller's pool: forget, do not free.
    hrtf->hrirs_left = nullptr;
    hrtf->hrirs_right = nullptr;
    hrtf->direction_table = nullptr;
    hrtf->elevations = nullptr;
    hrtf->azimuths = nullptr;
  }
}

extern "C" int32_t _zqengine_query_hrtf_mempool_size(const void* bank, int32_t bank_size, int32_t sample_rate,
                                                     int32_t allow_nearest, int32_t* size) {
  if (bank == nullptr || size == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  // This build reads no bank yet.
  return ZQENGINE_ERR_UNSUPPORTED_FORMAT;
}

extern "C" int32_t _zqengine_prepare_hrtf(const void* bank, int32_t bank_size, int32_t sample_rate,
                                          int32_t allow_nearest, zqengine_hrtf_data* hrtf, void* pool) {
  if (hrtf == nullptr || bank == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  hrtf->kind_tag = 0;  // marked ready again only by a successful build
  // This build reads no bank yet.
  return ZQENGINE_ERR_UNSUPPORTED_FORMAT;
}

extern "C" int32_t _zqengine_cleanup_hrtf(zqengine_hrtf_data* hrtf) {
  if (hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  _release_hrtf_data(hrtf);
  hrtf->kind_tag = 0;
  return ZQENGINE_OK;
}
