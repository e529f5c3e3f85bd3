// HRTF hash: query, prepare and cleanup.
//
// Without a pool the top table of C pointers and the C tables of Q pointers
// come from the plain allocator (zero-filled), each spectrum of 2N complex
// floats from the FFT allocator. With a pool: the top table, then the C
// tables of Q pointers, then, from the next 4096-byte boundary, the C x Q
// spectra direction by direction.
//
// The hash is built in a local record and copied into the caller's only when
// every step succeeded; a failed preparation releases what it allocated.
#include "zqengine_internal.h"

#include <cstring>

namespace {

// Block-size rules shared by the query and the prepare call: a block size
// that is not positive is refused before it can divide anything, then the
// HRTF set's tag, then the partition rule and the pool size's range.
int32_t check_block_size(const zqengine_hrtf_data* hrtf, int32_t block_size, int32_t* partitions, uint32_t* pool_size) {
  if (block_size <= 0) return ZQENGINE_ERR_CONFIG_RANGE;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  const int32_t status = _hrir_partitions(hrtf->hrir_length, block_size, partitions);
  if (status != ZQENGINE_OK) return status;
  if (hrtf->hrir_count <= 0) return ZQENGINE_ERR_CONFIG_RANGE;
  return _hrtf_hash_pool_size(hrtf->hrir_count, hrtf->hrir_length, block_size, pool_size);
}

// Frame of partition j (Data layout: points 0..N-1 zero; point N + m holds
// left and right sample eN - 1 - m with e = Q - j, 0 at or past H).
void fill_partition_frame(const zqengine_hrtf_data* hrtf, int32_t direction, int32_t partitions, int32_t partition,
                          int32_t block_size, zqengine_complex* frame) {
  const float* left = hrtf->hrirs_left[direction];
  const float* right = hrtf->hrirs_right[direction];
  const int64_t last = static_cast<int64_t>(partitions - partition) * block_size - 1;
  std::memset(frame, 0, sizeof(zqengine_complex) * static_cast<size_t>(block_size));
  for (int32_t m = 0; m < block_size; ++m) {
    const int64_t sample = last - m;
    const bool inside = sample >= 0 && sample < hrtf->hrir_length;
    frame[block_size + m][0] = inside ? left[sample] : 0.0f;
    frame[block_size + m][1] = inside ? right[sample] : 0.0f;
  }
}

int32_t build_hash(const zqengine_hrtf_data* hrtf, int32_t partitions, void* pool, zqengine_hrtf_hash* hash,
                   zqengine_complex* frame, zqengine_complex* spectrum) {
  const int32_t count = hrtf->hrir_count;
  const int32_t points = 2 * hash->block_size;
  const size_t spectrum_bytes = sizeof(zqengine_complex) * static_cast<size_t>(points);

  zqengine_pool_cursor cursor{static_cast<unsigned char*>(pool)};
  hash->spectra =
      static_cast<float***>(_pool_take(&cursor, sizeof(float**) * static_cast<size_t>(count), ZQ_ARRAY_PLAIN));
  if (hash->spectra == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  for (int32_t k = 0; k < count; ++k) {
    hash->spectra[k] =
        static_cast<float**>(_pool_take(&cursor, sizeof(float*) * static_cast<size_t>(partitions), ZQ_ARRAY_PLAIN));
    if (hash->spectra[k] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  }
  _pool_skip_to_boundary(&cursor);
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t j = 0; j < partitions; ++j) {
      hash->spectra[k][j] = static_cast<float*>(_pool_take(&cursor, spectrum_bytes, ZQ_ARRAY_FFT));
      if (hash->spectra[k][j] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
    }
  }

  fftwf_plan plan = _fft_plan_dft_1d(points, frame, spectrum, FFTW_FORWARD);
  if (plan == nullptr) return ZQENGINE_ERR_FFT_PLAN;
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t j = 0; j < partitions; ++j) {
      fill_partition_frame(hrtf, k, partitions, j, hash->block_size, frame);
      fftwf_execute(plan);
      std::memcpy(hash->spectra[k][j], spectrum, spectrum_bytes);
    }
  }
  _fft_destroy_plan(&plan);
  return ZQENGINE_OK;
}

}  // namespace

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
  int32_t partitions = 0;
  uint32_t bytes = 0;
  const int32_t status = check_block_size(hrtf, block_size, &partitions, &bytes);
  if (status != ZQENGINE_OK) return status;
  *size = bytes;
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_prepare_hrtf_hash(const zqengine_hrtf_data* hrtf, int32_t block_size,
                                               zqengine_hrtf_hash* hash, void* pool) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (hrtf == nullptr || hash == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  hash->kind_tag = 0;  // marked ready again only by a successful build
  int32_t partitions = 0;
  uint32_t pool_size = 0;
  int32_t status = check_block_size(hrtf, block_size, &partitions, &pool_size);
  if (status != ZQENGINE_OK) return status;

  zqengine_hrtf_hash built;
  std::memset(&built, 0, sizeof built);
  built.owns_memory = pool == nullptr ? 1 : 0;
  built.block_size = block_size;
  built.sample_rate = hrtf->sample_rate;
  built.hrir_length = hrtf->hrir_length;
  built.hrir_count = hrtf->hrir_count;

  // Two scratch frames from the FFT allocator, pool or not.
  const size_t frame_bytes = sizeof(zqengine_complex) * 2 * static_cast<size_t>(block_size);
  auto* frame = static_cast<zqengine_complex*>(_pool_take(nullptr, frame_bytes, ZQ_ARRAY_FFT));
  auto* spectrum = static_cast<zqengine_complex*>(_pool_take(nullptr, frame_bytes, ZQ_ARRAY_FFT));
  status = frame == nullptr || spectrum == nullptr ? ZQENGINE_ERR_NO_MEMORY
                                                   : build_hash(hrtf, partitions, pool, &built, frame, spectrum);
  _pool_release(frame, ZQ_ARRAY_FFT);
  _pool_release(spectrum, ZQ_ARRAY_FFT);
  if (status != ZQENGINE_OK) {
    _release_hrtf_hash(&built);
    return status;
  }
  built.kind_tag = ZQENGINE_TAG_HRTF_HASH;
  *hash = built;
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_cleanup_hrtf_hash(zqengine_hrtf_hash* hash) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (hash == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hash->kind_tag != ZQENGINE_TAG_HRTF_HASH) return ZQENGINE_ERR_HASH_NOT_READY;
  _release_hrtf_hash(hash);
  hash->kind_tag = 0;
  return ZQENGINE_OK;
}
