// Free-field block rendering through the public entry points: the
// partitioned road (with and without the HRTF hash, cross-fade, output
// filter) against direct convolution with the chosen HRIR pair, and the
// sample-by-sample road against the delayed head filter.
#include "test_direct_path_support.h"
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hrtf_test::PreparedHash;
using engine_test::RenderRig;
using engine_test::SyntheticDirection;
using engine_test::SyntheticHrtf;

constexpr int32_t kRate = 48000;

// Engine coordinates: x right, y back, z down.
constexpr double kFront[3] = {0.0, -2.0, 0.0};
constexpr double kRight[3] = {2.0, 0.0, 0.0};
constexpr double kUp[3] = {0.0, 0.0, -2.0};

// Four horizontal directions, each with its own noise responses.
std::unique_ptr<SyntheticHrtf> noise_hrtf(int32_t hrir_length,
                                          std::vector<SyntheticDirection> directions = {
                                              {0, 0, 0, 0}, {90, 0, 0, 0}, {180, 0, 0, 0}, {270, 0, 0, 0}}) {
  auto set = std::make_unique<SyntheticHrtf>(kRate, hrir_length, std::move(directions), 4);
  for (int k = 0; k < static_cast<int>(set->directions().size()); ++k) {
    std::vector<float> left = engine_test::noise(hrir_length, 100 + k, 0.5f);
    std::vector<float> right = engine_test::noise(hrir_length, 200 + k, 0.5f);
    // Some decay, and a clear largest sample (the onset) a little way in.
    for (int32_t t = 0; t < hrir_length; ++t) {
      left[t] *= std::exp(-3.0f * t / hrir_length);
      right[t] *= std::exp(-3.0f * t / hrir_length);
    }
    left[3 + k] = 1.0f;
    right[5 + k] = -1.0f;
    set->set_responses(k, left, right);
  }
  return set;
}

std::vector<float> response_of(const zqengine_hrtf_data* hrtf, int k, bool left) {
  const float* r = left ? hrtf->hrirs_left[k] : hrtf->hrirs_right[k];
  return std::vector<float>(r, r + hrtf->hrir_length);
}

zqengine_config free_field_config(int32_t n, int32_t crossfade, double gain, int32_t exhq = 0) {
  zqengine_config cfg = plugin_configs::direct_instance(kRate);
  cfg.block_size = n;
  cfg.response_length = 16 * n;
  cfg.crossfade_length = crossfade;
  cfg.exhq_output = exhq;
  cfg.direct_gain = gain;
  return cfg;
}

std::vector<double> delayed_by(const std::vector<double>& signal, int delay) {
  std::vector<double> out(signal.size(), 0.0);
  for (size_t t = delay; t < signal.size(); ++t) out[t] = signal[t - delay];
  return out;
}

// Block b (N samples) of a signal.
template <typename T>
std::vector<T> block_of(const std::vector<T>& signal, int32_t n, int32_t b) {
  return std::vector<T>(signal.begin() + static_cast<size_t>(b) * n, signal.begin() + static_cast<size_t>(b + 1) * n);
}

struct convolution_case {
  const char* what;
  int32_t block, hrir_length;
  double gain;
  bool hash;
};

TEST(RenderFreeField, PartitionedIsTheGainTimesTheConvolutionAndTheHashIsOneSampleLater) {
  const convolution_case table[] = {
      // clang-format off
      {"N 256, H 512 (Q 2)", 256, 512, 0.7, false},      {"N 256, H 512, hash", 256, 512, 0.7, true},
      {"N 256, H 128 (Q 1)", 256, 128, 1.3, false},      {"N 256, H 128, hash", 256, 128, 1.3, true},
      {"N 128, H 512 (Q 4)", 128, 512, 1.0, false},      {"N 128, H 512, hash", 128, 512, 1.0, true},
      {"N 64, H 256, negative gain", 64, 256, -0.25, false},
      // clang-format on
  };
  for (const auto& row : table) {
    const auto set = noise_hrtf(row.hrir_length);
    const zqengine_hrtf_data* hrtf = set->get();
    PreparedHash hash(hrtf, row.block);
    ASSERT_STATUS(hash.status(), ZQENGINE_OK) << row.what;
    RenderRig rig(free_field_config(row.block, 0, row.gain), hrtf);
    ASSERT_STATUS(rig.status, ZQENGINE_OK) << row.what;
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK) << row.what;
    rig.set_source(kRight[0], kRight[1], kRight[2]);  // measured direction 1
    const std::vector<float> input = engine_test::noise(static_cast<size_t>(row.block) * 12, 7);
    ASSERT_EQ(rig.run(input, row.hash ? hash.get() : nullptr), 0) << row.what;

    std::vector<double> left = engine_test::direct_convolution(input, response_of(hrtf, 1, true), row.gain);
    std::vector<double> right = engine_test::direct_convolution(input, response_of(hrtf, 1, false), row.gain);
    if (row.hash) {
      left = delayed_by(left, 1);
      right = delayed_by(right, 1);
    }
    EXPECT_LT(engine_test::relative_error(rig.left, left), 1e-5) << row.what;
    EXPECT_LT(engine_test::relative_error(rig.right, right), 1e-5) << row.what;
  }
}

