// Entry points: null arguments, the order of the tests each one runs, prepare
// calls clearing the tag before anything can fail, and the one cleanup path
// for fully built, half-built, pool-based and zero-filled objects.
#include "engine_test_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine_test::tagged_hrtf;
using engine_test::tagged_work_area;
using engine_test::valid_config;

// Used to put a non-number into a configuration field so that the NaN check fires.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Everything an entry point may need, valid unless a case breaks it.
struct call_state {
  // Each member starts valid. A fresh call_state per row means one case's damage never carries
  // into the next.
  zqengine_config cfg = valid_config();
  zqengine_hrtf_data hrtf = tagged_hrtf();
  zqengine_hrtf_hash hash{};
  zqengine_work_area work = tagged_work_area();
  float input[engine_test::kBlock] = {};
  float left[engine_test::kBlock] = {};
  float right[engine_test::kBlock] = {};
  zqengine_info info{};
  // Bank bytes handed to the HRTF query and prepare calls. The null-argument rows pass it wherever
  // the bank is not the argument being nulled.
  unsigned char bank[64] = {};
  uint32_t size = 0;
  int32_t set_size = 0;
  int32_t version[3] = {};
  char text[32] = {};
  int32_t word = 0;
};

// A label for failure messages and a call that nulls exactly one required pointer.
struct null_case {
  std::string what;
  std::function<int32_t(call_state&)> call;
};

// Each row passes nullptr in exactly one required argument and expects ERR_NULL_ARGUMENT.
// Afterwards the work-area and HRTF tags are checked, so the null check must come before any write
// to the other arguments.
TEST(EngineEntryPoints, EveryRequiredNullPointerIsRefused) {
  const std::vector<null_case> table = {
      {"get_version", [](call_state& s) { return _zqengine_get_version(nullptr, &s.version[1], &s.version[2]); }},
      {"get_timestamp", [](call_state&) { return _zqengine_get_timestamp(nullptr); }},
      {"init", [](call_state&) { return _zqengine_init(nullptr, 1); }},
      {"exit", [](call_state&) { return _zqengine_exit(nullptr); }},
      {"query_hrtf bank",
       [](call_state& s) { return _zqengine_query_hrtf_mempool_size(nullptr, 64, 48000, 1, &s.set_size); }},
      {"query_hrtf size",
       [](call_state& s) { return _zqengine_query_hrtf_mempool_size(s.bank, 64, 48000, 1, nullptr); }},
      {"prepare_hrtf bank",
       [](call_state& s) { return _zqengine_prepare_hrtf(nullptr, 64, 48000, 1, &s.hrtf, nullptr); }},
      {"prepare_hrtf set",
       [](call_state& s) { return _zqengine_prepare_hrtf(s.bank, 64, 48000, 1, nullptr, nullptr); }},
      {"cleanup_hrtf", [](call_state&) { return _zqengine_cleanup_hrtf(nullptr); }},
      {"query_hash set", [](call_state& s) { return _zqengine_query_hrtf_hash_mempool_size(nullptr, 256, &s.size); }},
      {"query_hash size", [](call_state& s) { return _zqengine_query_hrtf_hash_mempool_size(&s.hrtf, 256, nullptr); }},
      {"prepare_hash set", [](call_state& s) { return _zqengine_prepare_hrtf_hash(nullptr, 256, &s.hash, nullptr); }},
      {"prepare_hash hash", [](call_state& s) { return _zqengine_prepare_hrtf_hash(&s.hrtf, 256, nullptr, nullptr); }},
      {"cleanup_hash", [](call_state&) { return _zqengine_cleanup_hrtf_hash(nullptr); }},
      {"query_work cfg",
       [](call_state& s) { return _zqengine_query_work_area_mempool_size(nullptr, &s.hrtf, &s.size); }},
      {"query_work set",
       [](call_state& s) { return _zqengine_query_work_area_mempool_size(&s.cfg, nullptr, &s.size); }},
      {"query_work size",
       [](call_state& s) { return _zqengine_query_work_area_mempool_size(&s.cfg, &s.hrtf, nullptr); }},
      {"prepare_work cfg",
       [](call_state& s) { return _zqengine_prepare_work_area(nullptr, &s.work, &s.hrtf, nullptr); }},
      {"prepare_work work",
       [](call_state& s) { return _zqengine_prepare_work_area(&s.cfg, nullptr, &s.hrtf, nullptr); }},
      {"prepare_work set",
       [](call_state& s) { return _zqengine_prepare_work_area(&s.cfg, &s.work, nullptr, nullptr); }},
      {"setup cfg", [](call_state& s) { return _zqengine_setup_source(nullptr, &s.work, &s.hrtf, nullptr, 0); }},
      {"setup work", [](call_state& s) { return _zqengine_setup_source(&s.cfg, nullptr, &s.hrtf, nullptr, 0); }},
      {"setup set", [](call_state& s) { return _zqengine_setup_source(&s.cfg, &s.work, nullptr, nullptr, 0); }},
      {"submit cfg", [](call_state& s) { return _zqengine_submit_idata(nullptr, &s.work, s.input); }},
      {"submit work", [](call_state& s) { return _zqengine_submit_idata(&s.cfg, nullptr, s.input); }},
      {"submit input", [](call_state& s) { return _zqengine_submit_idata(&s.cfg, &s.work, nullptr); }},
      {"support cfg", [](call_state& s) { return _zqengine_produce_support(nullptr, &s.work); }},
      {"support work", [](call_state& s) { return _zqengine_produce_support(&s.cfg, nullptr); }},
      {"produce cfg",
       [](call_state& s) {
         return _zqengine_produce_odata(nullptr, &s.work, &s.hrtf, nullptr, s.left, s.right, nullptr);
       }},
      {"produce work",
       [](call_state& s) {
         return _zqengine_produce_odata(&s.cfg, nullptr, &s.hrtf, nullptr, s.left, s.right, nullptr);
       }},
      {"produce set",
       [](call_state& s) {
         return _zqengine_produce_odata(&s.cfg, &s.work, nullptr, nullptr, s.left, s.right, nullptr);
       }},
      {"produce left",
       [](call_state& s) {
         return _zqengine_produce_odata(&s.cfg, &s.work, &s.hrtf, nullptr, nullptr, s.right, nullptr);
       }},
      {"produce right",
       [](call_state& s) {
         return _zqengine_produce_odata(&s.cfg, &s.work, &s.hrtf, nullptr, s.left, nullptr, nullptr);
       }},
      {"flush cfg", [](call_state& s) { return _zqengine_flush_source(nullptr, &s.work); }},
      {"flush work", [](call_state& s) { return _zqengine_flush_source(&s.cfg, nullptr); }},
      {"cleanup_work cfg", [](call_state& s) { return _zqengine_cleanup_work_area(nullptr, &s.work); }},
      {"cleanup_work work", [](call_state& s) { return _zqengine_cleanup_work_area(&s.cfg, nullptr); }},
      {"assign_normal", [](call_state&) { return _zqengine_assign_normal(nullptr); }},
      {"check_occluder", [](call_state&) { return _zqengine_check_occluder(nullptr); }},
  };
  // A fresh state per row keeps each call's effects separate.
  for (const auto& row : table) {
    call_state state;
    EXPECT_STATUS(row.call(state), ZQENGINE_ERR_NULL_ARGUMENT) << row.what;
    EXPECT_EQ(state.work.kind_tag, ZQENGINE_TAG_WORK_AREA) << row.what << ": a null argument must touch nothing";
    EXPECT_EQ(state.hrtf.kind_tag, ZQENGINE_TAG_HRTF_DATA) << row.what << ": a null argument must touch nothing";
  }
}

