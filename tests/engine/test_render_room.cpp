// Room block rendering through the public entry points, with an impulse HRTF
// set so that every image source shows up as its exact gain at its exact
// delay: static and dynamic parts together against an independent
// enumeration of the room's images, the distance fade, the cross-fade, the
// sample-by-sample direct path, the tail bank, the report, and the refusals
// (work area for another HRIR length, hashes, refused blocks left silent).
#include "test_image_sources_support.h"
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using hrtf_test::PreparedHash;
using engine_test::RenderRig;

constexpr int32_t kN = 256;
constexpr int32_t kL = 8192;  // 58 m of path: every image up to order 3 of the room below arrives

// 6 x 8 x 3 m, listener at the centre, walls flat but each its own, no
// jitter, the plain 1/d law, nearest HRIRs; orders 0..1 rebuilt every block,
// 2..3 static.
zqengine_config impulse_room() {
  zqengine_config cfg = engine_test::valid_config();
  cfg.block_size = kN;
  cfg.response_length = kL;
  cfg.max_order = 4;
  cfg.split_order = 2;
  cfg.top_order = 4;
  cfg.interpolate_direct = 0;
  cfg.distance_softening = 0.0;
  cfg.min_distance = 0.0;
  cfg.delay_jitter = 0.0;
  const double walls[6] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  for (int w = 0; w < 6; ++w)
    std::fill(std::begin(cfg.wall_reflectance[w]), std::end(cfg.wall_reflectance[w]), walls[w]);
  return cfg;
}

zqengine_hrtf_data* impulses() { return engine_test::impulse_hrtf().get(); }

// The plug-in's direct instance at N = 128, sample by sample or partitioned.
zqengine_config small_free_field(int32_t exhq) {
  zqengine_config cfg = plugin_configs::direct_instance(48000);
  cfg.block_size = 128;
  cfg.response_length = 2048;
  cfg.crossfade_length = 96;
  cfg.exhq_output = exhq;
  return cfg;
}

// The room's response (both ears alike with impulse HRIRs) from the images
// enumerated independently: order gain x wall product / d at round(d / 343 x fs).
std::vector<double> expected_response(const zqengine_config& cfg) {
  double walls[6];
  for (int w = 0; w < 6; ++w) walls[w] = cfg.wall_reflectance[w][0];
  const double* listener = cfg.geometry.listener_position;
  std::vector<double> response(cfg.response_length, 0.0);
  const int32_t first = 0, bound = cfg.top_order;
  for (const auto& image :
       engine_test::shoebox_images(cfg.geometry.room_size, cfg.geometry.source_position, walls, first, bound)) {
    const double d = engine_test::distance_between(image.position, listener);
    const long delay = static_cast<long>(std::floor(engine_test::path_delay(d) + 0.5));
    if (delay >= cfg.response_length) continue;
    const double part = image.order < cfg.split_order ? 1.0 : cfg.support_gain;
    response[delay] += part * cfg.order_gain[image.order] * image.wall_product / d;
  }
  return response;
}

TEST(RenderRoom, AnImpulseGivesEveryImageAtItsDelayFromTheStaticAndDynamicParts) {
  struct room_case {
    const char* what;
    void (*change)(zqengine_config&);
  } const table[] = {
      {"as built", [](zqengine_config&) {}},
      {"order gains",
       [](zqengine_config& c) {
         c.order_gain[0] = 0.5;
         c.order_gain[1] = 2.0;
         c.order_gain[3] = 0.25;
       }},
      {"static part at half gain", [](zqengine_config& c) { c.support_gain = 0.5; }},
      {"split after order 0", [](zqengine_config& c) { c.split_order = 1; }},
      {"everything dynamic", [](zqengine_config& c) { c.split_order = 4; }},
      {"source off centre, listener moved",
       [](zqengine_config& c) {
         c.geometry.source_position[0] = -2.2;
         c.geometry.listener_position[1] = 1.5;
         c.geometry.listener_position[2] = -0.4;
       }},
  };
  for (const auto& row : table) {
    zqengine_config cfg = impulse_room();
    row.change(cfg);
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.status, ZQENGINE_OK) << row.what;
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK) << row.what;
    ASSERT_EQ(rig.run(engine_test::impulse_signal(kL + kN)), 0) << row.what;
    const std::vector<double> expected = expected_response(cfg);
    EXPECT_LT(engine_test::relative_error(rig.left, expected), 1e-5) << row.what;
    EXPECT_LT(engine_test::relative_error(rig.right, expected), 1e-5) << row.what;
    // Nothing after the response's end.
    EXPECT_LT(engine_test::peak_of(rig.left, kL), 1e-5 * engine_test::peak_of(rig.left)) << row.what;
  }
}

