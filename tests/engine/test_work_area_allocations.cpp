// The audio thread never allocates: submit, support, gathering ahead, flush,
// source set-up and block rendering, over 1000 blocks, make no call to
// operator new or to the C allocator (malloc, calloc, realloc and the
// aligned allocators that the FFT library's allocator uses).
//
// A binary of its own, since it replaces the process-wide allocators:
// - operator new and delete are replaced here and counted;
// - the C allocator is counted through the sanitizer's allocation hooks in a
//   sanitizer build, and otherwise by defining the C allocation functions in
//   this executable, which the dynamic linker binds ahead of the C library's
//   (they forward to glibc's __libc_ entry points).
// A self-check proves each counter sees the kind of allocation it claims to,
// so a zero count means something.
#include "test_work_area_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_TEST_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_TEST_SANITIZER_HOOKS 1
#endif
#endif

#if defined(ZQ_TEST_SANITIZER_HOOKS)
// From the sanitizer runtime's allocator interface (not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> new_calls{0};
std::atomic<long> c_allocations{0};

void note_c_allocation() {
  if (counting.load(std::memory_order_relaxed)) c_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// --- operator new / delete --------------------------------------------------

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) new_calls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// --- the C allocator ----------------------------------------------------------

#if defined(ZQ_TEST_SANITIZER_HOOKS)
namespace {
void on_sanitizer_malloc(const volatile void*, size_t) { note_c_allocation(); }
void on_sanitizer_free(const volatile void*) {}
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_sanitizer_malloc, on_sanitizer_free);
}  // namespace
#elif defined(__GLIBC__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  note_c_allocation();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note_c_allocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  note_c_allocation();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t size) {
  note_c_allocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  note_c_allocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  note_c_allocation();
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
#define ZQ_TEST_C_ALLOCATOR_COUNTED 1
#endif