// Ways to break a call's state, each caught by exactly one of the tests.
enum fault : unsigned {
  kSetUntagged = 1,
  kWorkUntagged = 2,
  kNotANumber = 4,
  kRange = 8,
  kOutside = 16,
  kMismatch = 32,
};

// The faults are: untag the HRTF set, untag the work area, NaN in min_distance, delay_jitter of
// 2.0 (outside its range), source z of 10 (outside the room), and a work area whose block size
// differs from the configuration's.
void apply(call_state& s, unsigned faults) {
  if (faults & kSetUntagged) s.hrtf.kind_tag = 0;
  if (faults & kWorkUntagged) s.work.kind_tag = 0;
  if (faults & kNotANumber) s.cfg.min_distance = kNaN;
  if (faults & kRange) s.cfg.delay_jitter = 2.0;
  if (faults & kOutside) s.cfg.geometry.source_position[2] = 10.0;
  if (faults & kMismatch) s.work.block_size = 2 * engine_test::kBlock;
}

// A case sets several faults at once. The expected status is the one from the earliest check among
// them, so the case pins down the order.
struct order_case {
  unsigned faults;
  int32_t expected;
};

struct entry_point {
  const char* name;
  std::function<int32_t(call_state&)> call;
  std::vector<order_case> cases;
};

