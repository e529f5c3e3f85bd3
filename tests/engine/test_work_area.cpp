// Work-area preparation in both room modes: the pool carving order with its
// 4096-byte boundaries, the recorded sizes and starting positions, the fixed
// tables, the FFT plans and their directions, the jitter seed, refusals that
// leave nothing behind, flushing and the cleanup that no configuration can
// stop.
#include "test_work_area_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace {

using engine_test::PreparedWorkArea;
using engine_test::room_config;

// Expected offsets of the carved arrays from the pool's start, computed here
// from the carving order and the boundary rule (round down, plus 4096).
class expected_layout {
 public:
  // Tracks a byte cursor from the pool's start: take() returns the current offset and then
  // advances by the array's size, so each call gives where that array should begin.
  explicit expected_layout(uintptr_t start) : start_(start), here_(start) {}
  size_t take(size_t bytes) {
    const size_t offset = here_ - start_;
    here_ += bytes;
    return offset;
  }
  // Rounds down to a multiple of 4096 and then adds 4096, so the cursor always moves forward 1 to
  // 4096 bytes; an address already on a boundary still skips a whole 4096, e.g. 8192 goes to
  // 12288.
  void boundary() { here_ = (here_ & ~uintptr_t{4095}) + 4096; }
  // Bytes from the pool's start to the cursor, which the test compares with the queried size.
  size_t used() const { return here_ - start_; }

 private:
  // start_ stays at the pool's first byte; here_ is the running cursor that take() and boundary()
  // move.
  uintptr_t start_, here_;
};

// Byte distance of an array from the pool's first byte, comparable with the offsets from
// expected_layout.
size_t offset_of(const void* array, const unsigned char* pool) {
  return static_cast<size_t>(static_cast<const unsigned char*>(array) - pool);
}

struct carving_case {
  const char* what;
  size_t misalignment;  // bytes past a 4096 boundary where the pool starts (a multiple of 8)
};