TEST(RenderRoom, PartitionsABuildOnlyMarkedAddNothingAndOnesWrittenInOneEarAreAdded) {
  // A silent direct path (order gain 0) marks its partitions without writing
  // them, as in both of the plug-in's room instances; the first order,
  // rebuilt with it, writes its own. With silent left HRIRs a partition has
  // content in the right ear only, anywhere in the partition.
  struct ear_case {
    const char* what;
    float left_gain;
    int32_t split_order;
  } const table[] = {
      {"both ears, first order rebuilt", 1.0f, 2},
      {"right ear only, first order rebuilt", 0.0f, 2},
      {"both ears, nothing written by the rebuild", 1.0f, 1},
  };
  for (const auto& row : table) {
    std::vector<engine_test::SyntheticDirection> directions =
        engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 0);
    for (auto& d : directions) d.gain_left = row.left_gain;
    engine_test::SyntheticHrtf set(engine_test::kImpulseRate, engine_test::kImpulseLength, directions);
    zqengine_config cfg = impulse_room();
    cfg.order_gain[0] = 0.0;
    cfg.split_order = row.split_order;
    RenderRig rig(cfg, set.get());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK) << row.what;
    ASSERT_EQ(rig.run(engine_test::impulse_signal(kL + kN)), 0) << row.what;
    const std::vector<double> expected = expected_response(cfg);
    EXPECT_LT(engine_test::relative_error(rig.right, expected), 1e-5) << row.what;
    if (row.left_gain == 0.0f) {
      // Silent but for the transforms' rounding (both ears share them).
      EXPECT_LT(engine_test::peak_of(rig.left), 1e-6 * engine_test::peak_of(rig.right)) << row.what;
    } else {
      EXPECT_LT(engine_test::relative_error(rig.left, expected), 1e-5) << row.what;
    }
  }
}