// Each row holds one fault at the check under test plus faults for every later check, and expects
// that check's status. Dropping the earliest fault row by row walks through the order. For
// example, with set_work_checks, {kWorkUntagged | kNotANumber | kMismatch} must give WORK, so the
// work tag is tested before the NaN and mismatch checks.
TEST(EngineEntryPoints, EachCallRunsItsTestsInItsOwnOrder) {
  const int32_t SET = ZQENGINE_ERR_HRTF_NOT_READY, WORK = ZQENGINE_ERR_WORK_AREA_NOT_READY, NAN_ = ZQENGINE_ERR_NAN,
                RANGE = ZQENGINE_ERR_CONFIG_RANGE, OUT = ZQENGINE_ERR_OUTSIDE_ROOM,
                MIS = ZQENGINE_ERR_WORK_AREA_MISMATCH;
  // Calls that take the HRTF set but no work area.
  const std::vector<order_case> set_then_checks = {{kSetUntagged | kNotANumber | kRange | kOutside, SET},
                                                   {kNotANumber | kRange | kOutside, NAN_},
                                                   {kRange | kOutside, RANGE},
                                                   {kOutside, OUT},
                                                   {kMismatch | kWorkUntagged, ZQENGINE_OK}};
  // Calls that take both.
  const std::vector<order_case> set_work_checks = {{kSetUntagged | kWorkUntagged | kNotANumber, SET},
                                                   {kWorkUntagged | kNotANumber | kMismatch, WORK},
                                                   {kNotANumber | kRange | kOutside | kMismatch, NAN_},
                                                   {kRange | kOutside | kMismatch, RANGE},
                                                   {kOutside | kMismatch, OUT},
                                                   {kMismatch, MIS}};
  // Calls that take the work area only.
  const std::vector<order_case> work_checks = {{kSetUntagged | kWorkUntagged | kNotANumber, WORK},
                                               {kSetUntagged | kNotANumber | kMismatch, NAN_},
                                               {kRange | kOutside | kMismatch, RANGE},
                                               {kOutside | kMismatch, OUT},
                                               {kMismatch, MIS}};

  // prepare_work_area takes set_then_checks without its final row, the row whose untagged work
  // area and mismatched block size are expected to give OK. query_work_area alone takes that final
  // row.
  const std::vector<entry_point> table = {
      {"query_work_area",
       [](call_state& s) { return _zqengine_query_work_area_mempool_size(&s.cfg, &s.hrtf, &s.size); }, set_then_checks},
      {"prepare_work_area",
       [](call_state& s) { return _zqengine_prepare_work_area(&s.cfg, &s.work, &s.hrtf, nullptr); },
       {set_then_checks.begin(), set_then_checks.end() - 1}},
      {"setup_source", [](call_state& s) { return _zqengine_setup_source(&s.cfg, &s.work, &s.hrtf, nullptr, 0); },
       set_work_checks},
      {"produce_odata",
       [](call_state& s) {
         return _zqengine_produce_odata(&s.cfg, &s.work, &s.hrtf, nullptr, s.left, s.right, &s.info);
       },
       set_work_checks},
      {"submit_idata", [](call_state& s) { return _zqengine_submit_idata(&s.cfg, &s.work, s.input); }, work_checks},
      {"produce_support", [](call_state& s) { return _zqengine_produce_support(&s.cfg, &s.work); }, work_checks},
      {"flush_source", [](call_state& s) { return _zqengine_flush_source(&s.cfg, &s.work); }, work_checks},
      // Cleanup depends on the work area's tag alone: no configuration fault stops it.
      {"cleanup_work_area",
       [](call_state& s) { return _zqengine_cleanup_work_area(&s.cfg, &s.work); },
       {{kSetUntagged | kWorkUntagged | kNotANumber, WORK},
        {kSetUntagged | kNotANumber | kRange | kOutside | kMismatch, ZQENGINE_OK}}},
  };
  // For each entry point, every case runs on a fresh state. The faults are printed in hex so a
  // failing row names its bits.
  for (const auto& point : table) {
    for (const auto& row : point.cases) {
      call_state state;
      apply(state, row.faults);
      EXPECT_STATUS(point.call(state), row.expected) << point.name << " with faults 0x" << std::hex << row.faults;
    }
  }
}