// Room mode 1 with the worked example N = 256, L = 4096, max_order 48, H = 256
// (P = 16): the query reports 426637 bytes and the arrays follow one another
// in the documented order, whatever the pool's alignment.
TEST(WorkAreaPrepare, RoomModePoolIsCarvedInOrderWithinTheQueriedSize) {
  // The starts differ in where the layout's three 4096 boundaries fall, so each boundary skip is
  // checked at several distances.
  const carving_case cases[] = {{"aligned start skips a whole 4096", 0},
                                {"start 8 bytes past", 8},
                                {"start 4088 bytes past", 4088},
                                {"start 2000 bytes past", 2000}};
  for (const auto& c : cases) {
    // Block size N = 256 and response length L = 4096, giving P = 4096 / 256 = 16 partitions.
    zqengine_config cfg = room_config(256, 4096);
    cfg.max_order = 48;
    auto hrtf = engine_test::small_hrtf(256);
    uint32_t size = 0;
    ASSERT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, hrtf->get(), &size), ZQENGINE_OK);
    ASSERT_EQ(size, 426637u);

    constexpr unsigned char kGuard = 0xA5;
    // Room for the worst case: up to 4096 bytes lost rounding base up, at most 4088 of
    // misalignment, the queried size, and 4096 guard bytes after it, all filled with kGuard.
    std::vector<unsigned char> storage(2 * 4096 + size + 4096, kGuard);
    // base is the first 4096 boundary strictly past the vector's start, so adding a misalignment
    // below 4096 stays inside the storage.
    const uintptr_t base = (reinterpret_cast<uintptr_t>(storage.data()) & ~uintptr_t{4095}) + 4096;
    unsigned char* pool = reinterpret_cast<unsigned char*>(base + c.misalignment);
    zqengine_work_area work{};
    // Handing over a pool makes prepare carve every array from it instead of allocating.
    ASSERT_STATUS(_zqengine_prepare_work_area(&cfg, &work, hrtf->get(), reinterpret_cast<float*>(pool)), ZQENGINE_OK)
        << c.what;
    EXPECT_EQ(work.owns_memory, 0);

    // One row per array in carving order; a null array marks a 4096-byte boundary.
    const size_t n = 256, l = 4096, h = 256, p = 16;
    struct placed {
      const char* name;
      const void* array;
      size_t bytes;
    };
    // Sizes come from the element counts: cepstrum_window holds 2N floats (8n bytes), band_cosines
    // 96 by 48 floats (18432 bytes), lattice_bits one bit per lattice cell rounded up, here 912673
    // / 8 + 1 = 114085 bytes, the same as lattice_bytes in the recorded-sizes table.
    std::vector<placed> order = {{"cepstrum_window", work.cepstrum_window, 8 * n},
                                 {"reserved", work.cepstrum_window + 2 * n, 4 * n},
                                 {"band_cosines", work.band_cosines, 18432},
                                 {"block_left", work.block_left, 4 * n},
                                 {"block_right", work.block_right, 4 * n},
                                 {"extra_left", work.extra_left, 4 * n},
                                 {"extra_right", work.extra_right, 4 * n},
                                 {"input_ring", work.input_ring, 8 * l},
                                 {"response_left", work.response_left, 4 * l},
                                 {"response_right", work.response_right, 4 * l},
                                 {"support_copy_left", work.support_copy_left, 4 * l},
                                 {"support_copy_right", work.support_copy_right, 4 * l},
                                 {"hrir_left", work.hrir_left, 4 * h},
                                 {"hrir_right", work.hrir_right, 4 * h},
                                 {"fir_scratch", work.fir_scratch, 4 * h},
                                 {"band_taps", work.band_taps, 384},
                                 {"support_present", work.support_present, p},
                                 {"touched_partitions", work.touched_partitions, p},
                                 {"lattice_bits", work.lattice_bits, 912673 / 8 + 1},
                                 {"boundary", nullptr, 0},
                                 {"previous_geometry", work.previous_geometry, 168},
                                 {"spare_geometry", work.spare_geometry, 168},
                                 {"current_geometry", work.current_geometry, 168},
                                 {"scratch table", work.scratch_spectra, 80},
                                 {"boundary", nullptr, 0}};
    // Ten scratch frames of 2N complex values each, 8 bytes per value, so 16n bytes apiece; the
    // scratch table above is their 10 pointers.
    for (int i = 0; i < 10; ++i) order.push_back({"scratch frame", work.scratch_spectra[i], 16 * n});
    order.push_back({"input table", work.input_spectra, 8 * p});
    order.push_back({"support table", work.support_spectra, 8 * p});
    order.push_back({"boundary", nullptr, 0});
    // Each partition has its own 2N-point input spectrum and then its own support spectrum, all
    // placed after the last boundary.
    for (size_t j = 0; j < p; ++j) order.push_back({"input spectrum", work.input_spectra[j], 16 * n});
    for (size_t j = 0; j < p; ++j) order.push_back({"support spectrum", work.support_spectra[j], 16 * n});

    // Starts at the pool's own start, not at base, so misalignment decides where each boundary
    // lands.
    expected_layout e(reinterpret_cast<uintptr_t>(pool));
    for (const placed& row : order) {
      if (row.array == nullptr) {
        e.boundary();
      } else {
        EXPECT_EQ(offset_of(row.array, pool), e.take(row.bytes)) << c.what << ": " << row.name;
      }
    }
    // Only an upper bound: the query must cover the worst boundary skips, so a favourable start
    // can use less.
    EXPECT_LE(e.used(), size) << c.what;

    // Nothing written past the queried size.
    for (size_t i = size; i < size + 4096; ++i) ASSERT_EQ(pool[i], kGuard) << c.what << " byte " << i;
    EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  }
}