TEST(RenderRoom, InfoHoldsTheDirectPathAndFreeFieldReportsItself) {
  RenderRig rig(impulse_room(), impulses());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> input(kN, 0.0f), l(kN), r(kN);
  zqengine_info info{9.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_STATUS(rig.block(input.data(), l.data(), r.data(), nullptr, &info), ZQENGINE_OK);
  // Source (1, -2, 0.5) from the centre: to the right, in front, below.
  EXPECT_NEAR(info.direct_distance, std::sqrt(5.25), 1e-5);
  EXPECT_NEAR(info.direct_azimuth, std::atan2(1.0, 2.0) * 180.0 / M_PI, 1e-3);
  EXPECT_NEAR(info.direct_elevation, -std::asin(0.5 / std::sqrt(5.25)) * 180.0 / M_PI, 1e-3);
  EXPECT_EQ(info.response_end, 9.0f) << "response_end is written only when the report is asked for";

  rig.cfg.report_flags = ZQENGINE_FLAG_REPORT;
  ASSERT_STATUS(rig.block(input.data(), l.data(), r.data(), nullptr, &info), ZQENGINE_OK);
  EXPECT_EQ(info.response_end, ZQENGINE_INFO_NO_SUPPORT_COPY) << "no static-part copy was kept at set-up";
}

TEST(RenderRoom, ReportMeasuresTheFullResponseAlsoWhenTheDirectPathIsRenderedApart) {
  float ends[2] = {0.0f, 0.0f};
  for (int32_t exhq : {0, 1}) {
    zqengine_config cfg = impulse_room();
    cfg.response_length = 16384;
    cfg.exhq_output = exhq;
    cfg.report_flags = ZQENGINE_FLAG_KEEP_SUPPORT | ZQENGINE_FLAG_REPORT;
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    EXPECT_EQ(rig.work.support_copy_kept, 1);
    std::vector<float> input(kN, 0.0f), l(kN), r(kN);
    zqengine_info info{};
    ASSERT_STATUS(rig.block(input.data(), l.data(), r.data(), nullptr, &info), ZQENGINE_OK);
    ends[exhq] = info.response_end;
    EXPECT_EQ(rig.cfg.order_gain[0], 1.0);
  }
  EXPECT_GT(ends[0], 0.0f);
  EXPECT_EQ(ends[0], ends[1]) << "the report must see the direct path whichever road renders it";
}

TEST(RenderRoom, DistanceFadeScalesTheWholeBlockAndSilencesFromTheLimitOn) {
  const double d = std::sqrt(5.25);  // the source's direct distance
  struct fade_case {
    const char* what;
    double limit;
    double scale;  // -1: a silent block
  } const table[] = {{"far limit", 3.08567758e16, 1.0},
                     {"at three quarters", d / 0.75, 1.0},
                     {"at seven eighths", d / 0.875, 0.25},
                     {"at the limit", d, -1.0},
                     {"beyond a 2 m limit", 2.0, -1.0}};
  const std::vector<float> input = engine_test::noise(6 * kN, 29);
  RenderRig reference(impulse_room(), impulses());
  ASSERT_STATUS(reference.setup(), ZQENGINE_OK);
  ASSERT_EQ(reference.run(input), 0);
  for (const auto& row : table) {
    zqengine_config cfg = impulse_room();
    cfg.max_distance = row.limit;
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    ASSERT_EQ(rig.run(input), 0) << row.what << ": silence beyond the limit is a success";
    std::vector<double> expected = engine_test::widen(reference.left);
    for (double& v : expected) v *= row.scale < 0.0 ? 0.0 : row.scale;
    if (row.scale < 0.0) {
      EXPECT_EQ(engine_test::peak_of(rig.left) + engine_test::peak_of(rig.right), 0.0) << row.what;
    } else {
      EXPECT_LT(engine_test::relative_error(rig.left, expected), 1e-5) << row.what;
    }
  }
}

TEST(RenderRoom, FourMetreLimitSilencesASourceFourMetresAway) {
  zqengine_config cfg = impulse_room();
  cfg.max_distance = 4.0;
  cfg.geometry.source_position[0] = 0.0;
  cfg.geometry.source_position[1] = -4.0;  // on the front wall, 4 m from the listener
  cfg.geometry.source_position[2] = 0.0;
  RenderRig rig(cfg, impulses());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> input = engine_test::noise(kN, 31), l(kN, 1.0f), r(kN, 1.0f);
  zqengine_info info{};
  EXPECT_STATUS(rig.block(input.data(), l.data(), r.data(), nullptr, &info), ZQENGINE_OK);
  EXPECT_EQ(engine_test::peak_of(l) + engine_test::peak_of(r), 0.0);
  EXPECT_NEAR(info.direct_distance, 4.0f, 1e-6) << "the direct path is reported also for a silent block";
}

TEST(RenderRoom, NoDirectPathIsRefusedWithASilentBlock) {
  zqengine_config cfg = impulse_room();
  cfg.geometry.room_size[1] = 200.0;
  cfg.geometry.source_position[1] = -80.0;  // farther than the 58 m the response reaches
  RenderRig rig(cfg, impulses());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> input = engine_test::noise(kN, 37), l(kN, 1.0f), r(kN, 1.0f);
  zqengine_info info{};
  EXPECT_STATUS(rig.block(input.data(), l.data(), r.data(), nullptr, &info), ZQENGINE_ERR_PROCESSING);
  EXPECT_EQ(engine_test::peak_of(l) + engine_test::peak_of(r), 0.0);
  EXPECT_EQ(info.direct_distance, -1.0f);
  EXPECT_EQ(rig.work.started, 0) << "a refused block leaves the state as it was";
}

// The output of a rig held at one source position over the input. The
// static part comes from the set-up's geometry (cfg's), as in the rig it is
// compared with.
std::vector<float> held_room(zqengine_config cfg, const double* source, const std::vector<float>& input) {
  cfg.crossfade_length = 0;
  cfg.max_distance = 3.08567758e16;
  RenderRig rig(cfg, impulses());
  EXPECT_STATUS(rig.setup(), ZQENGINE_OK);
  rig.set_source(source[0], source[1], source[2]);
  EXPECT_EQ(rig.run(input), 0);
  return rig.left;
}

TEST(RenderRoom, CrossFadeBlendsFromThePreviousGeometryOrFadesInFromSilence) {
  const double before[3] = {-1.5, -3.0, 0.0}, after[3] = {1.0, -2.0, 0.5};  // 3.35 m, then 2.29 m
  const std::vector<float> input = engine_test::noise(6 * kN, 41);
  const std::vector<float> first = held_room(impulse_room(), before, input);
  const std::vector<float> second = held_room(impulse_room(), after, input);
  const double loudest = engine_test::peak_of(first);

  struct crossfade_case {
    const char* what;
    double limit_from_the_move;
    bool fades_in;
  } const table[] = {{"blend from the previous geometry", 3.08567758e16, false},
                     // The limit drops to the old distance: the previous
                     // geometry renders silence, the new one full level.
                     {"previous geometry now at the limit: fade in", std::sqrt(11.25) - 1e-9, true}};
  for (const auto& row : table) {
    zqengine_config cfg = impulse_room();
    cfg.crossfade_length = kN / 2;
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    std::vector<float> l(kN), r(kN);
    for (int32_t b = 0; b < 6; ++b) {
      const double* source = b < 3 ? before : after;
      rig.set_source(source[0], source[1], source[2]);
      if (b == 3) rig.cfg.max_distance = row.limit_from_the_move;
      ASSERT_STATUS(rig.block(input.data() + b * kN, l.data(), r.data()), ZQENGINE_OK) << row.what << " block " << b;
      for (int32_t p = 0; p < kN; ++p) {
        const size_t t = static_cast<size_t>(b) * kN + p;
        const double w = p < kN / 2 ? static_cast<double>(p) / (kN / 2) : 1.0;
        double expected = b < 3 ? first[t] : second[t];
        if (b == 3) expected = w * second[t] + (row.fades_in ? 0.0 : (1.0 - w) * first[t]);
        ASSERT_NEAR(l[p], expected, 2e-5 * loudest) << row.what << " block " << b << " sample " << p;
      }
    }
  }
}

TEST(RenderRoom, SampleBySampleDirectPathReplacesTheBuiltOneAndOrderGainComesBack) {
  // 3.43 m in front: the direct path arrives exactly 480 samples late.
  zqengine_config cfg = impulse_room();
  cfg.geometry.source_position[0] = 0.0;
  cfg.geometry.source_position[1] = -3.43;
  cfg.geometry.source_position[2] = 0.0;
  const std::vector<float> input = engine_test::impulse_signal(6 * kN);

  zqengine_config reflections_only = cfg;
  reflections_only.order_gain[0] = 0.0;
  RenderRig without(reflections_only, impulses());
  ASSERT_STATUS(without.setup(), ZQENGINE_OK);
  ASSERT_EQ(without.run(input), 0);

  for (double direct : {0.0, 0.6}) {
    zqengine_config sample_by_sample = cfg;
    sample_by_sample.exhq_output = 1;
    sample_by_sample.order_gain[0] = direct;
    RenderRig rig(sample_by_sample, impulses());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    std::vector<float> l(kN), r(kN);
    for (int32_t b = 0; b < 6; ++b) {
      ASSERT_STATUS(rig.block(input.data() + b * kN, l.data(), r.data()), ZQENGINE_OK);
      EXPECT_EQ(rig.cfg.order_gain[0], direct) << "the caller's order gain is put back";
      for (int32_t p = 0; p < kN; ++p) {
        const size_t t = static_cast<size_t>(b) * kN + p;
        const double path = t == 480 ? direct / 3.43 : 0.0;
        ASSERT_NEAR(l[p], without.left[t] + path, 1e-6) << "gain " << direct << " sample " << t;
        ASSERT_NEAR(r[p], without.right[t] + path, 1e-6) << "gain " << direct << " sample " << t;
      }
    }
  }
}

// --- Tail bank --------------------------------------------------------------

// A record for cfg with the given mask (byte j for stored partition j) and
// the spectra of the present entries taken from spectra[j].
std::vector<uint8_t> tail_record(const zqengine_config& cfg, const std::vector<uint8_t>& mask,
                                 zqengine_complex* const* spectra) {
  zqengine_tail_record header = engine_test::tail_header_for(cfg);
  std::copy(mask.begin(), mask.end(), header.partition_mask);
  std::vector<uint8_t> record(sizeof header);
  std::memcpy(record.data(), &header, sizeof header);
  const size_t spectrum_bytes = 2 * static_cast<size_t>(cfg.block_size) * sizeof(zqengine_complex);
  for (size_t j = 0; j < mask.size(); ++j) {
    if (mask[j] == 0) continue;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(spectra[j]);
    record.insert(record.end(), bytes, bytes + spectrum_bytes);
  }
  return record;
}

struct bank_render {
  std::vector<float> left, right, copy_left;
};

bank_render render_with(const zqengine_config& cfg, const std::vector<uint8_t>* bank, const std::vector<float>& input) {
  RenderRig rig(cfg, impulses());
  EXPECT_STATUS(
      rig.setup(bank != nullptr ? bank->data() : nullptr, bank != nullptr ? static_cast<int32_t>(bank->size()) : 0),
      ZQENGINE_OK);
  EXPECT_EQ(rig.run(input), 0);
  bank_render result{rig.left, rig.right, {}};
  if (rig.work.support_copy_kept != 0)
    result.copy_left.assign(rig.work.support_copy_left, rig.work.support_copy_left + kL);
  return result;
}

TEST(RenderRoomTailBank, EmptyMatchingRecordRendersBitForBitLikeNoLatePart) {
  const std::vector<float> input = engine_test::noise(8 * kN, 43);
  const zqengine_config cfg = impulse_room();
  const std::vector<uint8_t> bank = tail_record(cfg, std::vector<uint8_t>(kL / kN, 0), nullptr);
  zqengine_config no_late_part = cfg;
  no_late_part.top_order = no_late_part.split_order;
  const bank_render from_bank = render_with(cfg, &bank, input);
  const bank_render without = render_with(no_late_part, nullptr, input);
  EXPECT_EQ(from_bank.left, without.left);
  EXPECT_EQ(from_bank.right, without.right);
  const bank_render built = render_with(cfg, nullptr, input);
  EXPECT_NE(built.left, without.left) << "the record really replaced a late part";

  // Walls that are not flat across their bands never consult the bank, even
  // when band 0 matches.
  zqengine_config coloured = cfg;
  coloured.wall_reflectance[ZQENGINE_WALL_BACK][47] = 0.1;
  const bank_render coloured_bank = render_with(coloured, &bank, input);
  const bank_render coloured_built = render_with(coloured, nullptr, input);
  EXPECT_EQ(coloured_bank.left, coloured_built.left);
}

TEST(RenderRoomTailBank, RecordOfABuiltLatePartRendersLikeTheBuild) {
  zqengine_config cfg = impulse_room();
  cfg.report_flags = ZQENGINE_FLAG_KEEP_SUPPORT;
  const std::vector<float> input = engine_test::noise(8 * kN, 47);
  std::vector<uint8_t> bank;
  {
    RenderRig source(cfg, impulses());
    ASSERT_STATUS(source.setup(), ZQENGINE_OK);
    const int32_t p = source.work.response_partitions;
    std::vector<uint8_t> mask(p);
    for (int32_t j = 0; j < p; ++j) mask[j] = source.work.support_present[p - 1 - j];
    bank = tail_record(cfg, mask, source.work.support_spectra);
  }
  const bank_render built = render_with(cfg, nullptr, input);
  const bank_render from_bank = render_with(cfg, &bank, input);
  EXPECT_EQ(from_bank.left, built.left);
  EXPECT_EQ(from_bank.right, built.right);
  ASSERT_EQ(from_bank.copy_left.size(), built.copy_left.size()) << "the copy is kept from the bank's spectra too";
  EXPECT_LT(engine_test::relative_error(from_bank.copy_left, engine_test::widen(built.copy_left)), 1e-6);

  // The tail shelf runs over the bank's late part as over a built one.
  zqengine_config shelved = cfg;
  shelved.tail_shelf_gain = -9.0;
  shelved.tail_shelf_frequency = 3000.0;
  const bank_render shelved_built = render_with(shelved, nullptr, input);
  std::vector<uint8_t> shelved_bank = bank;  // same header fields: the shelf is not part of the match
  const bank_render shelved_from_bank = render_with(shelved, &shelved_bank, input);
  EXPECT_LT(engine_test::relative_error(shelved_from_bank.left, engine_test::widen(shelved_built.left)), 1e-5);
  EXPECT_GT(engine_test::relative_error(shelved_built.left, engine_test::widen(built.left)), 1e-3)
      << "the shelf changed the late part";
}

// --- Refusals and state -------------------------------------------------------

TEST(RenderRefusals, AWorkAreaIsUsedOnlyWithSetsOfItsHrirLength) {
  engine_test::SyntheticHrtf longer(engine_test::kImpulseRate, 2 * engine_test::kImpulseLength,
                                    engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 0));
  engine_test::SyntheticHrtf same_length(engine_test::kImpulseRate, engine_test::kImpulseLength,
                                         engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 3));
  const zqengine_config free_field = small_free_field(1);
  for (const zqengine_config& cfg : {impulse_room(), free_field}) {
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    const int32_t n = cfg.block_size;
    std::vector<float> input(n, 0.25f), l(n, 1.0f), r(n, 1.0f);
    EXPECT_STATUS(_zqengine_setup_source(&rig.cfg, &rig.work, longer.get(), nullptr, 0),
                  ZQENGINE_ERR_WORK_AREA_MISMATCH);
    ASSERT_STATUS(_zqengine_submit_idata(&rig.cfg, &rig.work, input.data()), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_support(&rig.cfg, &rig.work), ZQENGINE_OK);
    EXPECT_STATUS(_zqengine_produce_odata(&rig.cfg, &rig.work, longer.get(), nullptr, l.data(), r.data(), nullptr),
                  ZQENGINE_ERR_WORK_AREA_MISMATCH)
        << "room mode " << cfg.room_mode;
    EXPECT_EQ(engine_test::peak_of(l) + engine_test::peak_of(r), 0.0) << "the refused block is silent";
    EXPECT_STATUS(_zqengine_setup_source(&rig.cfg, &rig.work, same_length.get(), nullptr, 0), ZQENGINE_OK);
    EXPECT_STATUS(_zqengine_produce_odata(&rig.cfg, &rig.work, same_length.get(), nullptr, l.data(), r.data(), nullptr),
                  ZQENGINE_OK)
        << "another set of the same length is fine";
  }
}

