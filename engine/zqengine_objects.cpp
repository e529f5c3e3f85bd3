// Version and build texts, the instance word and the object verify calls.
#include "zqengine_internal.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

// The byte formats are read through these records: keep them exact.
static_assert(sizeof(zqengine_bank_header) == 64, "bank header is 64 bytes");
static_assert(sizeof(zqengine_bank_entry) == 16, "bank entry is 16 bytes");
static_assert(sizeof(zqengine_hrtf_container) == 64, "container header is 64 bytes");
static_assert(sizeof(zqengine_tail_record) == ZQENGINE_TAIL_RECORD_HEADER_BYTES, "tail record header is 256 bytes");
static_assert(sizeof(zqengine_geometry) == 21 * sizeof(double), "geometry is 21 doubles");
static_assert(sizeof(zqengine_complex) == 2 * sizeof(float), "complex float is two floats");

namespace {
constexpr int32_t kVersionMajor = 5;
constexpr int32_t kVersionMinor = 3;
constexpr int32_t kVersionBuild = 20220318;
// Fixed text rather than the compiler's date, so that every build reports the same.
constexpr char kTimestamp[] = "build date Mar 23 2022 15:53:22";
static_assert(sizeof(kTimestamp) == 32, "timestamp fills a 32-byte buffer");
}  // namespace

extern "C" int32_t _zqengine_get_version(int32_t* major, int32_t* minor, int32_t* build) {
  if (major == nullptr || minor == nullptr || build == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  *major = kVersionMajor;
  *minor = kVersionMinor;
  *build = kVersionBuild;
  return ZQENGINE_OK;
}

// The copy takes all 32 bytes, terminator included, so text must point to at least 32 writable
// bytes.
extern "C" int32_t _zqengine_get_timestamp(char* text) {
  if (text == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  std::memcpy(text, kTimestamp, sizeof(kTimestamp));
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_init(int32_t* instance_word, int32_t seed) {
  if (instance_word == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  // The clock seeds first, so a seed of 0 gives a time-dependent word; any other seed reseeds and
  // makes the word repeatable for that seed.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (seed != 0) std::srand(static_cast<unsigned>(seed));
  // rand() yields at most 31 bits: two draws cover the whole word.
  const uint32_t high = static_cast<uint32_t>(std::rand()) << 16;
  const uint32_t low = static_cast<uint32_t>(std::rand()) & 0xFFFFu;
  // The bits under ZQ_INSTANCE_MASK are overwritten with ZQ_INSTANCE_PATTERN, which is exactly
  // what _zqengine_exit tests before accepting the word.
  const uint32_t word = ((high | low) & ~ZQ_INSTANCE_MASK) | ZQ_INSTANCE_PATTERN;
  *instance_word = static_cast<int32_t>(word);
  return ZQENGINE_OK;
}

extern "C" int32_t _zqengine_exit(int32_t* instance_word) {
  if (instance_word == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  // Only the masked bits are compared; the random bits outside the mask may hold anything.
  if ((static_cast<uint32_t>(*instance_word) & ZQ_INSTANCE_MASK) != ZQ_INSTANCE_PATTERN) {
    return ZQENGINE_ERR_BAD_INSTANCE;
  }
  *instance_word = 0;
  // The FFT wisdom is dropped only after the word is accepted and cleared.
  _fft_forget_wisdom();
  return ZQENGINE_OK;
}

// The verify calls return 1 or 0 rather than a status code, and they test only the kind tag, not
// the rest of the object.
extern "C" int32_t _zqengine_verify_hrtf_data(const zqengine_hrtf_data* hrtf) {
  return hrtf != nullptr && hrtf->kind_tag == ZQENGINE_TAG_HRTF_DATA ? 1 : 0;
}

extern "C" int32_t _zqengine_verify_hrtf_hash(const zqengine_hrtf_hash* hash) {
  return hash != nullptr && hash->kind_tag == ZQENGINE_TAG_HRTF_HASH ? 1 : 0;
}

extern "C" int32_t _zqengine_verify_work_area(const zqengine_work_area* work) {
  return work != nullptr && work->kind_tag == ZQENGINE_TAG_WORK_AREA ? 1 : 0;
}