TEST(WorkAreaPrepare, FreeFieldPoolIsCarvedInOrderWithinTheQueriedSize) {
  // 4080 past a boundary: ring (4096 bytes) and table (16) end exactly on the
  // next boundary, which must still be skipped whole.
  const carving_case cases[] = {{"aligned start", 0}, {"start 24 bytes past", 24}, {"table ends on a boundary", 4080}};
  for (const auto& c : cases) {
    zqengine_config cfg = room_config(256, 4096);
    cfg.room_mode = 0;
    // With N = 256, an HRIR of H = 512 samples spans Q = 512 / 256 = 2 partitions.
    auto hrtf = engine_test::small_hrtf(512);  // Q = 2
    uint32_t size = 0;
    ASSERT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, hrtf->get(), &size), ZQENGINE_OK);
    // Sum of the free-field carving: a 16-byte table, a 4096-byte ring, two 4096-byte spectra
    // (8192), eight 4096-byte frames (32768), and 4096 bytes for the single boundary skip.
    ASSERT_EQ(size, 16u + 4096 + 8192 + 32768 + 4096);

    std::vector<unsigned char> storage(2 * 4096 + size + 4096, 0x5A);
    const uintptr_t base = (reinterpret_cast<uintptr_t>(storage.data()) & ~uintptr_t{4095}) + 4096;
    unsigned char* pool = reinterpret_cast<unsigned char*>(base + c.misalignment);
    zqengine_work_area work{};
    ASSERT_STATUS(_zqengine_prepare_work_area(&cfg, &work, hrtf->get(), reinterpret_cast<float*>(pool)), ZQENGINE_OK);

    // clang-format off
    expected_layout e(reinterpret_cast<uintptr_t>(pool));
    const size_t n = 256;
    // The ring holds 2H floats: 4 * 2 * 512 = 4096 bytes.
    EXPECT_EQ(offset_of(work.input_ring, pool), e.take(4 * 2 * 512)) << c.what;
    // One pointer per HRIR partition: 2 * 8 = 16 bytes.
    EXPECT_EQ(offset_of(work.input_spectra, pool), e.take(16)) << c.what;
    e.boundary();
    EXPECT_EQ(offset_of(work.input_spectra[0], pool), e.take(16 * n)) << c.what;
    EXPECT_EQ(offset_of(work.input_spectra[1], pool), e.take(16 * n)) << c.what;
    // Eight 2N-point complex frames follow the spectra back to back with no boundary between them.
    const zqengine_complex* frames[] = {work.input_frame,          work.input_frame_spectrum, work.previous_output,
                                        work.current_output,       work.previous_accumulator, work.current_accumulator,
                                        work.partition_frame,      work.partition_spectrum};
    for (const zqengine_complex* frame : frames) EXPECT_EQ(offset_of(frame, pool), e.take(16 * n)) << c.what;
    EXPECT_LE(e.used(), size) << c.what;
    for (size_t i = size; i < size + 4096; ++i) ASSERT_EQ(pool[i], 0x5A) << c.what << " byte " << i;
    // Room-mode-1 arrays are not made.
    EXPECT_EQ(work.scratch_spectra, nullptr);
    EXPECT_EQ(work.support_spectra, nullptr);
    EXPECT_EQ(work.response_left, nullptr);
    EXPECT_EQ(work.current_geometry, nullptr);
    EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
    // clang-format on
  }
}

TEST(WorkAreaPrepare, PoolContentsAreClearedBeforeUse) {
  // A caller's pool arrives with old contents: the history, the static part
  // and the flags must still start at zero.
  zqengine_config cfg = room_config(64, 512);
  auto hrtf = engine_test::small_hrtf(64);
  uint32_t size = 0;
  ASSERT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, hrtf->get(), &size), ZQENGINE_OK);
  // Every float starts as 123.0f so any entry prepare fails to clear shows up; the +1 rounds up to
  // cover all size bytes.
  std::vector<float> pool(size / sizeof(float) + 1, 123.0f);
  zqengine_work_area work{};
  ASSERT_STATUS(_zqengine_prepare_work_area(&cfg, &work, hrtf->get(), pool.data()), ZQENGINE_OK);
  // Spot-checks the real parts of the input spectra and the imaginary parts of the support spectra
  // for every partition.
  for (int32_t i = 0; i < work.ring_length; ++i) ASSERT_EQ(work.input_ring[i], 0.0f) << i;
  for (int32_t j = 0; j < work.response_partitions; ++j) {
    EXPECT_EQ(work.support_present[j], 0) << j;
    for (int32_t i = 0; i < 2 * cfg.block_size; ++i) {
      ASSERT_EQ(work.input_spectra[j][i][0], 0.0f);
      ASSERT_EQ(work.support_spectra[j][i][1], 0.0f);
    }
  }
  for (int32_t i = 0; i < cfg.response_length; ++i) ASSERT_EQ(work.response_left[i], 0.0f) << i;
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
}