// The reflectance of 1.5 is clamped to 1.0 in the caller's configuration even though the
// block-size mismatch then fails the call. The left buffer is prefilled with 0.75 and
// info.response_end with 7, so the test can see what was written and what was left alone.
TEST(EngineEntryPoints, FailedCheckWritesNothingButTheClampAndASilentBlock) {
  call_state state;
  state.cfg.wall_reflectance[2][2] = 1.5;
  state.work.block_size = 512;  // mismatch: fails after clamping
  for (float& sample : state.left) sample = 0.75f;
  state.info.response_end = 7.0f;
  EXPECT_STATUS(
      _zqengine_produce_odata(&state.cfg, &state.work, &state.hrtf, nullptr, state.left, state.right, &state.info),
      ZQENGINE_ERR_WORK_AREA_MISMATCH);
  // The clamp is the one change to the configuration that survives a failed call.
  EXPECT_EQ(state.cfg.wall_reflectance[2][2], 1.0);
  // A refused block is silence, never the caller's previous block replayed.
  for (float sample : state.left) ASSERT_EQ(sample, 0.0f);
  // info is written only once every check has passed, so its old value survives the refusal.
  EXPECT_EQ(state.info.response_end, 7.0f) << "info written before the checks passed";
  EXPECT_EQ(state.work.kind_tag, ZQENGINE_TAG_WORK_AREA);
}

// `tag` picks out which object's kind_tag the case inspects. This is the object the failed prepare
// was building, which may differ from the one that caused the failure.
struct prepare_case {
  std::string what;
  std::function<int32_t(call_state&)> call;
  int32_t* (*tag)(call_state&);
};

int32_t* set_tag(call_state& s) { return &s.hrtf.kind_tag; }
int32_t* hash_tag(call_state& s) { return &s.hash.kind_tag; }
int32_t* work_tag(call_state& s) { return &s.work.kind_tag; }

TEST(EngineEntryPoints, FailedPrepareNeverLeavesTheObjectMarkedReady) {
  const std::vector<prepare_case> table = {
      {"prepare_hrtf, empty bank",
       [](call_state& s) { return _zqengine_prepare_hrtf(s.bank, sizeof s.bank, 48000, 1, &s.hrtf, nullptr); },
       set_tag},
      {"prepare_hrtf_hash, untagged set",
       [](call_state& s) {
         // The input set is untagged, but the row checks the hash's tag: the prepare must clear
         // its output's tag even when the input is what fails.
         s.hrtf.kind_tag = 0;
         return _zqengine_prepare_hrtf_hash(&s.hrtf, 256, &s.hash, nullptr);
       },
       hash_tag},
      {"prepare_hrtf_hash, not a block multiple",
       [](call_state& s) {
         // 768 is not a multiple of the 512 block size given to the hash prepare.
         s.hrtf.hrir_length = 768;
         return _zqengine_prepare_hrtf_hash(&s.hrtf, 512, &s.hash, nullptr);
       },
       hash_tag},
      {"prepare_work_area, untagged set",
       [](call_state& s) {
         s.hrtf.kind_tag = 0;
         return _zqengine_prepare_work_area(&s.cfg, &s.work, &s.hrtf, nullptr);
       },
       work_tag},
      {"prepare_work_area, NaN",
       [](call_state& s) {
         s.cfg.support_gain = kNaN;
         return _zqengine_prepare_work_area(&s.cfg, &s.work, &s.hrtf, nullptr);
       },
       work_tag},
      {"prepare_work_area, range",
       [](call_state& s) {
         // A block size of 3 fails the configuration range check.
         s.cfg.block_size = 3;
         return _zqengine_prepare_work_area(&s.cfg, &s.work, &s.hrtf, nullptr);
       },
       work_tag},
  };
  for (const auto& row : table) {
    call_state state;
    // The hash is tagged as well, so a prepare that fails without clearing the tag is caught for
    // the hash too.
    state.hash.kind_tag = ZQENGINE_TAG_HRTF_HASH;
    const int32_t status = row.call(state);
    EXPECT_STATUS_NOT(status, ZQENGINE_OK) << row.what;
    EXPECT_EQ(*row.tag(state), 0) << row.what << " left the object tagged";
  }
}

// --- The one cleanup path ------------------------------------------------

zqengine_pool_cursor no_pool() { return zqengine_pool_cursor{nullptr}; }

