// The input ring holds every sample a fractional-delay read reaches, and the
// per-ear renderer that the room's direct path and free-field rendering
// share refuses what the ring cannot hold.
#include "test_direct_path_support.h"
#include "engine_status_assertions.h"

#include <limits>

namespace engine_test {
namespace {

// A head with every tap non-zero: 1, -0.8, 0.64, ... A read that wraps
// around the ring shows up in its last taps.
std::vector<float> decaying_head(int32_t taps) {
  // Tap m holds (-0.8)^m, so for 32 taps the last is about 1e-3. That is well above the 1e-5
  // tolerances used below, so a read that wraps and feeds the wrong samples into the last taps
  // shows up.
  std::vector<float> head(taps);
  float value = 1.0f;
  for (float& v : head) {
    v = value;
    value *= -0.8f;
  }
  return head;
}

// Each row gives the ring length the prepare must choose. For room mode the N + L + H + 92 figure
// is rounded up to a block multiple and compared with 2L. For example 128 + 128 + 64 + 92 = 412
// becomes 512, and 256 + 4096 + 256 + 92 = 4700 loses to 2L = 8192. Free field compares against 2
// max(N, H) instead: 256 + 768 + 92 = 1116 rounds to 1280 and loses to 1536.
TEST(InputRing, HoldsTheFarthestReadOfEveryWorkArea) {
  const struct {
    const char* what;
    int32_t room_mode, block, response, hrir_length;
    int32_t expected;
  } table[] = {
      // N + L + H + 92 = 412 > 2L: one more block.
      {"room, one short partition", 1, 128, 128, 64, 512},
      {"room, response as long as two blocks", 1, 256, 512, 256, 1280},
      {"room, usual response", 1, 256, 4096, 256, 8192},
      // N + H + 92 = 604 > 2 max(N, H) = 512.
      {"free field, HRIR as long as the block", 0, 256, 1024, 256, 768},
      {"free field, HRIR longer", 0, 256, 1024, 768, 1536},
      {"free field, HRIR shorter", 0, 512, 1024, 256, 1024},
  };
  for (const auto& row : table) {
    zqengine_config cfg = room_config(row.block, row.response);
    cfg.room_mode = row.room_mode;
    cfg.max_order = 4;
    PreparedWorkArea prepared(cfg, row.hrir_length, /*use_pool=*/true);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    const zqengine_work_area& w = prepared.work;
    EXPECT_EQ(w.ring_length, row.expected) << row.what;
    EXPECT_EQ(w.ring_length % row.block, 0) << row.what;
    // Free field reaches back only as far as the HRIR. The room path adds the response length on
    // top of the HRIR's onset range.
    const int32_t longest_delay = row.hrir_length + (row.room_mode == 1 ? row.response : 0);
    // The ring must hold a whole block, the longest delay, the longest head and the 12-sample
    // margin the fractional-delay read needs beyond its centre.
    EXPECT_GE(w.ring_length, row.block + longest_delay + ZQ_MAX_HEAD_TAPS + 12) << row.what;
    // The pool-size helper computes the same ring length on its own. It must agree with what the
    // prepare allocated, or the pool is carved too small.
    EXPECT_EQ(static_cast<uint64_t>(w.ring_length),
              _input_ring_samples(row.room_mode, row.block, row.response, row.hrir_length))
        << row.what;
  }
}

// The ring enters the pool size as 4 bytes per sample. The room term is 4 × 512, not 4 × 2L, and
// the free-field term is 4 × 768 in place of 4 × 512, while every other term keeps its usual
// formula.
TEST(InputRing, PoolSizeCountsTheLongerRing) {
  // Room, N = L = 128, H = 64, max_order 4: the ring is 512 samples, not 2L.
  uint32_t size = 0;
  ASSERT_STATUS(_work_area_pool_size(1, 128, 128, 4, 64, &size), ZQENGINE_OK);
  const uint32_t n = 128, l = 128, h = 64, p = 1, cells = 9 * 9 * 9;
  EXPECT_EQ(size, 28 * n + 18432 + 16 * l + 4 * 512 + cells / 8 + 2 * p + 12 * h + 969 + 160 * n + 16 * p + 32 * p * n +
                      12288);
  // Free field, N = H = 256: 768 ring samples in place of 2 max(N, H).
  ASSERT_STATUS(_work_area_pool_size(0, 256, 1024, 4, 256, &size), ZQENGINE_OK);
  EXPECT_EQ(size, 8u * 1 + 4u * 768 + 16u * 1 * 256 + 128u * 256 + 4096);
}

// The front direction's responses are replaced by the decaying head at onset 20. The source sits
// straight ahead at 240 samples of travel, so the total delay is 260 and every head tap must come
// from samples the ring still holds.
TEST(InputRing, LongestPathOfAShortResponseRendersWithoutWrapping) {
  // N = L = 256: a path of 240 samples of travel plus an onset of 20 reaches
  // back 256 + 260 + 31 + 10 samples, past twice the response length.
  std::vector<SyntheticDirection> directions = compass();
  DirectPathRig rig(256, 256, directions);
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  // The head fills every tap the set uses, so a wrapped read in any tap changes the output.
  const int32_t taps = rig.hrtf().get()->head_taps;
  const std::vector<float> head = decaying_head(taps);
  std::vector<float> response(256, 0.0f);
  std::copy(head.begin(), head.end(), response.begin() + 20);
  rig.hrtf().set_responses(0, response, response);
  // 240 × 343 / 48000 = 1.715 m, above the rig's min_distance of 0.1 and with softening 0, so the
  // gain is 1 / 1.715.
  const double length = 240.0 * 343.0 / kRate;  // 1.715 m
  rig.set_source(0.0, -length, 0.0);
  const std::vector<float> input = noise(8 * 256, 31);
  rig.run(input);
  const std::vector<double> expected = delayed_fir(input, 260, head, 1.0 / length);
  EXPECT_LT(largest_difference(rig.left, expected), 1e-5);
  EXPECT_LT(largest_difference(rig.right, expected), 1e-5);
}

// This calls the shared per-ear renderer directly, without the room path. The constant delay of
// 230 on both ears means the output must equal the input filtered by the head 230 samples later.
TEST(InputRing, FreeFieldOnsetNearTheHrirEndRendersWithoutWrapping) {
  // N = H = 256, onset 230: the read reaches 256 + 230 + 31 + 10 samples back,
  // past 2 max(N, H).
  zqengine_config cfg = room_config(256, 1024);
  cfg.room_mode = 0;
  cfg.exhq_output = 1;
  PreparedWorkArea prepared(cfg, 256);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  const int32_t taps = 32;
  const std::vector<float> head = decaying_head(taps);
  const zqengine_moving_head ear = {230.0, 230.0, head.data(), head.data(), 1.0f, 1.0f};
  const std::vector<float> input = noise(8 * 256, 37);
  std::vector<float> output;
  std::vector<float> block(256);
  for (size_t start = 0; start < input.size(); start += 256) {
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &prepared.work, input.data() + start), ZQENGINE_OK);
    // A return of 1 means the block was rendered. It is checked before the block is kept, so a
    // refusal stops the test instead of comparing silence.
    ASSERT_EQ(_render_moving_head(&prepared.work, taps, &ear, block.data()), 1);
    output.insert(output.end(), block.begin(), block.end());
  }
  EXPECT_LT(largest_difference(output, delayed_fir(input, 230, head, 1.0)), 1e-5);
}

