// Input submission and the static-part convolution: the output taken from S5
// equals the direct linear convolution of the input with the kept response
// times support_gain, with no latency inside the block, the same for N = 256
// and N = 512; the delay line's slots; positions that keep working after
// 2^31 samples; flushing that forgets the history in both room modes.
#include "test_work_area_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using engine_test::direct_convolution;
using engine_test::noise;
using engine_test::place_static_part;
using engine_test::PreparedWorkArea;
using engine_test::relative_error;
using engine_test::room_config;
using engine_test::static_block_output;

// A binaural response of L samples: left and right each a decaying noise
// whose partitions listed in `silent` are zero (so support_present skips them).
struct test_response {
  std::vector<float> left, right;
};

// Builds an L-sample response whose left and right ears come from consecutive noise seeds. Both
// decay by exp(-3t/L), and the right ear is scaled by a further 0.5. Samples in [silent_from,
// silent_to) are zeroed in both ears, and an empty range such as 0, 0 zeroes nothing.
test_response make_response(int32_t length, int32_t silent_from, int32_t silent_to, unsigned seed) {
  test_response r{noise(length, seed), noise(length, seed + 1)};
  for (int32_t t = 0; t < length; ++t) {
    // At t = L/2 the envelope is exp(-1.5), about 0.22; by the last sample it is close to exp(-3),
    // about 0.05.
    const float envelope = std::exp(-3.0f * t / length);
    r.left[t] *= envelope;
    r.right[t] *= 0.5f * envelope;
    // Both ears are zeroed together, so a range that covers whole partitions makes
    // place_static_part mark those partitions as absent.
    if (t >= silent_from && t < silent_to) r.left[t] = r.right[t] = 0.0f;
  }
  return r;
}

// Runs submit + support block by block and collects the static part's output.
struct rendered {
  std::vector<float> left, right;
  int32_t status = ZQENGINE_OK;
};

// Each whole block runs submit, then produce_support, then the S5 read-out, always in that order.
// A sample tail shorter than one block is never rendered and stays zero. On the first non-OK
// status it returns at once with that status and whatever output was written so far.
rendered render_static(PreparedWorkArea& prepared, const std::vector<float>& input) {
  zqengine_work_area& w = prepared.work;
  const int32_t n = w.block_size;
  rendered out;
  out.left.resize(input.size());
  out.right.resize(input.size());
  for (size_t start = 0; start + n <= input.size(); start += n) {
    out.status = _zqengine_submit_idata(&prepared.cfg, &w, input.data() + start);
    if (out.status != ZQENGINE_OK) return out;
    out.status = _zqengine_produce_support(&prepared.cfg, &w);
    if (out.status != ZQENGINE_OK) return out;
    // The read-out runs the work area's S5 -> S4 plan, so it must come after produce_support for
    // the same block.
    static_block_output(w, out.left.data() + start, out.right.data() + start);
  }
  return out;
}

// One table row: block size N, response length L, a zeroed sample range, the support_gain, and
// whether the work area is prepared from a caller-supplied pool.
struct convolution_case {
  const char* what;
  int32_t block, response;
  int32_t silent_from, silent_to;  // response samples forced to zero
  double gain;
  bool pool;
};