// Builds an HRTF set's arrays as a prepare call would, optionally from a pool
// and optionally stopping after `stop_after` HRIRs per ear (a failed prepare).
void build_hrtf_arrays(zqengine_hrtf_data& hrtf, zqengine_pool_cursor pool, int32_t stop_after) {
  // owns_memory is 1 only when no pool position is given. The first four tables and the HRIRs come
  // from that pool if one is given.
  const int32_t count = hrtf.hrir_count, length = hrtf.hrir_length, taps = hrtf.head_taps;
  hrtf.owns_memory = pool.position == nullptr ? 1 : 0;
  hrtf.elevations = static_cast<double*>(_pool_take(&pool, 8 * count, ZQ_ARRAY_PLAIN));
  hrtf.azimuths = static_cast<double*>(_pool_take(&pool, 8 * count, ZQ_ARRAY_PLAIN));
  hrtf.hrirs_left = static_cast<float**>(_pool_take(&pool, 8 * count, ZQ_ARRAY_PLAIN));
  hrtf.hrirs_right = static_cast<float**>(_pool_take(&pool, 8 * count, ZQ_ARRAY_PLAIN));
  for (float** table : {hrtf.hrirs_left, hrtf.hrirs_right}) {
    for (int32_t k = 0; k < count && k < stop_after; ++k) {
      table[k] = static_cast<float*>(_pool_take(&pool, 4 * length, ZQ_ARRAY_PLAIN));
    }
  }
  // Stopping after `stop_after` HRIRs per ear mimics a prepare that failed part way. The later
  // arrays are left as they were.
  if (stop_after < count) return;
  // The direction table is sized by candidates_per_cell, so it grows with the number of candidates
  // the set keeps per cell.
  hrtf.direction_table = static_cast<int16_t*>(_pool_take(&pool, 129600 * hrtf.candidates_per_cell, ZQ_ARRAY_PLAIN));
  // Onsets and heads always come from an engine allocation, even for a pool-based set. Cleanup
  // must free these while leaving the pooled arrays alone.
  zqengine_pool_cursor engine = no_pool();
  hrtf.onsets_left = static_cast<float*>(_pool_take(&engine, 4 * count, ZQ_ARRAY_PLAIN));
  hrtf.onsets_right = static_cast<float*>(_pool_take(&engine, 4 * count, ZQ_ARRAY_PLAIN));
  hrtf.heads_left = static_cast<float**>(_pool_take(&engine, 8 * count, ZQ_ARRAY_PLAIN));
  hrtf.heads_right = static_cast<float**>(_pool_take(&engine, 8 * count, ZQ_ARRAY_PLAIN));
  for (int32_t k = 0; k < count; ++k) {
    hrtf.heads_left[k] = static_cast<float*>(_pool_take(&engine, 4 * taps, ZQ_ARRAY_PLAIN));
    hrtf.heads_right[k] = static_cast<float*>(_pool_take(&engine, 4 * taps, ZQ_ARRAY_PLAIN));
  }
}

// Every pointer the release must reset to null, pooled or not.
void expect_hrtf_pointers_cleared(const zqengine_hrtf_data& hrtf, const std::string& what) {
  // clang-format off
  const void* pointers[] = {hrtf.direction_table, hrtf.elevations,  hrtf.azimuths,   hrtf.onsets_left,
                            hrtf.onsets_right,    hrtf.hrirs_left,  hrtf.hrirs_right, hrtf.heads_left,
                            // clang-format on
                            hrtf.heads_right};
  for (const void* pointer : pointers) EXPECT_EQ(pointer, nullptr) << what;
}

// One row builds from engine allocations and one from a pool. Cleanup must clear the tag and every
// pointer, leave head_radius untouched, and refuse a second call with HRTF_NOT_READY because the
// tag is gone.
TEST(EngineCleanup, HrtfSetReleasesWhatTheEngineAllocatedAndLeavesThePool) {
  // Run under the sanitizers: a leak, a double free or a free of pool memory fails.
  struct {
    const char* what;
    bool pooled;
    int32_t stop_after;
  } const table[] = {{"engine-allocated", false, 1 << 30}, {"pool-based", true, 1 << 30}};
  for (const auto& row : table) {
    zqengine_hrtf_data hrtf = tagged_hrtf(64, 5);
    std::vector<unsigned char> pool(1 << 20);
    build_hrtf_arrays(hrtf, zqengine_pool_cursor{row.pooled ? pool.data() : nullptr}, row.stop_after);
    hrtf.head_radius = 0.089916;
    EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_OK) << row.what;
    EXPECT_EQ(hrtf.kind_tag, 0) << row.what;
    EXPECT_EQ(hrtf.head_radius, 0.089916) << row.what << ": model values are the caller's";
    expect_hrtf_pointers_cleared(hrtf, row.what);
    EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_ERR_HRTF_NOT_READY) << row.what << ": second cleanup";
  }
}

