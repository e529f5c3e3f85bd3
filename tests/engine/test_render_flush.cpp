// A room's flush marks its history as silence (flushed_blocks) instead of
// clearing it: the flush and the block after it change no byte of the input
// ring or the input spectra but that block's own, whatever the response
// length; and a flushed instance renders, block by block until the whole
// history has been overwritten, exactly what it rendered when the flush
// cleared the history, without reading anything from before the flush.
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

using engine_test::RenderRig;
using hrtf_test::PreparedSet;

size_t ring_bytes(const zqengine_work_area& w) { return static_cast<size_t>(w.ring_length) * sizeof(float); }

// The history as bytes: the ring, then the input spectra in slot order.
struct history_bytes {
  std::vector<uint8_t> ring, spectra;
};

history_bytes copy_history(const zqengine_work_area& w) {
  history_bytes h;
  const auto* ring = reinterpret_cast<const uint8_t*>(w.input_ring);
  h.ring.assign(ring, ring + ring_bytes(w));
  for (int32_t j = 0; j < w.response_partitions; ++j) {
    const auto* frame = reinterpret_cast<const uint8_t*>(w.input_spectra[j]);
    h.spectra.insert(h.spectra.end(), frame, frame + _frame_bytes(&w));
  }
  return h;
}

size_t changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

// Every byte of the ring and the input spectra set to `byte`.
void fill_history(zqengine_work_area& w, int byte) {
  std::memset(w.input_ring, byte, ring_bytes(w));
  for (int32_t j = 0; j < w.response_partitions; ++j) std::memset(w.input_spectra[j], byte, _frame_bytes(&w));
}

void poison_history(zqengine_work_area& w) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::fill(w.input_ring, w.input_ring + w.ring_length, nan);
  for (int32_t j = 0; j < w.response_partitions; ++j) {
    std::fill(w.input_spectra[j][0], w.input_spectra[j][0] + 4 * w.block_size, nan);
  }
}

TEST(FlushRoomHistory, TheFlushAndTheBlockAfterItChangeOnlyThatBlocksShare) {
  struct size_case {
    const char* what;
    int32_t rate;
    bool high_quality;
    int32_t partitions;  // 0: the plug-in's own response length
  };
  const size_case table[] = {
      {"48 kHz standard, the plug-in's 751 partitions", 48000, false, 0},
      {"96 kHz high, the plug-in's 751 partitions", 96000, true, 0},
      {"192 kHz standard, the plug-in's 751 partitions (18 MB of history)", 192000, false, 0},
      {"48 kHz standard, one partition", 48000, false, 1},
      {"192 kHz high, three partitions", 192000, true, 3},
  };
  for (const auto& row : table) {
    PreparedSet set(hrtf_test::real_bank(), row.rate, 1);
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << row.what;
    zqengine_config cfg = plugin_configs::default_room_instance(row.rate, row.high_quality);
    const int32_t n = cfg.block_size;
    if (row.partitions > 0) cfg.response_length = row.partitions * n;
    RenderRig rig(cfg, set.get());
    ASSERT_STATUS(rig.status, ZQENGINE_OK) << row.what;
    zqengine_work_area& w = rig.work;
    const std::vector<float> input = engine_test::noise(static_cast<size_t>(n), 3);
    // A history full of earlier input (a byte pattern, as the clearing
    // shows the same on any), and a block's share of it after the flush.
    fill_history(w, 0x5A);
    const history_bytes before = copy_history(w);

    ASSERT_STATUS(_zqengine_flush_source(&rig.cfg, &w), ZQENGINE_OK) << row.what;
    EXPECT_EQ(w.flushed_blocks, w.ring_length / n) << row.what;
    const history_bytes flushed = copy_history(w);
    EXPECT_EQ(changed(before.ring, flushed.ring), 0u) << row.what << ": ring bytes the flush wrote";
    EXPECT_EQ(changed(before.spectra, flushed.spectra), 0u) << row.what << ": spectrum bytes the flush wrote";

    ASSERT_STATUS(_zqengine_submit_idata(&rig.cfg, &w, input.data()), ZQENGINE_OK) << row.what;
    ASSERT_STATUS(_zqengine_produce_support(&rig.cfg, &w), ZQENGINE_OK) << row.what;
    ASSERT_STATUS(_zqengine_advance_support(&rig.cfg, &w, 4), ZQENGINE_OK) << row.what;
    EXPECT_EQ(w.flushed_blocks, w.ring_length / n - 1) << row.what;
    const history_bytes one_block = copy_history(w);
    EXPECT_LE(changed(before.ring, one_block.ring), sizeof(float) * n) << row.what << ": more than the block's samples";
    EXPECT_LE(changed(before.spectra, one_block.spectra), _frame_bytes(&w)) << row.what << ": more than its spectrum";
  }
}

// One instance's outputs for a block: both ears, and with the direct path
// in slices those slices.
struct block_output {
  std::vector<float> left, right, slice_left, slice_right;
  int32_t status = ZQENGINE_OK;
};

block_output render_block(RenderRig& rig, const float* input, int32_t slices, bool sliced) {
  const int32_t n = rig.cfg.block_size;
  block_output out{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n, 0.0f),
                   std::vector<float>(n, 0.0f)};
  out.status = rig.block(input, out.left.data(), out.right.data());
  if (sliced) {
    for (int32_t first = 0; first < n && out.status == ZQENGINE_OK; first += n / 4) {
      out.status = _zqengine_render_direct_slice(&rig.cfg, &rig.work, first, first + n / 4,
                                                 out.slice_left.data() + first, out.slice_right.data() + first);
    }
  }
  for (int32_t c = 0; c < slices && out.status == ZQENGINE_OK; ++c) {
    out.status = _zqengine_advance_support(&rig.cfg, &rig.work, slices);
  }
  return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