TEST(StaticPartConvolution, EqualsDirectLinearConvolutionTimesSupportGain) {
  // Row 1 zeroes partitions 5..10. Row 2 zeroes partition 0, so the response starts one block
  // late. Row 3 has L = N, a single partition. Row 4 zeroes partitions 0..6, leaving only
  // partition 7, and uses a negative gain.
  const convolution_case table[] = {
      {"N 256, 24 partitions, a silent stretch", 256, 24 * 256, 5 * 256, 11 * 256, 1.0, false},
      {"N 512, 12 partitions, pool, gain 0.35", 512, 12 * 512, 0, 512, 0.35, true},
      {"N 64, one partition", 64, 64, 0, 0, 1.0, false},
      {"N 128, negative gain, only the last partition", 128, 8 * 128, 0, 7 * 128, -2.0, true},
  };
  for (const auto& row : table) {
    zqengine_config cfg = room_config(row.block, row.response);
    cfg.support_gain = row.gain;
    PreparedWorkArea prepared(cfg, 64, row.pool);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    const test_response h = make_response(row.response, row.silent_from, row.silent_to, 7);
    place_static_part(prepared.work, h.left, h.right);

    // Long enough for the delay line to wrap more than once.
    const size_t samples = static_cast<size_t>(row.response) * 2 + 5 * row.block;
    // For row 1 this is 2 * 6144 + 5 * 256 = 13568 samples, or 53 blocks through a 24-slot delay
    // line.
    const std::vector<float> input = noise(samples, 11);
    const rendered out = render_static(prepared, input);
    ASSERT_STATUS(out.status, ZQENGINE_OK) << row.what;
    // relative_error divides the largest sample error by the reference's peak. The double
    // reference already includes the gain, so a sign or scale error in the engine's gain shows up
    // here.
    EXPECT_LT(relative_error(out.left, direct_convolution(input, h.left, row.gain)), 1e-5) << row.what << " left";
    EXPECT_LT(relative_error(out.right, direct_convolution(input, h.right, row.gain)), 1e-5) << row.what << " right";
  }
}