namespace {

using engine_test::PreparedWorkArea;

struct allocation_counts {
  long news, c_allocations;
};

template <typename F>
allocation_counts count_allocations(F&& body) {
  new_calls = 0;
  c_allocations = 0;
  counting = true;
  body();
  counting = false;
  return {new_calls.load(), c_allocations.load()};
}

bool c_allocator_counted() {
#if defined(ZQ_TEST_SANITIZER_HOOKS) || defined(ZQ_TEST_C_ALLOCATOR_COUNTED)
  return true;
#else
  return false;
#endif
}

TEST(WorkAreaAllocations, CountersSeeEveryKindOfAllocation) {
  // Calls through volatile pointers, so that the compiler cannot drop the pairs.
  void* (*volatile c_malloc)(size_t) = std::malloc;
  void (*volatile c_free)(void*) = std::free;
  void* (*volatile fft_malloc)(size_t) = fftwf_malloc;
  void (*volatile fft_free)(void*) = fftwf_free;
  const allocation_counts with_new = count_allocations([] { delete new int(3); });
  EXPECT_GE(with_new.news, 1);
  if (!c_allocator_counted()) GTEST_SKIP() << "no way to count the C allocator on this platform";
  const allocation_counts with_malloc = count_allocations([&] { c_free(c_malloc(64)); });
  EXPECT_GE(with_malloc.c_allocations, 1);
  const allocation_counts with_fft = count_allocations([&] { fft_free(fft_malloc(4096)); });
  EXPECT_GE(with_fft.c_allocations, 1) << "the FFT library's aligned allocator went uncounted";
}

struct streaming_case {
  const char* what;
  int32_t room_mode, block, response, hrir_length;
  bool pool;
};

TEST(WorkAreaAllocations, SubmitSupportGatheringAndFlushAllocateNothingOver1000Blocks) {
  const streaming_case table[] = {
      {"room, N 256, 4 s at 48 kHz would be 750 partitions: 40 here", 1, 256, 40 * 256, 256, false},
      {"room, N 512, pool", 1, 512, 8 * 512, 512, true},
      {"free field, N 256, Q 2", 0, 256, 1024, 512, false},
  };
  for (const auto& row : table) {
    zqengine_config cfg = engine_test::room_config(row.block, row.response);
    cfg.room_mode = row.room_mode;
    PreparedWorkArea prepared(cfg, row.hrir_length, row.pool);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    zqengine_work_area& w = prepared.work;
    if (row.room_mode == 1) {
      const std::vector<float> left = engine_test::noise(row.response, 3), right = engine_test::noise(row.response, 4);
      engine_test::place_static_part(w, left, right);
    }
    const std::vector<float> input = engine_test::noise(static_cast<size_t>(row.block) * 16, 5);
    int32_t failures = 0;
    const allocation_counts counts = count_allocations([&] {
      for (int b = 0; b < 1000; ++b) {
        const float* block = input.data() + (b % 16) * row.block;
        failures += _zqengine_submit_idata(&prepared.cfg, &w, block) != ZQENGINE_OK;
        failures += _zqengine_produce_support(&prepared.cfg, &w) != ZQENGINE_OK;
        for (int c = 0; c < 4; ++c) failures += _zqengine_advance_support(&prepared.cfg, &w, 4) != ZQENGINE_OK;
        if (b % 250 == 249) failures += _zqengine_flush_source(&prepared.cfg, &w) != ZQENGINE_OK;
      }
    });
    EXPECT_EQ(failures, 0) << row.what;
    EXPECT_EQ(counts.news, 0) << row.what;
    EXPECT_EQ(counts.c_allocations, 0) << row.what;
  }
}

// Source set-up and block rendering on every road: set-up, then 1000 blocks
// of submit, support and produce (and the direct path's slices) with the
// source moving, a flush and a second set-up on the way. HRTF set and hash
// are prepared before counting.
struct rendering_case {
  const char* what;
  int32_t room_mode, exhq, crossfade;
  bool hash;
  uint32_t report_flags;
  double shelf_gain;
  bool sliced = false;
};

TEST(WorkAreaAllocations, SetUpAndRenderingAllocateNothingOver1000Blocks) {
  engine_test::SyntheticHrtf set(48000, 256, engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 10));
  zqengine_hrtf_hash hash;
  std::memset(&hash, 0, sizeof hash);
  ASSERT_STATUS(_zqengine_prepare_hrtf_hash(set.get(), 256, &hash, nullptr), ZQENGINE_OK);
  const rendering_case table[] = {
      {"room", 1, 0, 0, false, 0u, 0.0},
      {"room, cross-fade, hash", 1, 0, 128, true, 0u, 0.0},
      {"room, sample-by-sample direct path, report, shelf", 1, 1, 0, false,
       ZQENGINE_FLAG_KEEP_SUPPORT | ZQENGINE_FLAG_REPORT, -6.0},
      {"free field, partitioned", 0, 0, 192, false, 0u, 0.0},
      {"free field, partitioned, hash", 0, 0, 192, true, 0u, 0.0},
      {"free field, sample by sample", 0, 1, 192, false, 0u, 0.0},
      {"room, sample-by-sample direct path in slices", 1, 1, 0, false, 0u, 0.0, true},
      {"free field, sample by sample in slices", 0, 1, 192, false, 0u, 0.0, true},
  };
  for (const auto& row : table) {
    zqengine_config cfg = engine_test::room_config(256, 40 * 256);
    cfg.room_mode = row.room_mode;
    cfg.exhq_output = row.exhq;
    cfg.crossfade_length = row.crossfade;
    cfg.report_flags = row.report_flags;
    cfg.tail_shelf_gain = row.shelf_gain;
    cfg.tail_shelf_frequency = 4000.0;
    cfg.geometry.listener_position[1] = 0.5;
    cfg.slice_direct_path = row.sliced ? 1 : 0;
    zqengine_work_area work;
    std::memset(&work, 0, sizeof work);
    ASSERT_STATUS(_zqengine_prepare_work_area(&cfg, &work, set.get(), nullptr), ZQENGINE_OK) << row.what;
    const zqengine_hrtf_hash* used_hash = row.hash ? &hash : nullptr;
    const std::vector<float> input = engine_test::noise(256 * 16, 7);
    std::vector<float> left(256), right(256);
    zqengine_info info{};
    int32_t failures = 0;
    const allocation_counts counts = count_allocations([&] {
      failures += _zqengine_setup_source(&cfg, &work, set.get(), nullptr, 0) != ZQENGINE_OK;
      for (int b = 0; b < 1000; ++b) {
        const double angle = 0.01 * b;
        cfg.geometry.source_position[0] = 2.0 * std::sin(angle);
        cfg.geometry.source_position[1] = -2.0 * std::cos(angle);
        cfg.direct_gain = 0.5 + 0.25 * std::sin(0.1 * b);
        failures += _zqengine_submit_idata(&cfg, &work, input.data() + (b % 16) * 256) != ZQENGINE_OK;
        failures += _zqengine_produce_support(&cfg, &work) != ZQENGINE_OK;
        failures +=
            _zqengine_produce_odata(&cfg, &work, set.get(), used_hash, left.data(), right.data(), &info) != ZQENGINE_OK;
        for (int c = 0; c < 3; ++c) failures += _zqengine_advance_support(&cfg, &work, 3) != ZQENGINE_OK;
        for (int32_t first = 0; row.sliced && first < 256; first += 100) {
          const int32_t end = std::min(256, first + 100);
          failures += _zqengine_render_direct_slice(&cfg, &work, first, end, left.data(), right.data()) != ZQENGINE_OK;
        }
        if (b == 400) failures += _zqengine_flush_source(&cfg, &work) != ZQENGINE_OK;
        if (b == 700) failures += _zqengine_setup_source(&cfg, &work, set.get(), nullptr, 0) != ZQENGINE_OK;
      }
    });
    EXPECT_EQ(failures, 0) << row.what;
    EXPECT_EQ(counts.news, 0) << row.what;
    EXPECT_EQ(counts.c_allocations, 0) << row.what;
    EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  }
  EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(&hash), ZQENGINE_OK);
}

}  // namespace