TEST(RenderFreeField, OutputFilterMultipliesEveryBlockSpectrum) {
  const int32_t n = 128;
  const auto set = noise_hrtf(256);
  const std::vector<float> input = engine_test::noise(n * 8, 11);
  auto render = [&](const float* filter) {
    zqengine_config cfg = free_field_config(n, 0, 1.0);
    cfg.output_filter = filter;
    RenderRig rig(cfg, set->get());
    rig.set_source(kFront[0], kFront[1], kFront[2]);
    EXPECT_STATUS(rig.setup(), ZQENGINE_OK);
    EXPECT_EQ(rig.run(input), 0);
    return std::make_pair(rig.left, rig.right);
  };
  const auto plain = render(nullptr);
  std::vector<float> ones(4 * n, 0.0f), times_i(4 * n, 0.0f), halves(4 * n, 0.0f);
  for (int32_t k = 0; k < 2 * n; ++k) {
    ones[2 * k] = 1.0f;
    times_i[2 * k + 1] = 1.0f;
    halves[2 * k] = 0.5f;
  }
  const auto unity = render(ones.data());
  EXPECT_EQ(unity.first, plain.first) << "a filter of ones changes nothing";
  EXPECT_EQ(unity.second, plain.second);

  const auto half = render(halves.data());
  std::vector<double> half_left = engine_test::widen(plain.first);
  for (double& v : half_left) v *= 0.5;
  EXPECT_LT(engine_test::relative_error(half.first, half_left), 1e-6);

  // Multiplying by i turns left + i right into -right + i left: the filter is
  // a complex product, not a gain on the real part.
  const auto rotated = render(times_i.data());
  std::vector<double> minus_left = engine_test::widen(plain.first);
  for (double& v : minus_left) v = -v;
  EXPECT_LT(engine_test::relative_error(rotated.first, engine_test::widen(plain.second)), 1e-5);
  EXPECT_LT(engine_test::relative_error(rotated.second, minus_left), 1e-5);
}

// Renders of the same input with the source held at one direction: the
// references a cross-faded block is made of.
std::vector<float> held_render(const zqengine_hrtf_data* hrtf, const zqengine_config& cfg, const double* position,
                               const std::vector<float>& input, bool left_ear) {
  zqengine_config held = cfg;
  held.crossfade_length = 0;
  RenderRig rig(held, hrtf);
  rig.set_source(position[0], position[1], position[2]);
  EXPECT_STATUS(rig.setup(), ZQENGINE_OK);
  EXPECT_EQ(rig.run(input), 0);
  return left_ear ? rig.left : rig.right;
}

TEST(RenderFreeField, CrossFadeBlendsFromThePreviousDirectionAndGain) {
  const int32_t n = 256, fade = 128, moved = 5;  // the source moves at block 5
  const auto set = noise_hrtf(512);
  const zqengine_hrtf_data* hrtf = set->get();
  const std::vector<float> input = engine_test::noise(n * 8, 13);
  const zqengine_config cfg = free_field_config(n, fade, 0.8);
  const std::vector<float> front = held_render(hrtf, cfg, kFront, input, true);
  const std::vector<float> right = held_render(hrtf, cfg, kRight, input, true);

  RenderRig rig(cfg, hrtf);
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> l(n), r(n);
  for (int32_t b = 0; b < 8; ++b) {
    const double* position = b < moved ? kFront : kRight;
    rig.set_source(position[0], position[1], position[2]);
    if (b == 6) rig.cfg.direct_gain = 0.2;  // the gain changes at block 6
    ASSERT_STATUS(rig.block(input.data() + b * n, l.data(), r.data()), ZQENGINE_OK);
    for (int32_t p = 0; p < n; ++p) {
      const size_t t = static_cast<size_t>(b) * n + p;
      const double w = p < fade ? static_cast<double>(p) / fade : 1.0;
      double expected = b < moved ? front[t] : right[t];
      if (b == 0) {
        expected = front[t];  // the first block: this direction at full gain, no fade
      } else if (b == moved) {
        expected = w * right[t] + (1.0 - w) * front[t];
      } else if (b == 6) {
        expected = (w * 0.2 / 0.8 + (1.0 - w)) * right[t];
      } else if (b == 7) {
        expected = 0.2 / 0.8 * right[t];
      }
      ASSERT_NEAR(l[p], expected, 2e-5 * (1.0 + engine_test::peak_of(front))) << "block " << b << " sample " << p;
    }
  }
}

