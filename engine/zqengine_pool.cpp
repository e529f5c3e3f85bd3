// Caller pools and engine allocation: the carving cursor with its 4096-byte
// boundary rule, the pool-size formulas of the three objects, and the
// partition count they share.
#include "zqengine_internal.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

// Rounds the address down to a multiple of ZQ_POOL_BOUNDARY, then adds one boundary, so the result
// is always strictly past the address: with 4096, 0x1234 gives 0x2000 and 0x2000 gives 0x3000. The
// mask is correct only while ZQ_POOL_BOUNDARY is a power of two.
uintptr_t _pool_next_boundary(uintptr_t address) { return (address & ~(ZQ_POOL_BOUNDARY - 1)) + ZQ_POOL_BOUNDARY; }

// With a caller pool, the cursor's position is handed out and advanced by bytes without checking
// how much pool remains. Without one, the array is a zero-filled engine allocation, and it must
// later be released through _pool_release with the same kind.
void* _pool_take(zqengine_pool_cursor* pool, size_t bytes, zqengine_array_kind kind) {
  if (pool != nullptr && pool->position != nullptr) {
    void* array = pool->position;
    pool->position += bytes;
    return array;
  }
  // A zero-length array still gets a distinct allocation, so that null keeps
  // meaning "allocation failed".
  const size_t allocated = bytes == 0 ? 1 : bytes;
  // FFT arrays come from fftwf_malloc, which does not zero memory; the memset gives them the same
  // zeroed start that calloc gives the others.
  if (kind == ZQ_ARRAY_FFT) {
    void* array = fftwf_malloc(allocated);
    if (array != nullptr) std::memset(array, 0, allocated);
    return array;
  }
  return std::calloc(1, allocated);
}

// Because _pool_next_boundary always moves forward, a cursor already on a boundary still skips a
// whole boundary: 0x3000 becomes 0x4000. Without a caller pool, the cursor is left as it is.
void _pool_skip_to_boundary(zqengine_pool_cursor* pool) {
  if (pool == nullptr || pool->position == nullptr) return;
  const uintptr_t here = reinterpret_cast<uintptr_t>(pool->position);
  pool->position += _pool_next_boundary(here) - here;
}

void _pool_release(void* array, zqengine_array_kind kind) {
  if (array == nullptr) return;
  if (kind == ZQ_ARRAY_FFT) {
    fftwf_free(array);
  } else {
    std::free(array);
  }
}

// Example: an HRIR of 512 with a block of 128 gives 4 partitions; 100 with 128 gives 1, since an
// HRIR shorter than a block is one partition; 300 with 128 is refused. On any refusal, *partitions
// is not written.
int32_t _hrir_partitions(int32_t hrir_length, int32_t block_size, int32_t* partitions) {
  if (block_size <= 0 || hrir_length <= 0) return ZQENGINE_ERR_CONFIG_RANGE;
  const int32_t whole = hrir_length / block_size;
  if (hrir_length >= block_size && whole * block_size != hrir_length) return ZQENGINE_ERR_NOT_BLOCK_MULTIPLE;
  *partitions = whole == 0 ? 1 : whole;
  return ZQENGINE_OK;
}

namespace {

// Unsigned 64-bit sum of products that remembers whether any step overflowed.
class checked_size {
 public:
  // Once any step overflows, overflowed_ stays set, so fits() fails whatever later sums do; total_
  // then holds a wrapped value.
  checked_size& add(uint64_t value) {
    overflowed_ |= __builtin_add_overflow(total_, value, &total_);
    return *this;
  }
  checked_size& add_product(std::initializer_list<uint64_t> factors) {
    uint64_t product = 1;
    for (uint64_t factor : factors) overflowed_ |= __builtin_mul_overflow(product, factor, &product);
    return add(product);
  }
  bool fits(uint64_t limit) const { return !overflowed_ && total_ <= limit; }
  uint64_t total() const { return total_; }

 private:
  uint64_t total_ = 0;
  bool overflowed_ = false;
};

// Callers reject negative values first, so this conversion never sign-extends.
uint64_t u(int32_t value) { return static_cast<uint64_t>(value); }

}  // namespace

// Example: 1 candidate per cell, 2 HRIRs of 256 samples: 129600 + 2*8*256 + 2*32 = 133760 bytes.
// The result must fit an int32_t.
int32_t _hrtf_pool_size(int32_t candidates_per_cell, int32_t hrir_count, int32_t hrir_length, int32_t* size) {
  if (candidates_per_cell < 0 || hrir_count < 0 || hrir_length < 0) return ZQENGINE_ERR_CONFIG_RANGE;
  checked_size bytes;
  bytes.add_product({u(candidates_per_cell), 129600});
  bytes.add_product({u(hrir_count), 8, u(hrir_length)}).add_product({u(hrir_count), 32});
  if (!bytes.fits(static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))) return ZQENGINE_ERR_CONFIG_RANGE;
  *size = static_cast<int32_t>(bytes.total());
  return ZQENGINE_OK;
}

