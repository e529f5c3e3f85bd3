// The direct path rendered sample by sample, in slices: with
// slice_direct_path set, block rendering leaves it out and
// _zqengine_render_direct_slice renders it piece by piece as a host plays the
// block. Whatever the slicing, the pieces put together are the unsliced block
// to the bit, on every kernel set, for the plug-in's direct instance and its
// high-quality room instance on the generated bank; and the slice call's
// refusals, each with its status and a silent slice.
#include "test_direct_path_support.h"
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine_test::KernelSetRestorer;
using engine_test::RenderRig;

// Where a host's callbacks of `host_block` samples cut frame `frame` (N
// samples) while they play it: the pieces [first, end) of the frame, in order.
std::vector<std::pair<int32_t, int32_t>> played_pieces(int32_t n, int32_t host_block, int32_t frame) {
  std::vector<std::pair<int32_t, int32_t>> pieces;
  const int64_t start = static_cast<int64_t>(frame + 1) * n;  // played one frame late
  int32_t first = 0;
  while (first < n) {
    const int64_t at = start + first;
    const int64_t next_callback = (at / host_block + 1) * host_block;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(n, next_callback - start));
    pieces.emplace_back(first, end);
    first = end;
  }
  return pieces;
}

#ifdef SONARITH_HRTF_BANK_PATH

using hrtf_test::PreparedHash;
using hrtf_test::PreparedSet;

struct slicing_case {
  const char* what;
  int32_t rate;
  bool room;           // the high-quality room instance, else the direct instance
  int32_t host_block;  // samples per host callback: the slices
};

TEST(DirectPathSlices, PiecesAsAHostPlaysThemAreTheWholeBlockToTheBit) {
  const KernelSetRestorer restore;
  // clang-format off
  const slicing_case table[] = {
      {"direct instance, 1-sample slices",          48000, false, 1},
      {"direct instance, 32-sample slices",         48000, false, 32},
      {"direct instance, 100-sample slices",        48000, false, 100},
      {"direct instance, 200-sample slices",        48000, false, 200},
      {"direct instance, whole frames",             48000, false, 256},
      {"high-quality room, 1-sample slices",        48000, true,  1},
      {"high-quality room, 32-sample slices",       48000, true,  32},
      {"high-quality room, 100-sample slices",      48000, true,  100},
      {"high-quality room, 200-sample slices",      48000, true,  200},
      {"high-quality room, whole frames",           48000, true,  256},
      {"direct instance at 96 kHz, 100-sample slices", 96000, false, 100},
      {"high-quality room at 96 kHz, 200-sample slices", 96000, true, 200},
      {"high-quality room at 96 kHz, 64-sample slices", 96000, true, 64},
  };
  // clang-format on
  const int32_t frames = 24;
  for (const int32_t rate : {48000, 96000}) {
    const int32_t n = plugin_configs::frame_length(rate);
    PreparedSet set(hrtf_test::real_bank(), rate, 1);
    ASSERT_STATUS(set.status(), ZQENGINE_OK);
    PreparedHash hash(set.get(), n);
    ASSERT_STATUS(hash.status(), ZQENGINE_OK);
    const std::vector<float> input = engine_test::noise(static_cast<size_t>(n) * frames, 31, 0.5f);
    for (const auto& row : table) {
      if (row.rate != rate) continue;
      for (zqengine_kernel_set kernels : {ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA}) {
        if (!_use_kernel_set(kernels)) continue;
        const std::string what = std::string(row.what) + (kernels == ZQ_KERNELS_BASELINE ? ", baseline" : ", AVX2/FMA");
        zqengine_config cfg =
            row.room ? plugin_configs::default_room_instance(rate, true) : plugin_configs::direct_instance(rate);
        // A shorter room response sets up quicker; the path is the same.
        if (row.room) cfg.response_length = 32 * n;
        RenderRig whole(cfg, set.get());
        cfg.slice_direct_path = 1;
        RenderRig sliced(cfg, set.get());
        ASSERT_STATUS(whole.status, ZQENGINE_OK) << what;
        ASSERT_STATUS(sliced.status, ZQENGINE_OK) << what;
        for (RenderRig* rig : {&whole, &sliced}) {
          rig->work.jitter_seed = 4242;
          ASSERT_STATUS(rig->setup(), ZQENGINE_OK) << what;
        }
        std::vector<float> whole_left(n), whole_right(n), rest_left(n), rest_right(n), left(n), right(n);
        float peak = 0.0f;
        for (int32_t f = 0; f < frames; ++f) {
          // The source circles and comes closer (the delay moves within
          // frames); the path's gain changes from frame to frame.
          for (RenderRig* rig : {&whole, &sliced}) {
            const double angle = 0.3 * f, distance = 3.0 - 0.08 * f;
            rig->set_source(distance * std::sin(angle), -distance * std::cos(angle), 0.2);
            if (row.room) {
              rig->cfg.order_gain[0] = 1.0 - 0.03 * f;
            } else {
              rig->cfg.direct_gain = 1.0 - 0.03 * f;
            }
          }
          const float* in = input.data() + static_cast<size_t>(f) * n;
          ASSERT_STATUS(whole.block(in, whole_left.data(), whole_right.data(), hash.get()), ZQENGINE_OK) << what;
          ASSERT_STATUS(sliced.block(in, rest_left.data(), rest_right.data(), hash.get()), ZQENGINE_OK) << what;
          for (const auto& [first, end] : played_pieces(n, row.host_block, f)) {
            ASSERT_STATUS(_zqengine_render_direct_slice(&sliced.cfg, &sliced.work, first, end, left.data() + first,
                                                        right.data() + first),
                          ZQENGINE_OK)
                << what << ", frame " << f << ", slice " << first << ".." << end;
          }
          for (int32_t i = 0; i < n; ++i) {
            if (row.room) {
              // Block rendering gave the room without the path: the two add up.
              ASSERT_EQ(rest_left[i] + left[i], whole_left[i]) << what << ", frame " << f << ", sample " << i;
              ASSERT_EQ(rest_right[i] + right[i], whole_right[i]) << what << ", frame " << f << ", sample " << i;
            } else {
              ASSERT_EQ(rest_left[i], 0.0f) << what << ": the free field's block leaves all to the slices";
              ASSERT_EQ(left[i], whole_left[i]) << what << ", frame " << f << ", sample " << i;
              ASSERT_EQ(right[i], whole_right[i]) << what << ", frame " << f << ", sample " << i;
            }
            peak = std::max(peak, std::fabs(left[i]));
          }
        }
        EXPECT_GT(peak, 1e-3f) << what << ": the direct path was heard";
      }
    }
  }
}