TEST(RenderFreeField, APreviousDirectionWithNoMeasurementFadesIn) {
  // Two sets with the same HRIR length: the second has nothing near the
  // front, so after the first block the previous direction is out of reach.
  const int32_t n = 128, fade = 64;
  const auto first_set = noise_hrtf(256, {{0, 0, 0, 0}, {90, 0, 0, 0}});
  const auto second_set = noise_hrtf(256, {{90, 0, 0, 0}, {180, 0, 0, 0}, {270, 0, 0, 0}});
  const std::vector<float> input = engine_test::noise(n * 2, 17);
  for (int32_t exhq : {0, 1}) {
    const zqengine_config cfg = free_field_config(n, fade, 1.0, exhq);
    const std::vector<float> right = held_render(second_set->get(), cfg, kRight, input, true);
    RenderRig rig(cfg, first_set->get());
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    std::vector<float> l(n), r(n);
    rig.set_source(kFront[0], kFront[1], kFront[2]);
    ASSERT_STATUS(rig.block(input.data(), l.data(), r.data()), ZQENGINE_OK);
    rig.set_source(kRight[0], kRight[1], kRight[2]);
    ASSERT_STATUS(_zqengine_submit_idata(&rig.cfg, &rig.work, input.data() + n), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_support(&rig.cfg, &rig.work), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_odata(&rig.cfg, &rig.work, second_set->get(), nullptr, l.data(), r.data(), nullptr),
                  ZQENGINE_OK)
        << "exhq " << exhq;
    double loudest = engine_test::peak_of(right);
    for (int32_t p = 0; p < n; ++p) {
      // Partitioned: a linear fade over the cross-fade length; sample by
      // sample: the gain ramps from 0 across the block.
      const double w = exhq != 0 ? static_cast<double>(p) / n : (p < fade ? static_cast<double>(p) / fade : 1.0);
      ASSERT_NEAR(l[p], w * right[n + p], 2e-5 * loudest) << "exhq " << exhq << " sample " << p;
    }
  }
}

TEST(RenderFreeField, ADirectionOutOfReachIsRefusedSilentlyAndTheNextBlocksStayInStep) {
  const int32_t n = 128;
  const auto set = noise_hrtf(384, {{0, 0, 0, 0}, {90, 0, 0, 0}});  // nothing overhead, Q 3
  const std::vector<float> input = engine_test::noise(n * 6, 19);
  const zqengine_config cfg = free_field_config(n, 32, 1.0);
  const std::vector<float> front = held_render(set->get(), cfg, kFront, input, true);
  RenderRig rig(cfg, set->get());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> l(n, 0.5f), r(n, 0.5f);
  zqengine_info info{};
  for (int32_t b = 0; b < 6; ++b) {
    const double* position = b == 2 ? kUp : kFront;
    rig.set_source(position[0], position[1], position[2]);
    info.response_end = 1.0f;
    const int32_t status = rig.block(input.data() + b * n, l.data(), r.data(), nullptr, &info);
    if (b == 2) {
      EXPECT_STATUS(status, ZQENGINE_ERR_PROCESSING);
      EXPECT_EQ(engine_test::peak_of(l) + engine_test::peak_of(r), 0.0) << "a refused block is silent";
      EXPECT_EQ(info.response_end, 1.0f) << "info is written by successful calls only";
      continue;
    }
    ASSERT_STATUS(status, ZQENGINE_OK);
    EXPECT_EQ(info.response_end, ZQENGINE_INFO_FREE_FIELD);
    const std::vector<float> expected = block_of(front, n, b);
    EXPECT_LT(engine_test::relative_error(l, engine_test::widen(expected)), 1e-5) << "block " << b;
  }
}