// The entry point refuses an untagged set, so the half-built arrays are freed through
// _release_hrtf_data directly. Release must also accept a zero-filled set whose pointers are all
// null.
TEST(EngineCleanup, HalfBuiltAndZeroFilledHrtfSetsReleaseCleanly) {
  zqengine_hrtf_data half = tagged_hrtf(64, 5);
  half.kind_tag = 0;  // a failed prepare leaves it untagged
  build_hrtf_arrays(half, no_pool(), 2);
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&half), ZQENGINE_ERR_HRTF_NOT_READY) << "untagged: the entry point does nothing";
  // The refused cleanup must not have touched the arrays, so the direct release still has them to
  // free.
  ASSERT_NE(half.hrirs_left, nullptr);
  _release_hrtf_data(&half);
  expect_hrtf_pointers_cleared(half, "half-built");
  zqengine_hrtf_data zero{};
  _release_hrtf_data(&zero);
  expect_hrtf_pointers_cleared(zero, "zero-filled");
}

// Hash spectra are always engine-allocated here. Only the first stop_after HRIRs get their
// per-partition spectra.
void build_hash_arrays(zqengine_hrtf_hash& hash, int32_t partitions, int32_t stop_after) {
  zqengine_pool_cursor pool = no_pool();
  hash.owns_memory = 1;
  hash.spectra = static_cast<float***>(_pool_take(&pool, 8 * hash.hrir_count, ZQ_ARRAY_PLAIN));
  for (int32_t k = 0; k < hash.hrir_count && k < stop_after; ++k) {
    hash.spectra[k] = static_cast<float**>(_pool_take(&pool, 8 * partitions, ZQ_ARRAY_PLAIN));
    for (int32_t j = 0; j < partitions; ++j) {
      // 16 × block_size bytes per partition spectrum, taken with FFT alignment.
      hash.spectra[k][j] = static_cast<float*>(_pool_take(&pool, 16 * hash.block_size, ZQ_ARRAY_FFT));
    }
  }
}

// The rows cover a full engine-allocated hash, a half-built one and a pool-based one. The
// pool-based hash points at the test's own vector with owns_memory 0, so cleanup must only drop
// the pointer. Every row ends untagged with spectra null.
TEST(EngineCleanup, HashReleasesEverySpectrumAndPoolHashesFreeNothing) {
  struct {
    const char* what;
    int32_t owns_memory, stop_after;
  } const table[] = {{"engine-allocated", 1, 1 << 30}, {"half-built", 1, 2}, {"pool-based", 0, 0}};
  for (const auto& row : table) {
    zqengine_hrtf_hash hash{};
    hash.kind_tag = ZQENGINE_TAG_HRTF_HASH;
    hash.block_size = 256;
    // Two partitions per HRIR, matching the 2 passed to build_hash_arrays.
    hash.hrir_length = 512;  // Q = 2
    hash.hrir_count = 4;
    std::vector<float*> pool_table(4);
    if (row.owns_memory == 1) {
      build_hash_arrays(hash, 2, row.stop_after);
    } else {
      hash.spectra = reinterpret_cast<float***>(pool_table.data());
    }
    EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(&hash), ZQENGINE_OK) << row.what;
    EXPECT_EQ(hash.kind_tag, 0) << row.what;
    EXPECT_EQ(hash.spectra, nullptr) << row.what;
  }
  zqengine_hrtf_hash zero{};
  // The zero hash is untagged, so the entry point refuses it. The direct release must then cope
  // with its null spectra.
  EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(&zero), ZQENGINE_ERR_HASH_NOT_READY);
  _release_hrtf_hash(&zero);
}

