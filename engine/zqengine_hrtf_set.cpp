// HRTF set: query, prepare and cleanup, with the onset and CRC helpers they
// use (the head taps by rate are the bank reader's).
//
// Without a pool the set's arrays are allocated one by one: elevations,
// azimuths, the two HRIR pointer tables, each HRIR and direction_table with
// the plain allocator. The onset arrays, the head pointer tables, the heads
// and the direction vectors are always engine-allocated (plain), pool or not. Pointer tables are
// zero-filled when made, so a half-built set can be released entry by entry.
//
// The set is built in a local record and copied into the caller's only when
// every step succeeded; a failed preparation releases what it allocated and
// leaves the caller's record as it was, apart from kind_tag 0.
#include "zqengine_bank_format.h"
#include "zqengine_bank_reader.h"
#include "zqengine_internal.h"

#include <cmath>
#include <cstring>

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

// The caller's record with every engine-owned field cleared: the six
// head-and-torso values stay as the caller wrote them.
zqengine_hrtf_data cleared_copy(const zqengine_hrtf_data& caller) {
  zqengine_hrtf_data set;
  std::memset(&set, 0, sizeof set);
  set.head_radius = caller.head_radius;
  set.torso_radius = caller.torso_radius;
  set.neck_height = caller.neck_height;
  set.alpha_min = caller.alpha_min;
  set.theta_min = caller.theta_min;
  set.torso_reflection = caller.torso_reflection;
  return set;
}

// The whole container must hold what its header announces, and every
// direction-table entry must name a measured direction (retrieval indexes
// the HRIR tables with them). Checked before anything is allocated.
int32_t check_container_body(const zqengine_restored_set& restored) {
  const int64_t needed = zqengine_hrtf_set_size(restored.hrir_count, restored.stored_length, restored.candidates);
  if (needed < 0 || needed > restored.container_size) return ZQENGINE_ERR_BAD_HRTF_DATA;
  const uint8_t* table = restored.container + zqengine_hrtf_table_position(restored.hrir_count, restored.stored_length);
  const int64_t entries = int64_t{ZQENGINE_DIRECTION_CELLS} * restored.candidates;
  for (int64_t i = 0; i < entries; ++i) {
    const int16_t index = zqengine_load_i16(table + 2 * i);
    if (index < 0 || index >= restored.hrir_count) return ZQENGINE_ERR_BAD_HRTF_DATA;
  }
  return ZQENGINE_OK;
}