TEST(RenderRefusals, HashesAreCheckedWhereTheyAreUsed) {
  PreparedHash for_128(impulses(), 128), for_256(impulses(), kN);
  ASSERT_STATUS(for_128.status(), ZQENGINE_OK);
  zqengine_hrtf_hash unprepared{};
  std::vector<float> input(kN, 0.5f), l(kN), r(kN);

  RenderRig room(impulse_room(), impulses());
  ASSERT_STATUS(room.setup(), ZQENGINE_OK);
  EXPECT_STATUS(room.block(input.data(), l.data(), r.data(), &unprepared), ZQENGINE_ERR_HASH_NOT_READY);
  EXPECT_STATUS(room.block(input.data(), l.data(), r.data(), for_128.get()), ZQENGINE_OK)
      << "a room takes a hash for another block size and leaves it unused";

  zqengine_config free_field = plugin_configs::direct_instance(48000);
  free_field.exhq_output = 0;
  RenderRig partitioned(free_field, impulses());
  ASSERT_STATUS(partitioned.setup(), ZQENGINE_OK);
  partitioned.set_source(0.0, -1.0, 0.0);
  EXPECT_STATUS(partitioned.block(input.data(), l.data(), r.data(), &unprepared), ZQENGINE_ERR_HASH_NOT_READY);
  EXPECT_STATUS(partitioned.block(input.data(), l.data(), r.data(), for_128.get()), ZQENGINE_ERR_HASH_MISMATCH);
  EXPECT_STATUS(partitioned.block(input.data(), l.data(), r.data(), for_256.get()), ZQENGINE_OK);
}

