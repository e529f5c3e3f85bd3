// Spreading a frame's work over the host's callbacks: the plug-in's room
// instances on the generated bank render the same blocks to the bit whether
// or not the next block's static part is gathered ahead between blocks, for
// one slice, a few, and more slices than partitions, with the source moving
// and the room's gain changing.
#include "test_render_support.h"

#include "engine_status_assertions.h"

#include <gtest/gtest.h>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

using engine_test::RenderRig;
using hrtf_test::PreparedHash;
using hrtf_test::PreparedSet;

struct spread_case {
  const char* what;
  bool high_quality;  // the moving source, direct path sample by sample
  int32_t slices;     // host callbacks per frame
};

TEST(SpreadFrames, PluginRoomInstancesRenderTheSameBlocksToTheBit) {
  const int32_t rate = 48000, n = plugin_configs::frame_length(rate);
  PreparedSet set(hrtf_test::real_bank(), rate, 1);
  ASSERT_EQ(set.status(), ZQENGINE_OK);
  PreparedHash hash(set.get(), n);
  ASSERT_EQ(hash.status(), ZQENGINE_OK);
  const spread_case table[] = {
      {"standard quality, one callback per frame", false, 1},
      {"standard quality, 64-sample host blocks", false, 4},
      {"high quality, 32-sample host blocks", true, 8},
      {"standard quality, more callbacks than partitions", false, 1000},
  };
  const std::vector<float> input = engine_test::noise(static_cast<size_t>(n) * 32, 21, 0.5f);
  for (const auto& row : table) {
    const zqengine_config cfg = plugin_configs::default_room_instance(rate, row.high_quality);
    RenderRig whole(cfg, set.get()), spread(cfg, set.get());
    ASSERT_EQ(whole.status, ZQENGINE_OK);
    ASSERT_EQ(spread.status, ZQENGINE_OK);
    for (RenderRig* rig : {&whole, &spread}) {
      rig->work.jitter_seed = 787307245;
      ASSERT_EQ(rig->setup(), ZQENGINE_OK);
    }
    // Past the whole response (P blocks), so that every partition has met input.
    const int32_t blocks = whole.work.response_partitions + 40;
    std::vector<float> left_whole(n), right_whole(n), left_spread(n), right_spread(n);
    float peak = 0.0f;
    for (int32_t b = 0; b < blocks; ++b) {
      for (RenderRig* rig : {&whole, &spread}) {
        if (row.high_quality) {
          const double angle = 0.02 * b;
          rig->set_source(2.0 * std::sin(angle), -2.0 * std::cos(angle), 0.0);
        }
        // The room gain ramps as the audio callback's does, and is briefly off.
        rig->cfg.support_gain = b >= 100 && b < 103 ? 0.0 : 1.0 + 0.001 * (b % 50);
      }
      const float* in = input.data() + static_cast<size_t>(b % 32) * n;
      ASSERT_EQ(whole.block(in, left_whole.data(), right_whole.data(), hash.get()), ZQENGINE_OK) << row.what;
      ASSERT_EQ(spread.block(in, left_spread.data(), right_spread.data(), hash.get()), ZQENGINE_OK) << row.what;
      for (int32_t c = 0; c < row.slices; ++c) {
        ASSERT_STATUS(_zqengine_advance_support(&spread.cfg, &spread.work, row.slices), ZQENGINE_OK) << row.what;
      }
      ASSERT_EQ(left_whole, left_spread) << row.what << ", block " << b;
      ASSERT_EQ(right_whole, right_spread) << row.what << ", block " << b;
      for (float v : left_whole) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 1e-3f) << row.what << ": the room was heard";
  }
}

#endif  // SONARITH_HRTF_BANK_PATH

}  // namespace