#endif  // SONARITH_HRTF_BANK_PATH

// --- The slice call's contract, on a small synthetic set ----------------------

constexpr int32_t kN = 128;

// The plug-in's direct instance at N = 128 with the slices asked for, over
// the compass set (impulses: the path is the input delayed and scaled).
class SlicedDirectInstance : public ::testing::Test {
 public:
  SlicedDirectInstance()
      : set(48000, 256, engine_test::compass()), rig(sliced_config(), set.get()), input(engine_test::noise(kN, 3)) {}

  static zqengine_config sliced_config() {
    zqengine_config cfg = plugin_configs::direct_instance(48000);
    cfg.block_size = kN;
    cfg.response_length = 16 * kN;
    cfg.crossfade_length = 96;
    cfg.slice_direct_path = 1;
    return cfg;
  }

  void SetUp() override {
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    rig.set_source(0.0, -2.0, 0.0);
    for (int b = 0; b < 3; ++b) ASSERT_STATUS(block(), ZQENGINE_OK);
  }

  int32_t block() {
    std::vector<float> l(kN), r(kN);
    return rig.block(input.data(), l.data(), r.data());
  }

  // A slice into buffers filled with 7 first; `cleared` counts the samples
  // that came back 0 in both ears.
  int32_t slice(int32_t first, int32_t end, int32_t* cleared = nullptr) {
    std::vector<float> l(kN + 8, 7.0f), r(kN + 8, 7.0f);
    const int32_t status = _zqengine_render_direct_slice(&rig.cfg, &rig.work, first, end, l.data(), r.data());
    if (cleared != nullptr) {
      *cleared = 0;
      for (size_t i = 0; i < l.size(); ++i) *cleared += l[i] == 0.0f && r[i] == 0.0f;
    }
    return status;
  }

  engine_test::SyntheticHrtf set;
  RenderRig rig;
  std::vector<float> input;
};