double peak_after(const std::vector<std::vector<float>>& blocks) {
  double peak = 0.0;
  for (const auto& b : blocks) peak = std::max(peak, engine_test::peak_of(b));
  return peak;
}

TEST(FlushRoomHistory, RendersToTheBitWhatAClearedHistoryRendered) {
  struct equivalence_case {
    const char* what;
    int32_t rate;
    bool high_quality;
    double room[3];                  // metres
    int32_t split_order, top_order;  // the dynamic part holds orders below split_order
    int32_t partitions;              // response length in blocks
    int32_t slices;                  // _zqengine_advance_support calls between blocks
    bool sliced;                     // the direct path rendered in four slices
    int32_t crossfade;               // samples
  };
  // clang-format off
  const equivalence_case table[] = {
      {"48 kHz standard, default room, orders 1..47",                48000,  false, {12, 18, 8}, 1, 48, 24, 0, false, 0},
      {"48 kHz standard, small room, dynamic orders 0..2, cross-fade, gathered in 3 slices",
                                                                     48000,  false, {4, 5, 3},   3, 12, 16, 3, false, 128},
      {"96 kHz high, default room, direct path in slices, gathered in 2",
                                                                     96000,  true,  {12, 18, 8}, 1, 24, 12, 2, true,  0},
      {"192 kHz standard, large room, dynamic orders 0..3",          192000, false, {30, 40, 12}, 4, 16, 8, 0, false, 0},
      {"192 kHz high, one partition: the ring is longer than 2L",    192000, true,  {6, 7, 3},   1, 8,  1, 0, false, 0},
      {"48 kHz high, two partitions, dynamic orders 0..2, sliced",   48000,  true,  {5, 6, 3},   3, 10, 2, 1, true,  0},
  };
  // clang-format on
  const engine_test::KernelSetRestorer restore;
  for (const auto& row : table) {
    PreparedSet set(hrtf_test::real_bank(), row.rate, 1);
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << row.what;
    zqengine_config cfg =
        plugin_configs::room_instance(row.rate, row.high_quality, row.room, plugin_configs::kDefaultWalls);
    const int32_t n = cfg.block_size;
    cfg.response_length = row.partitions * n;
    cfg.split_order = row.split_order;
    cfg.top_order = row.top_order;
    cfg.max_order = std::max(row.split_order, row.top_order);
    cfg.crossfade_length = row.crossfade;
    cfg.slice_direct_path = row.sliced ? 1 : 0;
    for (zqengine_kernel_set kernels : {ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA}) {
      if (!_use_kernel_set(kernels)) continue;
      const std::string what = std::string(row.what) + (kernels == ZQ_KERNELS_BASELINE ? ", baseline" : ", AVX2");
      RenderRig flushed(cfg, set.get()), cleared(cfg, set.get());
      ASSERT_STATUS(flushed.status, ZQENGINE_OK) << what;
      ASSERT_STATUS(cleared.status, ZQENGINE_OK) << what;
      cleared.work.jitter_seed = flushed.work.jitter_seed;  // the same reflections
      ASSERT_STATUS(flushed.setup(), ZQENGINE_OK) << what;
      ASSERT_STATUS(cleared.setup(), ZQENGINE_OK) << what;

      // The flush comes with the whole ring full of signal; the blocks after
      // it overwrite the whole history and a few more.
      const int32_t ring_blocks = flushed.work.ring_length / n;
      const int32_t flush_at = ring_blocks + 3, blocks = flush_at + ring_blocks + 4;
      const std::vector<float> input = engine_test::noise(static_cast<size_t>(blocks) * n, 7, 0.5f);
      std::vector<std::vector<float>> heard;
      for (int32_t b = 0; b < blocks; ++b) {
        if (b == flush_at) {
          ASSERT_STATUS(_zqengine_flush_source(&flushed.cfg, &flushed.work), ZQENGINE_OK) << what;
          ASSERT_STATUS(_zqengine_flush_source(&cleared.cfg, &cleared.work), ZQENGINE_OK) << what;
          // Anything read from before the flush turns the output into NaN.
          poison_history(flushed.work);
          // The flush as it was: the history cleared, nothing marked.
          fill_history(cleared.work, 0);
          cleared.work.flushed_blocks = 0;
        }
        // The source moves along a small circle, so the dynamic part changes.
        const double angle = 0.15 * b, centre[3] = {0.1, 0.4, 0.2};
        for (RenderRig* rig : {&flushed, &cleared}) {
          rig->set_source(centre[0] + 0.5 * std::cos(angle), centre[1] + 0.5 * std::sin(angle), centre[2]);
        }
        const float* block = input.data() + static_cast<size_t>(b) * n;
        const block_output a = render_block(flushed, block, row.slices, row.sliced);
        const block_output e = render_block(cleared, block, row.slices, row.sliced);
        ASSERT_EQ(a.status, e.status) << what << ", block " << b;
        ASSERT_STATUS(e.status, ZQENGINE_OK) << what << ", block " << b;
        ASSERT_TRUE(same_bits(a.left, e.left) && same_bits(a.right, e.right)) << what << ", block " << b;
        ASSERT_TRUE(same_bits(a.slice_left, e.slice_left) && same_bits(a.slice_right, e.slice_right))
            << what << ", slices of block " << b;
        if (b >= flush_at) heard.insert(heard.end(), {e.left, e.right, e.slice_left, e.slice_right});
      }
      EXPECT_EQ(flushed.work.flushed_blocks, 0) << what;
      EXPECT_GT(peak_after(heard), 1e-3) << what << ": the blocks after the flush were heard";
    }
  }
}

#endif  // SONARITH_HRTF_BANK_PATH

}  // namespace