// Places and fills every array of the set from a checked container.
int32_t build_set(const zqengine_restored_set& restored, void* pool, zqengine_hrtf_data* set) {
  const int32_t count = restored.hrir_count;
  const int32_t length = restored.hrir_length;
  const int32_t taps = restored.head_taps;
  set->owns_memory = pool == nullptr ? 1 : 0;
  set->hrir_count = count;
  set->sample_rate = restored.working_rate;
  set->hrir_length = length;
  set->candidates_per_cell = restored.candidates;
  set->head_taps = taps;

  int32_t status = check_container_body(restored);
  if (status != ZQENGINE_OK) return status;
  const uint8_t* container = restored.container;
  const size_t doubles = static_cast<size_t>(count) * sizeof(double);
  const size_t pointers = static_cast<size_t>(count) * sizeof(float*);

  zqengine_pool_cursor cursor{static_cast<unsigned char*>(pool)};
  set->elevations = static_cast<double*>(_pool_take(&cursor, doubles, ZQ_ARRAY_PLAIN));
  set->azimuths = static_cast<double*>(_pool_take(&cursor, doubles, ZQ_ARRAY_PLAIN));
  if (set->elevations == nullptr || set->azimuths == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  const uint8_t* elevations = container + zqengine_hrtf_elevations_position(count);
  const uint8_t* azimuths = container + zqengine_hrtf_azimuths_position(count);
  for (int32_t k = 0; k < count; ++k) {
    set->elevations[k] = zqengine_load_f64(elevations + 8 * k);
    set->azimuths[k] = zqengine_load_f64(azimuths + 8 * k);
  }

  set->hrirs_left = static_cast<float**>(_pool_take(&cursor, pointers, ZQ_ARRAY_PLAIN));
  set->hrirs_right = static_cast<float**>(_pool_take(&cursor, pointers, ZQ_ARRAY_PLAIN));
  if (set->hrirs_left == nullptr || set->hrirs_right == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  const size_t hrir_bytes = static_cast<size_t>(length) * sizeof(float);
  for (float** table : {set->hrirs_left, set->hrirs_right}) {
    for (int32_t k = 0; k < count; ++k) {
      table[k] = static_cast<float*>(_pool_take(&cursor, hrir_bytes, ZQ_ARRAY_PLAIN));
      if (table[k] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
    }
  }

  const bool same_rate = restored.working_rate == restored.entry_rate;
  status = _resample_hrirs(container + zqengine_hrtf_samples_position(count), count, restored.stored_length,
                           restored.sample_gain, same_rate ? 1 : 0, restored.factor, length, set->hrirs_left,
                           set->hrirs_right);
  if (status != ZQENGINE_OK) return status;

  const int64_t table_entries = int64_t{ZQENGINE_DIRECTION_CELLS} * restored.candidates;
  set->direction_table =
      static_cast<int16_t*>(_pool_take(&cursor, static_cast<size_t>(table_entries) * sizeof(int16_t), ZQ_ARRAY_PLAIN));
  if (set->direction_table == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  const uint8_t* table = container + zqengine_hrtf_table_position(count, restored.stored_length);
  for (int64_t i = 0; i < table_entries; ++i) set->direction_table[i] = zqengine_load_i16(table + 2 * i);

  // Onsets and heads: engine-allocated whether or not there is a pool.
  const size_t floats = static_cast<size_t>(count) * sizeof(float);
  set->onsets_left = static_cast<float*>(_pool_take(nullptr, floats, ZQ_ARRAY_PLAIN));
  set->onsets_right = static_cast<float*>(_pool_take(nullptr, floats, ZQ_ARRAY_PLAIN));
  set->heads_left = static_cast<float**>(_pool_take(nullptr, pointers, ZQ_ARRAY_PLAIN));
  set->heads_right = static_cast<float**>(_pool_take(nullptr, pointers, ZQ_ARRAY_PLAIN));
  if (set->onsets_left == nullptr || set->onsets_right == nullptr || set->heads_left == nullptr ||
      set->heads_right == nullptr)
    return ZQENGINE_ERR_NO_MEMORY;
  const size_t head_bytes = static_cast<size_t>(taps) * sizeof(float);
  for (float** heads : {set->heads_left, set->heads_right}) {
    for (int32_t k = 0; k < count; ++k) {
      heads[k] = static_cast<float*>(_pool_take(nullptr, head_bytes, ZQ_ARRAY_PLAIN));
      if (heads[k] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
    }
  }

  // Unit vectors of the measured directions, so that direction lookups
  // need no sine or cosine per candidate.
  set->direction_vectors =
      static_cast<double*>(_pool_take(nullptr, 3 * static_cast<size_t>(count) * sizeof(double), ZQ_ARRAY_PLAIN));
  if (set->direction_vectors == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  for (int32_t k = 0; k < count; ++k) {
    _model_direction_vector(set->azimuths[k], set->elevations[k], set->direction_vectors + 3 * static_cast<size_t>(k));
  }

  for (int32_t k = 0; k < count; ++k) set->onsets_left[k] = _h_anal(set->hrirs_left[k], length, taps);
  for (int32_t k = 0; k < count; ++k) set->onsets_right[k] = _h_anal(set->hrirs_right[k], length, taps);
  // An onset lies at most at H - T, so every head ends inside its HRIR.
  for (int32_t k = 0; k < count; ++k) {
    std::memcpy(set->heads_left[k], set->hrirs_left[k] + static_cast<int32_t>(set->onsets_left[k]), head_bytes);
    std::memcpy(set->heads_right[k], set->hrirs_right[k] + static_cast<int32_t>(set->onsets_right[k]), head_bytes);
  }
  return ZQENGINE_OK;
}

}  // namespace

void _release_hrtf_data(zqengine_hrtf_data* hrtf) {
  const int32_t count = hrtf->hrir_count > 0 ? hrtf->hrir_count : 0;
  release_array(hrtf->onsets_left);
  release_array(hrtf->onsets_right);
  release_array(hrtf->direction_vectors);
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

extern "C" uint32_t _csi(const void* data, int32_t length) {
  if (data == nullptr || length <= 0) return 0;
  return zqengine_crc32(data, static_cast<size_t>(length));
}

extern "C" float _h_anal(const float* samples, int32_t count, int32_t taps) {
  if (samples == nullptr || count <= 0) return 0.0f;
  float peak = 0.0f;
  for (int32_t i = 0; i < count; ++i) peak = std::fmax(peak, std::fabs(samples[i]));
  if (!(peak > 0.0f)) return 0.0f;  // silence
  // The search ends where a head of taps samples would still fit.
  const int32_t limit = count > taps ? count - (taps > 0 ? taps : 0) : 0;
  const float threshold = 0.01f * peak;
  for (int32_t i = 0; i < limit; ++i) {
    if (std::fabs(samples[i]) >= threshold) return static_cast<float>(i);
  }
  return static_cast<float>(limit);
}

extern "C" int32_t _zqengine_query_hrtf_mempool_size(const void* bank, int32_t bank_size, int32_t sample_rate,
                                                     int32_t allow_nearest, int32_t* size) {
  if (bank == nullptr || size == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  zqengine_restored_set restored;
  int32_t status = _read_bank_set(bank, bank_size, sample_rate, allow_nearest, &restored);
  if (status != ZQENGINE_OK) return status;
  int32_t bytes = 0;
  status = _hrtf_pool_size(restored.candidates, restored.hrir_count, restored.hrir_length, &bytes);
  _release_restored_set(&restored);
  if (status != ZQENGINE_OK) return status;
  *size = bytes;
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_prepare_hrtf(const void* bank, int32_t bank_size, int32_t sample_rate,
                                          int32_t allow_nearest, zqengine_hrtf_data* hrtf, void* pool) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (hrtf == nullptr || bank == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  hrtf->kind_tag = 0;  // marked ready again only by a successful build
  zqengine_restored_set restored;
  int32_t status = _read_bank_set(bank, bank_size, sample_rate, allow_nearest, &restored);
  if (status != ZQENGINE_OK) return status;

  zqengine_hrtf_data set = cleared_copy(*hrtf);
  status = build_set(restored, pool, &set);
  _release_restored_set(&restored);
  if (status != ZQENGINE_OK) {
    _release_hrtf_data(&set);
    return status;
  }
  set.kind_tag = ZQENGINE_TAG_HRTF_DATA;
  *hrtf = set;
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_cleanup_hrtf(zqengine_hrtf_data* hrtf) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  _release_hrtf_data(hrtf);
  hrtf->kind_tag = 0;
  return ZQENGINE_OK;
}