TEST_F(SlicedDirectInstance, RefusedSlicesAreSilentAndNamedByTheirStatus) {
  struct refusal {
    const char* what;
    void (*before)(SlicedDirectInstance&);  // after a block was rendered
    int32_t first, end;
    int32_t expected;
    int32_t silent;  // samples that must come back 0
  };
  // clang-format off
  const refusal table[] = {
      {"first below 0",        [](SlicedDirectInstance&) {}, -1, 10, ZQENGINE_ERR_CONFIG_RANGE, 0},
      {"end before first",     [](SlicedDirectInstance&) {}, 10, 5, ZQENGINE_ERR_CONFIG_RANGE, 0},
      {"past the block",       [](SlicedDirectInstance&) {}, 0, kN + 1, ZQENGINE_ERR_CONFIG_RANGE, kN + 1},
      {"a gap after a slice",  [](SlicedDirectInstance& t) { EXPECT_STATUS(t.slice(0, 10), ZQENGINE_OK); },
                               20, 30, ZQENGINE_ERR_CONFIG_RANGE, 10},
      {"a slice again",        [](SlicedDirectInstance& t) { EXPECT_STATUS(t.slice(0, 10), ZQENGINE_OK); },
                               0, 10, ZQENGINE_ERR_CONFIG_RANGE, 10},
      {"NaN in the configuration", [](SlicedDirectInstance& t) { t.rig.cfg.min_distance = std::nan(""); },
                               0, 10, ZQENGINE_ERR_NAN, 10},
      {"another block size",   [](SlicedDirectInstance& t) { t.rig.cfg.block_size = 2 * kN; },
                               0, 10, ZQENGINE_ERR_WORK_AREA_MISMATCH, 10},
      {"unprepared work area", [](SlicedDirectInstance& t) { t.rig.work.kind_tag = 0; },
                               0, 10, ZQENGINE_ERR_WORK_AREA_NOT_READY, 10},
  };
  // clang-format on
  for (const auto& row : table) {
    ASSERT_STATUS(block(), ZQENGINE_OK) << row.what;
    const zqengine_config kept = rig.cfg;
    row.before(*this);
    int32_t cleared = 0;
    EXPECT_STATUS(slice(row.first, row.end, &cleared), row.expected) << row.what;
    EXPECT_GE(cleared, row.silent) << row.what;
    rig.cfg = kept;
    rig.work.kind_tag = ZQENGINE_TAG_WORK_AREA;
  }
  std::vector<float> l(kN);
  EXPECT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, 0, kN, nullptr, l.data()),
                ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_render_direct_slice(nullptr, &rig.work, 0, kN, l.data(), l.data()),
                ZQENGINE_ERR_NULL_ARGUMENT);
}

TEST_F(SlicedDirectInstance, ABlockWithNoPathToSliceGivesSilentSlices) {
  struct ending {
    const char* what;
    int32_t (*end_it)(SlicedDirectInstance&);  // the status it gives
  };
  // clang-format off
  const ending table[] = {
      {"the next block submitted", [](SlicedDirectInstance& t) {
         return _zqengine_submit_idata(&t.rig.cfg, &t.rig.work, t.input.data()); }},
      {"flushed",                  [](SlicedDirectInstance& t) { return _zqengine_flush_source(&t.rig.cfg, &t.rig.work); }},
      {"set up again",             [](SlicedDirectInstance& t) { return t.rig.setup(); }},
      {"a block without slices",   [](SlicedDirectInstance& t) {
         t.rig.cfg.slice_direct_path = 0;
         return t.block(); }},
  };
  // clang-format on
  for (const auto& row : table) {
    ASSERT_STATUS(block(), ZQENGINE_OK) << row.what;
    int32_t cleared = 0;
    ASSERT_STATUS(slice(0, 10), ZQENGINE_OK) << row.what;
    ASSERT_STATUS(row.end_it(*this), ZQENGINE_OK) << row.what;
    EXPECT_STATUS(slice(10, kN, &cleared), ZQENGINE_OK) << row.what << ": nothing to slice is no refusal";
    EXPECT_GE(cleared, kN - 10) << row.what;
    EXPECT_STATUS(slice(0, kN, &cleared), ZQENGINE_OK) << row.what;
    EXPECT_GE(cleared, kN) << row.what;
    rig.cfg.slice_direct_path = 1;
  }
}

TEST(DirectPathSlicesElsewhere, ARefusedBlockLeavesNothingToSlice) {
  // Only frontal measurements: a source behind has none within 60 degrees,
  // so its block is refused, after the block before it was begun.
  engine_test::SyntheticHrtf set(48000, 256, {{0, 0, 20, 20}, {20, 0, 20, 20}, {340, 0, 20, 20}});
  RenderRig rig(SlicedDirectInstance::sliced_config(), set.get());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  const std::vector<float> input = engine_test::noise(kN, 9);
  std::vector<float> l(kN, 7.0f), r(kN, 7.0f);
  rig.set_source(0.0, -2.0, 0.0);
  ASSERT_STATUS(rig.block(input.data(), l.data(), r.data()), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, 0, kN / 2, l.data(), r.data()), ZQENGINE_OK);
  EXPECT_GT(engine_test::peak_of(l, 0, kN / 2), 1e-3);
  rig.set_source(0.0, 2.0, 0.0);
  ASSERT_STATUS(rig.block(input.data(), l.data(), r.data()), ZQENGINE_ERR_PROCESSING);
  std::fill(l.begin(), l.end(), 7.0f);
  std::fill(r.begin(), r.end(), 7.0f);
  EXPECT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, 0, kN, l.data(), r.data()), ZQENGINE_OK);
  EXPECT_EQ(engine_test::peak_of(l), 0.0);
  EXPECT_EQ(engine_test::peak_of(r), 0.0);
}

