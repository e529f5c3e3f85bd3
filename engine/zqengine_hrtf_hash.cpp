// HRTF hash: query, prepare and cleanup.
//
// Without a pool the top table of C pointers and the C tables of Q pointers
// come from the plain allocator (zero-filled), each spectrum of 2N complex
// floats from the FFT allocator.
#include "zqengine_internal.h"

void _release_hrtf_hash(zqengine_hrtf_hash* hash) {
  if (hash->spectra != nullptr && hash->owns_memory == 1) {
    int32_t partitions = 0;
    if (_hrir_partitions(hash->hrir_length, hash->block_size, &partitions) != ZQENGINE_OK) partitions = 0;
    for (int32_t k = 0; k < hash->hrir_count; ++k) {
      float** direction = hash->spectra[k];
      if (direction == nullptr) continue;
      for (int32_t j = 0; j < partitions; ++j) _pool_release(direction[j], ZQ_ARRAY_FFT);
      _pool_release(direction, ZQ_ARRAY_PLAIN);
    }
    _pool_release(hash->spectra, ZQ_ARRAY_PLAIN);
  }
  hash->spectra = nullptr;
}

extern "C" int32_t _zqengine_query_hrtf_hash_mempool_size(const zqengine_hrtf_data* hrtf, int32_t block_size,
                                                          uint32_t* size) {
  if (hrtf == nullptr || size == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  return _hrtf_hash_pool_size(hrtf->hrir_count, hrtf->hrir_length, block_size, size);
}

extern "C" int32_t _zqengine_prepare_hrtf_hash(const zqengine_hrtf_data* hrtf, int32_t block_size,
                                               zqengine_hrtf_hash* hash, void* pool) {
  if (hrtf == nullptr || hash == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  hash->kind_tag = 0;  // marked ready again only by a successful build
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  int32_t partitions = 0;
  const int32_t status = _hrir_partitions(hrtf->hrir_length, block_size, &partitions);
  if (status != ZQENGINE_OK) return status;
  // The partition transforms are not built by this build.
  return ZQENGINE_ERR_FFT_PLAN;
}

extern "C" int32_t _zqengine_cleanup_hrtf_hash(zqengine_hrtf_hash* hash) {
  if (hash == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hash->kind_tag != ZQENGINE_TAG_HRTF_HASH) return ZQENGINE_ERR_HASH_NOT_READY;
  _release_hrtf_hash(hash);
  hash->kind_tag = 0;
  return ZQENGINE_OK;
}