TEST(RenderRefusals, EveryRefusedBlockIsSilentEvenInAReusedBuffer) {
  RenderRig room(impulse_room(), impulses());
  ASSERT_STATUS(room.setup(), ZQENGINE_OK);
  zqengine_hrtf_data unprepared_set{};
  zqengine_work_area unprepared_work{};
  struct refusal {
    const char* what;
    int32_t expected;
    std::function<int32_t(float*, float*)> call;
  };
  const std::vector<refusal> table = {
      {"HRTF set not ready", ZQENGINE_ERR_HRTF_NOT_READY,
       [&](float* l, float* r) {
         return _zqengine_produce_odata(&room.cfg, &room.work, &unprepared_set, nullptr, l, r, nullptr);
       }},
      {"work area not ready", ZQENGINE_ERR_WORK_AREA_NOT_READY,
       [&](float* l, float* r) {
         return _zqengine_produce_odata(&room.cfg, &unprepared_work, impulses(), nullptr, l, r, nullptr);
       }},
      {"right buffer missing", ZQENGINE_ERR_NULL_ARGUMENT,
       [&](float* l, float*) {
         return _zqengine_produce_odata(&room.cfg, &room.work, impulses(), nullptr, l, nullptr, nullptr);
       }},
      {"source outside the room", ZQENGINE_ERR_OUTSIDE_ROOM,
       [&](float* l, float* r) {
         zqengine_config outside = room.cfg;
         outside.geometry.source_position[0] = 5.0;
         return _zqengine_produce_odata(&outside, &room.work, impulses(), nullptr, l, r, nullptr);
       }},
  };
  for (const auto& row : table) {
    std::vector<float> l(kN, 0.5f), r(kN, -0.5f);
    EXPECT_STATUS(row.call(l.data(), r.data()), row.expected) << row.what;
    EXPECT_EQ(engine_test::peak_of(l), 0.0) << row.what;
    if (row.expected != ZQENGINE_ERR_NULL_ARGUMENT) {
      EXPECT_EQ(engine_test::peak_of(r), 0.0) << row.what;
    }
  }
}