// --- Sample by sample -------------------------------------------------------

// Unit-gain output of a still source: the input delayed by the onset and
// filtered by the head.
std::vector<double> held_head_output(const zqengine_hrtf_data* hrtf, int k, bool left, const std::vector<float>& in) {
  const float* head = left ? hrtf->heads_left[k] : hrtf->heads_right[k];
  const int onset = static_cast<int>(left ? hrtf->onsets_left[k] : hrtf->onsets_right[k]);
  return engine_test::delayed_fir(in, onset, std::vector<float>(head, head + hrtf->head_taps), 1.0);
}

TEST(RenderFreeField, SampleBySampleStartsAtTheGainItWasGivenAndRampsToTheNext) {
  const int32_t n = 256;
  const auto set = noise_hrtf(256);
  const zqengine_hrtf_data* hrtf = set->get();
  const std::vector<float> input = engine_test::noise(n * 4, 23);
  const std::vector<double> left = held_head_output(hrtf, 1, true, input);
  const std::vector<double> right = held_head_output(hrtf, 1, false, input);
  const double loudest = std::max(engine_test::peak_of(std::vector<float>(left.begin(), left.end())), 1.0);

  struct gain_case {
    const char* what;
    double first, later;
  } const table[] = {{"muted from the start: no burst", 0.0, 0.0},
                     {"a quarter from the start", 0.25, 0.25},
                     {"full, then half", 1.0, 0.5}};
  for (const auto& row : table) {
    RenderRig rig(free_field_config(n, 192, row.first, 1), hrtf);
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
    rig.set_source(kRight[0], kRight[1], kRight[2]);
    std::vector<float> l(n), r(n);
    for (int32_t b = 0; b < 4; ++b) {
      if (b == 2) rig.cfg.direct_gain = row.later;
      // The untagged hash is neither used nor checked on this road.
      zqengine_hrtf_hash unprepared{};
      ASSERT_STATUS(rig.block(input.data() + b * n, l.data(), r.data(), &unprepared), ZQENGINE_OK) << row.what;
      for (int32_t i = 0; i < n; ++i) {
        const size_t t = static_cast<size_t>(b) * n + i;
        // Coefficients move linearly from the previous block's gain to this one's.
        const double from = b <= 2 ? row.first : row.later, to = b < 2 ? row.first : row.later;
        const double g = from + (to - from) * i / n;
        ASSERT_NEAR(l[i], g * left[t], 1e-5 * loudest) << row.what << ", block " << b << " sample " << i;
        ASSERT_NEAR(r[i], g * right[t], 1e-5 * loudest) << row.what << ", block " << b << " sample " << i;
      }
    }
  }
}

TEST(RenderFreeField, SampleBySampleMovesOnsetAndHeadAcrossTheBlock) {
  // Impulse responses at different onsets per direction: moving from the
  // front (onset 20) to the right (left ear 30) moves the arrival smoothly,
  // and the next still block sits exactly at the new onset.
  const int32_t n = 256;
  engine_test::SyntheticHrtf set(kRate, 256, engine_test::compass(20));
  RenderRig rig(free_field_config(n, 192, 1.0, 1), set.get());
  ASSERT_STATUS(rig.setup(), ZQENGINE_OK);
  std::vector<float> l(n), r(n);
  const std::vector<float> silence(n, 0.0f);
  const std::vector<float> click = engine_test::impulse_signal(n, 100);
  rig.set_source(kFront[0], kFront[1], kFront[2]);
  ASSERT_STATUS(rig.block(silence.data(), l.data(), r.data()), ZQENGINE_OK);
  rig.set_source(kRight[0], kRight[1], kRight[2]);
  ASSERT_STATUS(rig.block(click.data(), l.data(), r.data()), ZQENGINE_OK);
  // Around sample 100 the delay has moved 100/256 of the way from 20 to 30.
  const double delay = 20.0 + 10.0 * (100.0 + 24.0) / n;
  long loudest = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (std::fabs(l[i]) > std::fabs(l[loudest])) loudest = i;
  }
  EXPECT_NEAR(static_cast<double>(loudest), 100.0 + delay, 1.5);
  ASSERT_STATUS(rig.block(click.data(), l.data(), r.data()), ZQENGINE_OK);
  EXPECT_NEAR(l[130], 1.0f, 1e-6) << "still again: the left ear's onset for the right side is 30";
  EXPECT_NEAR(r[110], 1.0f, 1e-6) << "and the right ear's is 10";
}

}  // namespace