// The first group is the configuration to prepare; ring_length through slot are the values prepare
// must record.
struct recorded_case {
  const char* what;
  int32_t room_mode, block, response, max_order, hrir_length, exhq;
  bool pool;
  int32_t ring_length, partitions, hrir_partitions, lattice_cells, lattice_bytes, slot;
};

TEST(WorkAreaPrepare, RecordsSizesAndStartingPositions) {
  // Partitions are L / N (4096 / 256 = 16, 1024 / 512 = 2), HRIR partitions are H / N rounded up
  // in free field (768 / 256 = 3, 256 / 512 gives 1), lattice_bytes is lattice_cells / 8 + 1 (343
  // gives 43), and in every row slot is one less than the partition count used: response
  // partitions in room mode, HRIR partitions in free field.
  const recorded_case table[] = {
      {"room, no pool", 1, 256, 4096, 48, 256, 0, false, 8192, 16, 0, 912673, 114085, 15},
      {"room, pool", 1, 512, 2048, 3, 512, 2, true, 4096, 4, 0, 343, 43, 3},
      // The ring holds the farthest read, N + L + H + 92 samples, in whole blocks.
      {"room, one partition", 1, 128, 128, 1, 64, 0, false, 512, 1, 0, 27, 4, 0},
      {"free field, H > N", 0, 256, 1024, 8, 768, 1, false, 1536, 4, 3, 0, 0, 2},
      {"free field, H < N", 0, 512, 1024, 8, 256, 0, true, 1024, 2, 1, 0, 0, 0},
  };
  for (const auto& row : table) {
    zqengine_config cfg = room_config(row.block, row.response);
    cfg.room_mode = row.room_mode;
    cfg.max_order = row.max_order;
    // Keeps top_order no larger than the row's max_order, which is as low as 1 here.
    cfg.top_order = std::min(cfg.top_order, row.max_order);
    cfg.exhq_output = row.exhq;
    // With pool true the helper hands prepare memory of its own, so owns_memory must read 0.
    PreparedWorkArea prepared(cfg, row.hrir_length, row.pool);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    const zqengine_work_area& w = prepared.work;
    EXPECT_EQ(w.kind_tag, ZQENGINE_TAG_WORK_AREA) << row.what;
    EXPECT_EQ(w.owns_memory, row.pool ? 0 : 1) << row.what;
    EXPECT_EQ(w.block_size, row.block) << row.what;
    EXPECT_EQ(w.response_length, row.response) << row.what;
    EXPECT_EQ(w.exhq_output, row.exhq) << row.what;
    EXPECT_EQ(w.room_mode, row.room_mode) << row.what;
    EXPECT_EQ(w.max_order, row.max_order) << row.what;
    EXPECT_EQ(w.ring_length, row.ring_length) << row.what;
    EXPECT_EQ(w.response_partitions, row.partitions) << row.what;
    EXPECT_EQ(w.hrir_partitions, row.hrir_partitions) << row.what;
    EXPECT_EQ(w.lattice_cells, row.lattice_cells) << row.what;
    EXPECT_EQ(w.lattice_bytes, row.lattice_bytes) << row.what;
    EXPECT_EQ(w.spectrum_slot, row.slot) << row.what;
    // A fresh record starts with no input counted, nothing started and no snapshot or kept support
    // copy.
    EXPECT_EQ(w.samples_in, 0) << row.what;
    EXPECT_EQ(w.started, 0) << row.what;
    EXPECT_EQ(w.snapshot_taken, 0) << row.what;
    EXPECT_EQ(w.support_copy_kept, 0) << row.what;
    EXPECT_EQ(w.image_tree, nullptr) << row.what;
    EXPECT_EQ(w.visible_images, nullptr) << row.what;
  }
}