// Builds a work area's arrays and plans as a room-mode-1 prepare would.
void build_room_work_area(zqengine_work_area& work, int32_t hrir_length) {
  zqengine_pool_cursor pool = no_pool();
  const int32_t n = work.block_size, l = work.response_length, p = work.response_partitions;
  work.owns_memory = 1;
  work.cepstrum_window = static_cast<float*>(_pool_take(&pool, 8 * n, ZQ_ARRAY_PLAIN));
  // A pointer to rows of ZQENGINE_BANDS floats, sized 96 × 48 × 4 bytes.
  work.band_cosines = static_cast<float(*)[ZQENGINE_BANDS]>(_pool_take(&pool, 96 * 48 * 4, ZQ_ARRAY_PLAIN));
  for (float** array : {&work.block_left, &work.block_right, &work.extra_left, &work.extra_right}) {
    *array = static_cast<float*>(_pool_take(&pool, 4 * n, ZQ_ARRAY_PLAIN));
  }
  // 8 × L bytes is a ring of 2L floats.
  work.input_ring = static_cast<float*>(_pool_take(&pool, 8 * l, ZQ_ARRAY_PLAIN));
  for (float** array : {&work.response_left, &work.response_right, &work.support_copy_left, &work.support_copy_right}) {
    *array = static_cast<float*>(_pool_take(&pool, 4 * l, ZQ_ARRAY_PLAIN));
  }
  for (float** array : {&work.hrir_left, &work.hrir_right, &work.fir_scratch}) {
    *array = static_cast<float*>(_pool_take(&pool, 4 * hrir_length, ZQ_ARRAY_PLAIN));
  }
  work.band_taps = static_cast<float*>(_pool_take(&pool, 96 * 4, ZQ_ARRAY_PLAIN));
  work.support_present = static_cast<uint8_t*>(_pool_take(&pool, p, ZQ_ARRAY_PLAIN));
  work.touched_partitions = static_cast<uint8_t*>(_pool_take(&pool, p, ZQ_ARRAY_PLAIN));
  work.lattice_bits = static_cast<uint8_t*>(_pool_take(&pool, 100, ZQ_ARRAY_PLAIN));
  for (zqengine_geometry** snapshot : {&work.previous_geometry, &work.spare_geometry, &work.current_geometry}) {
    *snapshot = static_cast<zqengine_geometry*>(_pool_take(&pool, sizeof(zqengine_geometry), ZQ_ARRAY_PLAIN));
  }
  work.scratch_spectra = static_cast<zqengine_complex**>(_pool_take(&pool, 8 * 10, ZQ_ARRAY_PLAIN));
  for (int i = 0; i < 10; ++i) {
    work.scratch_spectra[i] = static_cast<zqengine_complex*>(_pool_take(&pool, 16 * n, ZQ_ARRAY_FFT));
  }
  for (zqengine_complex*** table : {&work.input_spectra, &work.support_spectra}) {
    *table = static_cast<zqengine_complex**>(_pool_take(&pool, 8 * p, ZQ_ARRAY_PLAIN));
    for (int j = 0; j < p; ++j) (*table)[j] = static_cast<zqengine_complex*>(_pool_take(&pool, 16 * n, ZQ_ARRAY_FFT));
  }
  zqengine_complex** s = work.scratch_spectra;
  // The plans transform 2N points, matching the 16 × N-byte (2N complex float) spectra.
  work.plan_s0_to_s1 = _fft_plan_dft_1d(2 * n, s[0], s[1], FFTW_FORWARD);
  work.plan_s3_to_s2 = _fft_plan_dft_1d(2 * n, s[3], s[2], FFTW_BACKWARD);
  work.plan_s9_to_s8 = _fft_plan_dft_1d(2 * n, s[9], s[8], FFTW_BACKWARD);
}

// The free-field layout: a 2N-sample ring, one input spectrum per HRIR partition, eight 2N-point
// frames and two plans bound to those frames.
void build_free_field_work_area(zqengine_work_area& work) {
  zqengine_pool_cursor pool = no_pool();
  const int32_t n = work.block_size;
  work.owns_memory = 1;
  work.input_ring = static_cast<float*>(_pool_take(&pool, 8 * n, ZQ_ARRAY_PLAIN));
  work.input_spectra = static_cast<zqengine_complex**>(_pool_take(&pool, 8 * work.hrir_partitions, ZQ_ARRAY_PLAIN));
  for (int j = 0; j < work.hrir_partitions; ++j) {
    work.input_spectra[j] = static_cast<zqengine_complex*>(_pool_take(&pool, 16 * n, ZQ_ARRAY_FFT));
  }
  for (zqengine_complex** frame :
       {&work.partition_frame, &work.partition_spectrum, &work.input_frame, &work.input_frame_spectrum,
        &work.previous_accumulator, &work.current_accumulator, &work.previous_output, &work.current_output}) {
    *frame = static_cast<zqengine_complex*>(_pool_take(&pool, 16 * n, ZQ_ARRAY_FFT));
  }
  work.plan_partition_forward = _fft_plan_dft_1d(2 * n, work.partition_frame, work.partition_spectrum, FFTW_FORWARD);
  work.plan_current_backward = _fft_plan_dft_1d(2 * n, work.current_accumulator, work.current_output, FFTW_BACKWARD);
}

// The list covers the plans, the geometry snapshots and arrays from both the room and free-field
// layouts. One check therefore serves every kind of work area.
void expect_work_area_released(const zqengine_work_area& work, const std::string& what) {
  const void* pointers[] = {// clang-format off
      work.plan_s0_to_s1,     work.plan_s3_to_s2,       work.plan_s9_to_s8,        work.plan_partition_forward,
      work.plan_current_backward, work.cepstrum_window, work.band_cosines,         work.block_left,
      work.extra_right,       work.input_ring,          work.response_left,        work.support_copy_right,
      work.hrir_left,         work.fir_scratch,         work.band_taps,            work.previous_geometry,
      work.spare_geometry,    work.current_geometry,    work.scratch_spectra,      work.support_spectra,
      work.input_spectra,     work.partition_frame,     work.current_output,       work.lattice_bits,
      work.support_present,   work.touched_partitions};
                            // clang-format on
  for (const void* pointer : pointers) EXPECT_EQ(pointer, nullptr) << what;
}