TEST(StaticPartConvolution, ResponseStartAppearsAtTheSameSampleAsTheInput) {
  // Response: left impulse at t = 0, right at t = 3 and t = N + 1 (crossing a
  // partition). An impulse at block sample 5 must come out at sample 5
  // (left) and 8 and N + 6 (right): no latency inside the block.
  const int32_t n = 128, l = 4 * n;
  PreparedWorkArea prepared(room_config(n, l), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  std::vector<float> left(l, 0.0f), right(l, 0.0f);
  left[0] = 1.0f;
  right[3] = 0.5f;
  right[n + 1] = -0.25f;
  place_static_part(prepared.work, left, right);
  std::vector<float> input(3 * n, 0.0f);
  input[5] = 1.0f;
  const rendered out = render_static(prepared, input);
  ASSERT_STATUS(out.status, ZQENGINE_OK);
  for (int32_t t = 0; t < 3 * n; ++t) {
    const float expected_left = t == 5 ? 1.0f : 0.0f;
    const float expected_right = t == 8 ? 0.5f : (t == n + 6 ? -0.25f : 0.0f);
    // The 1e-6 tolerance allows for single-precision transform round-off.
    ASSERT_NEAR(out.left[t], expected_left, 1e-6) << "left sample " << t;
    ASSERT_NEAR(out.right[t], expected_right, 1e-6) << "right sample " << t;
  }
}

TEST(StaticPartConvolution, BlockSizes256And512GiveTheSameSignal) {
  const int32_t l = 16 * 512;
  // The zeroed range 1536..2048 covers partitions 6..7 at N = 256 and partition 3 at N = 512.
  const test_response h = make_response(l, 3 * 512, 4 * 512, 21);
  // 3L = 24576 samples is a whole number of blocks at both sizes, so every sample is rendered in
  // both runs.
  const std::vector<float> input = noise(3 * l, 23);
  std::vector<rendered> outputs;
  for (int32_t n : {256, 512}) {
    zqengine_config cfg = room_config(n, l);
    cfg.support_gain = 0.8;
    PreparedWorkArea prepared(cfg, 256);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << n;
    place_static_part(prepared.work, h.left, h.right);
    outputs.push_back(render_static(prepared, input));
    ASSERT_STATUS(outputs.back().status, ZQENGINE_OK) << n;
  }
  // The N = 512 output becomes the reference. It is widened to double because relative_error takes
  // its reference as double.
  const std::vector<double> reference_left(outputs[1].left.begin(), outputs[1].left.end());
  const std::vector<double> reference_right(outputs[1].right.begin(), outputs[1].right.end());
  EXPECT_LT(relative_error(outputs[0].left, reference_left), 1e-5);
  EXPECT_LT(relative_error(outputs[0].right, reference_right), 1e-5);
}

TEST(StaticPartConvolution, EnginePlacementMatchesTheIndependentOne) {
  // Set-up builds the static part through _place_partition and the S0 -> S1
  // plan; it must give the spectra the independent placement gives.
  const int32_t n = 64, l = 5 * n;
  PreparedWorkArea prepared(room_config(n, l), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  const test_response h = make_response(l, n, 2 * n, 71);
  place_static_part(w, h.left, h.right);
  // Stored partitions are time-reversed (element L-1-t holds time t), so the engine's placement
  // function is fed reversed copies too.
  std::vector<float> reversed_left(h.left.rbegin(), h.left.rend()), reversed_right(h.right.rbegin(), h.right.rend());
  zqengine_complex* s0 = w.scratch_spectra[0];
  const zqengine_complex* s1 = w.scratch_spectra[1];
  // S0 is cleared only once. Later partitions therefore rely on _place_partition overwriting its
  // own points, while points 1..N must keep summing to zero throughout.
  for (int32_t i = 0; i < 2 * n; ++i) s0[i][0] = s0[i][1] = 0.0f;
  for (int32_t j = 0; j < w.response_partitions; ++j) {
    _place_partition(s0, reversed_left.data() + j * n, reversed_right.data() + j * n, n);
    for (int32_t i = 1; i <= n; ++i)
      ASSERT_EQ(s0[i][0] + s0[i][1], 0.0f) << "point " << i << " is not a placement point";
    // The engine's own S0 -> S1 plan is compared with the helper's separately created plan.
    fftwf_execute(w.plan_s0_to_s1);
    for (int32_t i = 0; i < 2 * n; ++i) {
      ASSERT_NEAR(s1[i][0], w.support_spectra[j][i][0], 1e-5) << "partition " << j << " point " << i;
      ASSERT_NEAR(s1[i][1], w.support_spectra[j][i][1], 1e-5) << "partition " << j << " point " << i;
    }
  }
}

// --- Delay line, positions, special cases ----------------------------------

bool frame_is_zero(const zqengine_complex* frame, int32_t points) {
  // A point counts as zero only when its real and imaginary parts are both exactly 0.0f.
  for (int32_t i = 0; i < points; ++i) {
    if (frame[i][0] != 0.0f || frame[i][1] != 0.0f) return false;
  }
  return true;
}

TEST(InputSpectra, NewestSpectrumGoesOneSlotBehindTheDelayLinePosition) {
  // L = 4N: the first block lands in slot P - 1 = 3, the next ones in 0, 1, 2, 3.
  const int32_t n = 64;
  PreparedWorkArea prepared(room_config(n, 4 * n), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  // With P = 4, the slot moves forward by one modulo P on each block, and the first block lands in
  // slot 3.
  const int32_t expected_slots[] = {3, 0, 1, 2, 3};
  const std::vector<float> block(n, 1.0f);
  for (int32_t b = 0; b < 5; ++b) {
    // Every slot is cleared before each submit, so only the slot just written can be non-zero.
    for (int32_t j = 0; j < 4; ++j) std::memset(w.input_spectra[j], 0, sizeof(zqengine_complex) * 2 * n);
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, block.data()), ZQENGINE_OK);
    for (int32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(!frame_is_zero(w.input_spectra[j], 2 * n), j == expected_slots[b]) << "block " << b << " slot " << j;
    }
    // The expected counter wraps at 8N, which is twice the response length in this test.
    EXPECT_EQ(w.samples_in, ((b + 1) * n) % (8 * n)) << "block " << b;
  }
}

TEST(InputSpectra, InputFrameHoldsTheLastTwoBlocksOldestFirst) {
  const int32_t n = 32;
  PreparedWorkArea prepared(room_config(n, 2 * n), 64);  // ring of 4N: wraps every fourth block
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  std::vector<float> block(n);
  for (int32_t b = 0; b < 9; ++b) {
    // Each sample value b*N + i + 1 is distinct and non-zero, so a shifted or reordered frame
    // cannot pass.
    for (int32_t i = 0; i < n; ++i) block[i] = static_cast<float>(b * n + i + 1);
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, block.data()), ZQENGINE_OK);
    const zqengine_complex* frame = w.scratch_spectra[0];
    for (int32_t i = 0; i < 2 * n; ++i) {
      // For example, with b = 2 and N = 32, point 0 expects 33 (the start of block 1) and point 32
      // expects 65 (the start of block 2). Nine blocks take the 4N ring through two wraps.
      const float expected = (b == 0 && i < n) ? 0.0f : static_cast<float>((b - 1) * n + i + 1);
      ASSERT_EQ(frame[i][0], expected) << "block " << b << " point " << i;
      ASSERT_EQ(frame[i][1], 0.0f) << "block " << b << " point " << i;
    }
  }
}