// The delay limit is the ring length minus one block, the head's taps and 12. With a 2048-sample
// ring, for example, 2048 − 256 − 32 − 12 = 1748. Every row checks both the return value and that
// nothing non-finite reaches the output.
TEST(MovingHead, RefusesWhatTheRingCannotHold) {
  DirectPathRig rig(256, 1024, compass());
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  const std::vector<float> input = noise(256, 41);
  rig.block(input.data());
  // One tap longer than any head, so the "more taps than any head" row has data behind it. Other
  // rows read only their first `taps` entries.
  const std::vector<float> head = decaying_head(ZQ_MAX_HEAD_TAPS + 1);
  const double limit = _moving_head_delay_limit(&rig.work, 32);
  EXPECT_EQ(limit, rig.work.ring_length - 256 - 32 - 12);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    int32_t taps;
    double delay_start, delay_end;
    bool null_head;
    int32_t expected;
  } table[] = {
      {"at the limit", 32, limit, limit, false, 1},
      {"from the limit to 0", 32, limit, 0.0, false, 1},
      {"one sample past the limit", 32, limit + 1.0, limit + 1.0, false, 0},
      {"end past the limit", 32, 0.0, limit + 1.0, false, 0},
      {"negative delay", 32, -1.0, 0.0, false, 0},
      {"NaN delay", 32, nan, 0.0, false, 0},
      {"infinite delay", 32, 0.0, inf, false, 0},
      {"no taps", 0, 10.0, 10.0, false, 0},
      {"more taps than any head", ZQ_MAX_HEAD_TAPS + 1, 10.0, 10.0, false, 0},
      {"the longest head", ZQ_MAX_HEAD_TAPS, 10.0, 10.0, false, 1},
      {"no head", 32, 10.0, 10.0, true, 0},
  };
  for (const auto& row : table) {
    // Only the left head is nulled, so the refusal must come from checking each ear's head.
    const zqengine_moving_head ear = {row.delay_start, row.delay_end, row.null_head ? nullptr : head.data(),
                                      head.data(),     1.0f,          1.0f};
    // The buffer is prefilled with 7, so a refused call must write zeros itself instead of leaving
    // the buffer as it was.
    std::vector<float> out(256, 7.0f);
    EXPECT_EQ(_render_moving_head(&rig.work, row.taps, &ear, out.data()), row.expected) << row.what;
    for (float v : out) {
      ASSERT_TRUE(std::isfinite(v)) << row.what;
      if (row.expected == 0) {
        ASSERT_EQ(v, 0.0f) << row.what;
      }
    }
  }
}

}  // namespace
}  // namespace engine_test