// After a full release the tag is 0, so a second cleanup is refused with WORK_AREA_NOT_READY.
TEST(EngineCleanup, RoomWorkAreaReleasesArraysAndPlans) {
  zqengine_config cfg = valid_config();
  zqengine_work_area work = tagged_work_area();
  build_room_work_area(work, engine_test::kHrirLength);
  ASSERT_NE(work.plan_s0_to_s1, nullptr);
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  EXPECT_EQ(work.kind_tag, 0);
  expect_work_area_released(work, "room work area");
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_ERR_WORK_AREA_NOT_READY);
}

// room_mode is 0 in both the configuration and the work area, so the free-field frames and plans
// are the ones released.
TEST(EngineCleanup, FreeFieldWorkAreaReleasesItsFrames) {
  zqengine_config cfg = valid_config();
  cfg.room_mode = 0;
  zqengine_work_area work = tagged_work_area();
  work.room_mode = 0;
  work.hrir_partitions = 2;
  build_free_field_work_area(work);
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  expect_work_area_released(work, "free-field work area");
}

TEST(EngineCleanup, MismatchedCleanupStillReleasesTheWorkArea) {
  // A room hand-over may clean up with a configuration that has moved on:
  // refusing would leak the arrays and plans of every old work area.
  zqengine_config cfg = valid_config();
  zqengine_work_area work = tagged_work_area();
  build_room_work_area(work, engine_test::kHrirLength);
  // The configuration's block size now differs from the work area's, and the cleanup must still
  // return OK and release everything.
  cfg.block_size = 512;
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  EXPECT_EQ(work.kind_tag, 0);
  expect_work_area_released(work, "after a mismatched cleanup");
}

// Only the support table, its first spectrum and response_left exist. The release must free those
// and null every pointer on an untagged area.
TEST(EngineCleanup, HalfBuiltPoolAndZeroFilledWorkAreasReleaseCleanly) {
  // Half-built: the tables exist but only some frames were made.
  zqengine_work_area half = tagged_work_area();
  half.kind_tag = 0;
  half.owns_memory = 1;
  zqengine_pool_cursor pool = no_pool();
  half.support_spectra =
      static_cast<zqengine_complex**>(_pool_take(&pool, 8 * half.response_partitions, ZQ_ARRAY_PLAIN));
  half.support_spectra[0] = static_cast<zqengine_complex*>(_pool_take(&pool, 16 * half.block_size, ZQ_ARRAY_FFT));
  half.response_left = static_cast<float*>(_pool_take(&pool, 4 * half.response_length, ZQ_ARRAY_PLAIN));
  _release_work_area(&half);
  expect_work_area_released(half, "half-built");

  // Pool-based: plans are destroyed, carved arrays are only forgotten.
  zqengine_config cfg = valid_config();
  // The pool-based area: arrays carved from the test's storage are only forgotten, while the plan,
  // which cleanup must destroy, is made on buffers owned by the test.
  zqengine_work_area pooled = tagged_work_area();
  std::vector<unsigned char> storage(5 * 4096);
  zqengine_pool_cursor carve{storage.data()};
  pooled.owns_memory = 0;
  pooled.response_left = static_cast<float*>(_pool_take(&carve, 4 * pooled.response_length, ZQ_ARRAY_PLAIN));
  pooled.scratch_spectra = static_cast<zqengine_complex**>(_pool_take(&carve, 80, ZQ_ARRAY_PLAIN));
  // The carved table holds no frame pointers, so nothing in it is handed to a free.
  for (int i = 0; i < 10; ++i) pooled.scratch_spectra[i] = nullptr;
  fftwf_complex* in = fftwf_alloc_complex(16);
  fftwf_complex* out = fftwf_alloc_complex(16);
  pooled.plan_s0_to_s1 = _fft_plan_dft_1d(16, in, out, FFTW_FORWARD);
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &pooled), ZQENGINE_OK);
  expect_work_area_released(pooled, "pool-based");
  // The buffers are freed only after cleanup has destroyed the plan bound to them.
  fftwf_free(in);
  fftwf_free(out);

  // A zero-filled work area has only null pointers and owns_memory 0, and the direct release must
  // accept it.
  zqengine_work_area zero{};
  _release_work_area(&zero);
  expect_work_area_released(zero, "zero-filled");
}

}  // namespace