TEST(InputSpectra, SubmitCopiesTheGeometryInRoomMode) {
  const int32_t n = 64;
  PreparedWorkArea prepared(room_config(n, 2 * n), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  prepared.cfg.geometry.source_position[1] = 1.25;
  prepared.cfg.listener_pose_mode = 0;
  const std::vector<float> block(n, 0.0f);
  ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &prepared.work, block.data()), ZQENGINE_OK);
  EXPECT_EQ(prepared.work.current_geometry->source_position[1], 1.25);
  EXPECT_EQ(prepared.work.listener_pose_mode, 0);
  // The configuration changes between the two calls, so the checks below show that produce_support
  // takes the current geometry and pose mode as well.
  prepared.cfg.geometry.source_position[1] = -0.5;
  prepared.cfg.listener_pose_mode = 2;
  ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &prepared.work), ZQENGINE_OK);
  EXPECT_EQ(prepared.work.current_geometry->source_position[1], -0.5);
  EXPECT_EQ(prepared.work.listener_pose_mode, 2);
}

// A host calls even with the transport stopped: after 2^31 samples a growing
// int32 counter would turn the ring index negative. Started just below that
// limit, the positions stay in range and the result is still the convolution.
TEST(InputSpectra, PositionsNearTheInt32LimitKeepWorking) {
  struct {
    const char* what;
    int32_t room_mode;
  } const table[] = {{"room", 1}, {"free field", 0}};
  for (const auto& row : table) {
    const int32_t n = 256, l = 8 * n;
    zqengine_config cfg = room_config(n, l);
    cfg.room_mode = row.room_mode;
    PreparedWorkArea prepared(cfg, 512);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    zqengine_work_area& w = prepared.work;
    w.samples_in = std::numeric_limits<int32_t>::max() - (n - 1);  // 2^31 - N: the next block crosses 2^31
    // The slot starts far outside 0..P-1. In room mode the loop below requires it to be back in
    // range after every block.
    w.spectrum_slot = std::numeric_limits<int32_t>::max();
    const std::vector<float> input = noise(3 * l, 31);
    // In free field the response stays empty and no output is compared; only the ring and the
    // input frame are checked.
    test_response h{};
    if (row.room_mode == 1) {
      h = make_response(l, 0, 0, 33);
      place_static_part(w, h.left, h.right);
    }
    std::vector<float> left(input.size()), right(input.size());
    for (size_t start = 0; start < input.size(); start += n) {
      ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, input.data() + start), ZQENGINE_OK) << row.what;
      ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &w), ZQENGINE_OK) << row.what;
      ASSERT_GE(w.samples_in, 0) << row.what;
      ASSERT_LT(w.samples_in, w.ring_length) << row.what;
      ASSERT_EQ(w.samples_in % n, 0) << row.what;
      if (row.room_mode == 1) {
        ASSERT_GE(w.spectrum_slot, 0) << row.what;
        ASSERT_LT(w.spectrum_slot, w.response_partitions) << row.what;
        static_block_output(w, left.data() + start, right.data() + start);
      } else {
        // The ring holds the block just written, right behind samples_in.
        const int32_t written = _ring_position(static_cast<int64_t>(w.samples_in) - n, w.ring_length);
        ASSERT_EQ(std::memcmp(w.input_ring + written, input.data() + start, n * sizeof(float)), 0) << row.what;
        // The second half of the input frame holds the newest block, in its real parts.
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(w.input_frame[n + i][0], input[start + i]) << row.what;
      }
    }
    if (row.room_mode == 1) {
      EXPECT_LT(relative_error(left, direct_convolution(input, h.left, 1.0)), 1e-5);
      EXPECT_LT(relative_error(right, direct_convolution(input, h.right, 1.0)), 1e-5);
    }
  }
}