TEST_F(SlicedDirectInstance, EmptySlicesChangeNothing) {
  ASSERT_STATUS(block(), ZQENGINE_OK);
  std::vector<float> whole_left(kN), whole_right(kN), left(kN), right(kN);
  // The same block whole, from a copy of the work area's slicing state.
  const zqengine_direct_path begun = rig.work.direct_path;
  ASSERT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, 0, kN, whole_left.data(), whole_right.data()),
                ZQENGINE_OK);
  rig.work.direct_path = begun;
  for (const auto& [first, end] :
       {std::pair{0, 0}, std::pair{0, 50}, std::pair{50, 50}, std::pair{50, kN}, std::pair{kN, kN}}) {
    ASSERT_STATUS(
        _zqengine_render_direct_slice(&rig.cfg, &rig.work, first, end, left.data() + first, right.data() + first),
        ZQENGINE_OK)
        << first << ".." << end;
  }
  EXPECT_EQ(left, whole_left);
  EXPECT_EQ(right, whole_right);
  EXPECT_GT(engine_test::peak_of(left), 1e-3);
}

TEST(DirectPathSlicesElsewhere, RoadsWithoutASampleBySamplePathSliceSilence) {
  // A room whose direct path is built into its response, and the free
  // field's partitioned road: block rendering gives the whole block, the
  // slices give silence.
  engine_test::SyntheticHrtf set(48000, 256, engine_test::compass());
  zqengine_config room = engine_test::DirectPathRig(kN, 16 * kN, engine_test::compass()).cfg;
  room.exhq_output = 0;
  zqengine_config partitioned = SlicedDirectInstance::sliced_config();
  partitioned.exhq_output = 0;
  for (zqengine_config cfg : {room, partitioned}) {
    cfg.slice_direct_path = 1;
    RenderRig rig(cfg, set.get());
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    rig.set_source(0.0, -2.0, 0.0);
    const std::vector<float> input = engine_test::noise(8 * kN, 5);
    ASSERT_EQ(rig.run(input), 0);
    EXPECT_GT(engine_test::peak_of(rig.left), 1e-3) << "room mode " << cfg.room_mode;
    std::vector<float> l(kN, 7.0f), r(kN, 7.0f);
    ASSERT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, 0, kN, l.data(), r.data()), ZQENGINE_OK);
    EXPECT_EQ(engine_test::peak_of(l), 0.0) << "room mode " << cfg.room_mode;
    EXPECT_EQ(engine_test::peak_of(r), 0.0) << "room mode " << cfg.room_mode;
  }
}

TEST(DirectPathSlicesElsewhere, ARoomsSlicesAddTheDelayedPathToTheBlock) {
  // 3.43 m ahead at 48 kHz with onsets of 20: the path is the input 500
  // samples late at 1 / 3.43; the room render leaves it to the slices.
  engine_test::DirectPathRig reference(kN, 16 * kN, engine_test::compass());
  ASSERT_STATUS(reference.status, ZQENGINE_OK);
  zqengine_config cfg = reference.cfg;
  cfg.slice_direct_path = 1;
  RenderRig rig(cfg, reference.hrtf().get());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  const std::vector<float> input = engine_test::noise(8 * kN, 7);
  std::vector<float> rest(kN), rest_right(kN), path(kN), path_right(kN);
  for (int32_t b = 0; b < 8; ++b) {
    ASSERT_STATUS(rig.block(input.data() + b * kN, rest.data(), rest_right.data()), ZQENGINE_OK);
    for (int32_t first = 0; first < kN; first += 48) {
      const int32_t end = std::min(kN, first + 48);
      ASSERT_STATUS(_zqengine_render_direct_slice(&rig.cfg, &rig.work, first, end, path.data() + first,
                                                  path_right.data() + first),
                    ZQENGINE_OK);
    }
    for (int32_t i = 0; i < kN; ++i) {
      const int32_t t = b * kN + i;
      const double expected = t >= 500 ? input[t - 500] / 3.43 : 0.0;
      ASSERT_NEAR(path[i], expected, 1e-6) << t;
      ASSERT_NEAR(path_right[i], expected, 1e-6) << t;
    }
  }
}

}  // namespace