TEST(RenderState, SetUpForgetsTheSignalHistoryButKeepsStarted) {
  for (const zqengine_config& cfg : {impulse_room(), small_free_field(1), small_free_field(0)}) {
    RenderRig rig(cfg, impulses());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    if (cfg.room_mode == 0) rig.set_source(0.0, -1.0, 0.0);
    const int32_t n = cfg.block_size;
    const std::vector<float> noise = engine_test::noise(4 * n, 53);
    ASSERT_EQ(rig.run(noise), 0);
    ASSERT_GT(engine_test::peak_of(rig.left), 0.0);
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    EXPECT_EQ(rig.work.started, 1);
    rig.left.clear();
    rig.right.clear();
    ASSERT_EQ(rig.run(std::vector<float>(4 * n, 0.0f)), 0);
    EXPECT_EQ(engine_test::peak_of(rig.left) + engine_test::peak_of(rig.right), 0.0)
        << "room mode " << cfg.room_mode << ", exhq " << cfg.exhq_output << ": audio from before the set-up replayed";
  }
}

TEST(RenderState, StaticPartIgnoresTheListenersOffsetAndRotation) {
  zqengine_config turned = impulse_room();
  turned.geometry.listener_offset[0] = 0.3;
  turned.geometry.pose_rotation[2] = 0.7;
  RenderRig plain(impulse_room(), impulses()), moved(turned, impulses());
  ASSERT_STATUS(plain.setup(), ZQENGINE_OK);
  ASSERT_STATUS(moved.setup(), ZQENGINE_OK);
  const size_t bytes = 2 * kN * sizeof(zqengine_complex);
  for (int32_t j = 0; j < plain.work.response_partitions; ++j) {
    ASSERT_EQ(std::memcmp(plain.work.support_spectra[j], moved.work.support_spectra[j], bytes), 0) << "partition " << j;
  }
  EXPECT_EQ(moved.work.current_geometry->listener_offset[0], 0.3) << "the pose is put back after the build";
  EXPECT_EQ(moved.work.current_geometry->pose_rotation[2], 0.7);
}

TEST(RenderDiagnostics, RenderingCountsAndTheNextSetUpPrints) {
  RenderRig rig(impulse_room(), impulses());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> input(kN, 0.0f), l(kN), r(kN);
  _diag_count(ZQDIAG_RH02);  // as a build would on a direction out of reach
  testing::internal::CaptureStdout();
  ASSERT_STATUS(rig.block(input.data(), l.data(), r.data()), ZQENGINE_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing is printed while rendering";
  testing::internal::CaptureStdout();
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** zqengine: internal error RH02\n");
}

}  // namespace