int32_t _hrtf_hash_pool_size(int32_t hrir_count, int32_t hrir_length, int32_t block_size, uint32_t* size) {
  int32_t partitions = 0;
  const int32_t status = _hrir_partitions(hrir_length, block_size, &partitions);
  if (status != ZQENGINE_OK) return status;
  if (hrir_count < 0) return ZQENGINE_ERR_CONFIG_RANGE;
  const uint64_t c = u(hrir_count), q = u(partitions), n = u(block_size);
  checked_size bytes;
  // Example: 2 HRIRs of 512 samples, block 128, hence 4 partitions: 16 + 64 + 16384 + 4096 = 20560
  // bytes.
  bytes.add_product({8, c}).add_product({8, c, q}).add_product({16, n, q, c}).add(4096);
  if (!bytes.fits(std::numeric_limits<uint32_t>::max())) return ZQENGINE_ERR_CONFIG_RANGE;
  *size = static_cast<uint32_t>(bytes.total());
  return ZQENGINE_OK;
}

// Returns 0 for a non-positive block or a negative length. Otherwise it returns the larger of the
// usual size (twice the larger of block and HRIR in free field, twice the response in a room) and
// the reach rounded up to whole blocks.
uint64_t _input_ring_samples(int32_t room_mode, int32_t block_size, int32_t response_length, int32_t hrir_length) {
  if (block_size <= 0 || response_length < 0 || hrir_length < 0) return 0;
  const uint64_t n = u(block_size), l = u(response_length), h = u(hrir_length);
  // The farthest a fractional-delay read reaches back: the block, the largest
  // delay (an onset within the HRIR, plus in a room a path as long as the
  // response), the longest head and the read's own taps.
  const uint64_t longest_delay = h + (room_mode == 0 ? 0 : l);
  const uint64_t reach = n + longest_delay + ZQ_MAX_HEAD_TAPS + ZQ_READ_TAPS_AFTER + 1;
  const uint64_t usual = room_mode == 0 ? 2 * (n > h ? n : h) : 2 * l;
  // Whole blocks, so that a block written into the ring never wraps.
  const uint64_t needed = (reach + n - 1) / n * n;
  return usual > needed ? usual : needed;
}

int32_t _work_area_pool_size(int32_t room_mode, int32_t block_size, int32_t response_length, int32_t max_order,
                             int32_t hrir_length, uint32_t* size) {
  if (block_size <= 0 || response_length < 0 || max_order < 0 || hrir_length < 0) return ZQENGINE_ERR_CONFIG_RANGE;
  const uint64_t n = u(block_size), h = u(hrir_length);
  const uint64_t ring = _input_ring_samples(room_mode, block_size, response_length, hrir_length);
  checked_size bytes;
  if (room_mode == 0) {
    int32_t partitions = 0;
    const int32_t status = _hrir_partitions(hrir_length, block_size, &partitions);
    if (status != ZQENGINE_OK) return status;
    const uint64_t q = u(partitions);
    bytes.add_product({8, q}).add_product({4, ring}).add_product({16, q, n}).add_product({128, n}).add(4096);
  } else {
    // p truncates, so a response that is not a block multiple loses its last partial block here.
    // side is 2*max_order+1, so max_order 3 gives 343 cells and 42 bytes for them.
    const uint64_t l = u(response_length), p = l / n, side = 2 * u(max_order) + 1;
    checked_size cells;
    cells.add_product({side, side, side});
    // Against the uint64 maximum, this test catches only an overflowed cube.
    if (!cells.fits(std::numeric_limits<uint64_t>::max())) return ZQENGINE_ERR_CONFIG_RANGE;
    bytes.add_product({28, n}).add(18432).add_product({16, l}).add_product({4, ring}).add(cells.total() / 8);
    bytes.add_product({2, p}).add_product({12, h}).add(969).add_product({160, n});
    bytes.add_product({16, p}).add_product({32, p, n}).add(12288);
  }
  if (!bytes.fits(std::numeric_limits<uint32_t>::max())) return ZQENGINE_ERR_CONFIG_RANGE;
  *size = static_cast<uint32_t>(bytes.total());
  return ZQENGINE_OK;
}