TEST(InputSpectra, RingPositionIsANonNegativeRemainder) {
  // Each row gives a position, a length and the expected result. For instance, -1 mod 8 must give
  // 7, not -1. Since 2^31 is a multiple of 1024, -(2^31) - 5 leaves the same remainder as -5,
  // which is 1019.
  struct {
    int64_t position;
    int32_t length, expected;
    // clang-format off
  } const table[] = {{0, 8, 0},    {7, 8, 7},   {8, 8, 0},    {-1, 8, 7},
                     {-8, 8, 0},   {-9, 8, 7},  {int64_t{1} << 31, 1536, (int32_t)((int64_t{1} << 31) % 1536)},
                     // clang-format on
                     {-(int64_t{1} << 31) - 5, 1024, 1019}};
  for (const auto& row : table) {
    EXPECT_EQ(_ring_position(row.position, row.length), row.expected) << row.position << " mod " << row.length;
  }
}

TEST(StaticPartConvolution, NothingPresentOrZeroGainLeavesS5Zero) {
  struct {
    const char* what;
    bool place;
    double gain;
  } const table[] = {{"no partition present", false, 1.0}, {"support_gain 0", true, 0.0}};
  for (const auto& row : table) {
    const int32_t n = 64, l = 4 * n;
    zqengine_config cfg = room_config(n, l);
    cfg.support_gain = row.gain;
    PreparedWorkArea prepared(cfg, 64);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    zqengine_work_area& w = prepared.work;
    if (row.place) {
      const test_response h = make_response(l, 0, 0, 41);
      place_static_part(w, h.left, h.right);
    }
    const std::vector<float> input = noise(6 * n, 43);
    for (int32_t b = 0; b < 6; ++b) {
      // S5 starts dirty each time: the call must clear it itself.
      for (int32_t i = 0; i < 2 * n; ++i) w.scratch_spectra[5][i][0] = w.scratch_spectra[5][i][1] = 9.0f;
      ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, input.data() + b * n), ZQENGINE_OK);
      ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &w), ZQENGINE_OK);
      EXPECT_TRUE(frame_is_zero(w.scratch_spectra[5], 2 * n)) << row.what << " block " << b;
    }
  }
}