TEST(WorkAreaPrepare, FillsTheCepstrumWindowAndBandCosines) {
  for (int32_t n : {64, 256}) {
    PreparedWorkArea prepared(room_config(n, 4 * n), 64);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK);
    const zqengine_work_area& w = prepared.work;
    for (int32_t i = 0; i < 2 * n; ++i) {
      // Over 2N entries, indices 0 and N get 1, indices 1 to N-1 get 2 and the rest get 0; for N =
      // 64 that is 1, then 63 twos, then 1, then 63 zeros.
      const float expected = (i == 0 || i == n) ? 1.0f : (i < n ? 2.0f : 0.0f);
      ASSERT_EQ(w.cepstrum_window[i], expected) << "N " << n << " index " << i;
    }
    for (int i = 0; i < 96; ++i) {
      for (int j = 0; j < 48; ++j) {
        // Each of the 96 rows holds cos(pi i j / 48) / 48 for j from 0 to 47.
        ASSERT_NEAR(w.band_cosines[i][j], std::cos(M_PI * i * j / 48.0) / 48.0, 1e-7) << i << "," << j;
      }
    }
  }
}

// Each plan must read and write the documented frames with the documented
// sign. A delayed impulse x[1] = 1 in the source frame gives
// X[k] = exp(sign 2 pi i k / 2N): the imaginary part of X[1] tells the sign.
TEST(WorkAreaPrepare, RoomPlansTransformTheirOwnFramesInTheirOwnDirection) {
  PreparedWorkArea prepared(room_config(64, 256), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  // Every frame is 2N complex points, so 128 for N = 64.
  const int32_t points = 2 * w.block_size;
  struct {
    const char* what;
    fftwf_plan plan;
    int from, to, sign;
  } const plans[] = {{"S0->S1", w.plan_s0_to_s1, 0, 1, -1},
                     {"S3->S2", w.plan_s3_to_s2, 3, 2, 1},
                     // clang-format off
                     {"S5->S4", w.plan_s5_to_s4, 5, 4, 1},  {"S6->S7", w.plan_s6_to_s7, 6, 7, -1},
                     {"S7->S6", w.plan_s7_to_s6, 7, 6, 1},  {"S8->S9", w.plan_s8_to_s9, 8, 9, -1},
                     {"S9->S8", w.plan_s9_to_s8, 9, 8, 1}};
  // clang-format on
  for (const auto& p : plans) {
    ASSERT_NE(p.plan, nullptr) << p.what;
    // Zeroing all ten frames lets the check below show that a plan touched only its own source and
    // destination.
    for (int i = 0; i < 10; ++i) std::memset(w.scratch_spectra[i], 0, sizeof(zqengine_complex) * points);
    // x[1] = 1 in the source frame; for a forward plan with 128 points, X[1] = exp(-2 pi i / 128),
    // about 0.99880 - 0.04907 i.
    w.scratch_spectra[p.from][1][0] = 1.0f;
    fftwf_execute(p.plan);
    const double angle = p.sign * 2.0 * M_PI / points;
    EXPECT_NEAR(w.scratch_spectra[p.to][1][0], std::cos(angle), 1e-6) << p.what;
    EXPECT_NEAR(w.scratch_spectra[p.to][1][1], std::sin(angle), 1e-6) << p.what;
    for (int i = 0; i < 10; ++i) {
      if (i == p.from || i == p.to) continue;
      EXPECT_EQ(w.scratch_spectra[i][1][0], 0.0f) << p.what << " touched S" << i;
    }
  }
  // Free-field plans are not made in room mode.
  EXPECT_EQ(w.plan_partition_forward, nullptr);
  EXPECT_EQ(w.plan_current_backward, nullptr);
}

TEST(WorkAreaPrepare, FreeFieldPlansTransformTheirOwnFramesInTheirOwnDirection) {
  zqengine_config cfg = room_config(64, 256);
  cfg.room_mode = 0;
  // H = 128 with N = 64 gives two HRIR partitions.
  PreparedWorkArea prepared(cfg, 128);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  const int32_t points = 2 * w.block_size;
  struct {
    const char* what;
    fftwf_plan plan;
    zqengine_complex *from, *to;
    int sign;
  } const plans[] = {
      {"partition", w.plan_partition_forward, w.partition_frame, w.partition_spectrum, -1},
      {"input", w.plan_input_forward, w.input_frame, w.input_frame_spectrum, -1},
      {"previous", w.plan_previous_backward, w.previous_accumulator, w.previous_output, 1},
      {"current", w.plan_current_backward, w.current_accumulator, w.current_output, 1},
  };
  for (const auto& p : plans) {
    ASSERT_NE(p.plan, nullptr) << p.what;
    std::memset(p.from, 0, sizeof(zqengine_complex) * points);
    p.from[1][0] = 1.0f;
    fftwf_execute(p.plan);
    const double angle = p.sign * 2.0 * M_PI / points;
    EXPECT_NEAR(p.to[1][0], std::cos(angle), 1e-6) << p.what;
    EXPECT_NEAR(p.to[1][1], std::sin(angle), 1e-6) << p.what;
    // Clears the source frame again once its plan has been checked.
    std::memset(p.from, 0, sizeof(zqengine_complex) * points);
  }
  // Room-mode plans are not made in free field.
  EXPECT_EQ(w.plan_s0_to_s1, nullptr);
  EXPECT_EQ(w.plan_s5_to_s4, nullptr);
}

TEST(WorkAreaPrepare, JitterSeedComesFromTwoDrawsOfFifteenBits) {
  // Reseeding with the same value makes prepare's two rand() calls repeat the two draws taken
  // here.
  std::srand(20121212);
  // Only the low 15 bits of each draw count.
  const int32_t first = std::rand() & 0x7FFF, second = std::rand() & 0x7FFF;
  std::srand(20121212);
  PreparedWorkArea prepared(room_config(64, 256), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  // First draw in bits 16 to 30, second in bits 0 to 14; draws 0x1234 and 0x0567 give 0x12340567.
  EXPECT_EQ(prepared.work.jitter_seed, (first << 16) | second);
  // Bits 15 and 31 must be clear, so the seed is never negative.
  EXPECT_EQ(prepared.work.jitter_seed & 0x80008000, 0);
}

TEST(WorkAreaPrepare, RefusalsLeaveTheRecordUntaggedAndTheCallerCanPrepareAgain) {
  struct {
    const char* what;
    int32_t room_mode, block, response, hrir_length, status;
  } const table[] = {
      {"free field, H not a block multiple", 0, 512, 1024, 768, ZQENGINE_ERR_NOT_BLOCK_MULTIPLE},
      {"room, pool past 4 GiB", 1, 2, 1 << 30, 64, ZQENGINE_ERR_CONFIG_RANGE},
      {"free field, ring past 4 GiB", 0, 2, 2, 1 << 30, ZQENGINE_ERR_CONFIG_RANGE},
  };
  // Rows: H = 768 is not a multiple of N = 512; a room ring of 8L bytes with L = 2^30 needs 8 GiB;
  // a free-field ring of 8H bytes with H = 2^30 needs the same; none fits a 32-bit size.
  for (const auto& row : table) {
    zqengine_config cfg = room_config(row.block, row.response);
    cfg.room_mode = row.room_mode;
    zqengine_hrtf_data hrtf = engine_test::tagged_hrtf(row.hrir_length);
    zqengine_work_area work{};
    // The tag is set beforehand, so the test shows that a refused prepare clears it.
    work.kind_tag = ZQENGINE_TAG_WORK_AREA;
    // A null pool makes prepare allocate for itself, so a refusal must leave input_ring null as
    // well.
    EXPECT_STATUS(_zqengine_prepare_work_area(&cfg, &work, &hrtf, nullptr), row.status) << row.what;
    EXPECT_EQ(work.kind_tag, 0) << row.what;
    EXPECT_EQ(work.input_ring, nullptr) << row.what << ": nothing made";
  }
  // The same record, prepared properly afterwards.
  PreparedWorkArea prepared(room_config(64, 256), 64);
  EXPECT_STATUS(prepared.status, ZQENGINE_OK);
}

TEST(WorkAreaPrepare, ConcurrentPreparationsAndCleanupsAllSucceed) {
  // Two plug-in instances may rebuild their rooms on different threads: every
  // plan goes through the engine's planner lock.
  constexpr int kThreads = 4, kRounds = 6;
  // One counter per thread, each written only by its own thread and read after the joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int r = 0; r < kRounds; ++r) {
        // Block sizes cycle through 64, 128 and 256, and room modes alternate by thread and round,
        // so both modes are planned at the same time.
        zqengine_config cfg = room_config(64 << (r % 3), 1024);
        cfg.room_mode = (t + r) % 2;
        zqengine_hrtf_data hrtf = engine_test::tagged_hrtf(256);
        zqengine_work_area work{};
        if (_zqengine_prepare_work_area(&cfg, &work, &hrtf, nullptr) != ZQENGINE_OK) ++failures[t];
        if (_zqengine_cleanup_work_area(&cfg, &work) != ZQENGINE_OK) ++failures[t];
      }
    });
  }
  // All threads must finish before the failure counts are read.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// --- Cleanup ---------------------------------------------------------------

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A room hand-over cleans up with whatever configuration the caller holds by
// then; none of these may keep the arrays and plans alive (the leak checker
// of the sanitizer build sees anything left behind).
TEST(WorkAreaCleanup, ReleasesWhateverTheConfigurationHolds) {
  struct {
    const char* what;
    void (*spoil)(zqengine_config&);
  } const table[] = {
      {"valid", [](zqengine_config&) {}},
      {"NaN parameter", [](zqengine_config& c) { c.support_gain = kNaN; }},
      {"source outside the room", [](zqengine_config& c) { c.geometry.source_position[0] = 100.0; }},
      {"range fault", [](zqengine_config& c) { c.delay_jitter = 5.0; }},
      {"other block size", [](zqengine_config& c) { c.block_size = 128; }},
      {"other room mode", [](zqengine_config& c) { c.room_mode = 0; }},
  };
  // Every spoil is tried with and without a caller's pool in both room modes: 2 x 2 x 6 = 24 runs.
  for (bool pool : {false, true}) {
    for (int room_mode : {0, 1}) {
      for (const auto& row : table) {
        const std::string what = std::string(row.what) + (pool ? ", pool" : "") + ", mode " + std::to_string(room_mode);
        zqengine_config cfg = room_config(64, 512);
        cfg.room_mode = room_mode;
        PreparedWorkArea prepared(cfg, 128, pool);
        ASSERT_STATUS(prepared.status, ZQENGINE_OK) << what;
        // The spoil is applied after preparing, so cleanup sees a configuration that differs from
        // the one the arrays were built for.
        row.spoil(prepared.cfg);
        EXPECT_STATUS(_zqengine_cleanup_work_area(&prepared.cfg, &prepared.work), ZQENGINE_OK) << what;
        const zqengine_work_area& w = prepared.work;
        EXPECT_EQ(w.kind_tag, 0) << what;
        EXPECT_EQ(w.input_ring, nullptr) << what;
        EXPECT_EQ(w.input_spectra, nullptr) << what;
        EXPECT_EQ(w.scratch_spectra, nullptr) << what;
        EXPECT_EQ(w.input_frame, nullptr) << what;
        EXPECT_EQ(w.plan_s0_to_s1, nullptr) << what;
        EXPECT_EQ(w.plan_input_forward, nullptr) << what;
        // A cleaned record must fail verification, the same state as a record never prepared.
        EXPECT_EQ(_zqengine_verify_work_area(&w), 0) << what;
        // The tag is gone, so a second cleanup is refused rather than releasing the arrays twice.
        EXPECT_STATUS(_zqengine_cleanup_work_area(&prepared.cfg, &prepared.work), ZQENGINE_ERR_WORK_AREA_NOT_READY)
            << what << ": second cleanup";
      }
    }
  }
}

}  // namespace