TEST(StaticPartConvolution, FreeFieldSupportDoesNothing) {
  zqengine_config cfg = room_config(64, 256);
  cfg.room_mode = 0;
  PreparedWorkArea prepared(cfg, 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  // The check compares the struct's own bytes, meaning its scalars and pointer values, and not the
  // buffers those pointers address.
  const zqengine_work_area before = prepared.work;
  EXPECT_STATUS(_zqengine_produce_support(&prepared.cfg, &prepared.work), ZQENGINE_OK);
  EXPECT_EQ(std::memcmp(&before, &prepared.work, sizeof before), 0);
}

// --- Flush -----------------------------------------------------------------

TEST(FlushSource, RoomModeForgetsTheHistory) {
  const int32_t n = 64, l = 6 * n;
  PreparedWorkArea prepared(room_config(n, l), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  const test_response h = make_response(l, 0, 0, 51);
  place_static_part(w, h.left, h.right);
  const std::vector<float> loud = noise(5 * n, 53);
  // Five loud blocks leave history in the delay line that a flush must remove.
  for (int32_t b = 0; b < 5; ++b) {
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, loud.data() + b * n), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &w), ZQENGINE_OK);
  }
  // Sample 3 of each block buffer is made non-zero, so the check after the flush shows that these
  // buffers were cleared.
  for (float* block : {w.block_left, w.block_right, w.extra_left, w.extra_right}) block[3] = 1.0f;
  w.started = 1;
  w.snapshot_taken = 1;
  prepared.cfg.geometry.source_position[0] = -1.5;

  ASSERT_STATUS(_zqengine_flush_source(&prepared.cfg, &w), ZQENGINE_OK);
  EXPECT_EQ(w.started, 0);
  EXPECT_EQ(w.snapshot_taken, 0);
  // The slot goes back to P - 1, the slot that the first submission lands in.
  EXPECT_EQ(w.spectrum_slot, w.response_partitions - 1);
  EXPECT_EQ(w.samples_in, 0);
  EXPECT_EQ(w.current_geometry->source_position[0], -1.5);
  for (float* block : {w.block_left, w.block_right, w.extra_left, w.extra_right}) EXPECT_EQ(block[3], 0.0f);

  // Silence after the flush: nothing of the loud blocks may come back.
  const std::vector<float> silence(n, 0.0f);
  // 2L/N = 12 silent blocks is twice the partition count, enough for any remaining history to
  // reach S5.
  for (int32_t b = 0; b < 2 * l / n; ++b) {
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, silence.data()), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &w), ZQENGINE_OK);
    ASSERT_TRUE(frame_is_zero(w.scratch_spectra[5], 2 * n)) << "block " << b << " after the flush";
  }
}

TEST(FlushSource, FreeFieldClearsTheInputRingToo) {
  // The free-field ring feeds the sample-by-sample direct path: left alone,
  // audio from before the flush would play again.
  zqengine_config cfg = room_config(64, 256);
  cfg.room_mode = 0;
  PreparedWorkArea prepared(cfg, 192);  // Q = 3, ring of 384
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  const std::vector<float> loud = noise(4 * 64, 61);
  for (int32_t b = 0; b < 4; ++b)
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, loud.data() + b * 64), ZQENGINE_OK);
  // The spectra and the input frame are dirtied by hand, so the checks below show the flush clears
  // them itself.
  for (int32_t j = 0; j < w.hrir_partitions; ++j) w.input_spectra[j][7][1] = 1.0f;
  w.input_frame[3][0] = 1.0f;
  w.started = 1;

  ASSERT_STATUS(_zqengine_flush_source(&prepared.cfg, &w), ZQENGINE_OK);
  EXPECT_EQ(w.started, 0);
  for (int32_t i = 0; i < w.ring_length; ++i) ASSERT_EQ(w.input_ring[i], 0.0f) << "ring sample " << i;
  EXPECT_TRUE(frame_is_zero(w.input_frame, 2 * 64));
  for (int32_t j = 0; j < w.hrir_partitions; ++j) EXPECT_TRUE(frame_is_zero(w.input_spectra[j], 2 * 64)) << j;
}

TEST(FlushSource, RunsTheChecksFirst) {
  PreparedWorkArea prepared(room_config(64, 256), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  w.started = 1;
  prepared.cfg.block_size = 128;
  // The mismatched block size must be rejected before any state changes, so started stays 1.
  EXPECT_STATUS(_zqengine_flush_source(&prepared.cfg, &w), ZQENGINE_ERR_WORK_AREA_MISMATCH);
  EXPECT_EQ(w.started, 1);
  // The block size is restored so the destructor's cleanup sees a configuration that matches the
  // work area.
  prepared.cfg.block_size = 64;
}

}  // namespace
