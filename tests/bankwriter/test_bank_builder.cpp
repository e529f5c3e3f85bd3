// Processing steps of the bank on synthetic responses: azimuth conversion,
// onset rule, lengths, resampling, fades, delays, quantisation and the
// diffuse-field equalisation.
#include "hrtf_bank_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using hrtf_bank::ResponseSet;

constexpr double kPi = 3.14159265358979323846;

// count directions on the horizon, every response a copy of one pattern
// (placed with its own per-direction shift when shift_step is given).
ResponseSet uniform_set(int rate, int count, int length, const std::vector<float>& pattern, int shift_step = 0) {
  ResponseSet set;
  set.sample_rate = rate;
  set.length = length;
  set.left.assign(static_cast<size_t>(count * length), 0.0f);
  set.right = set.left;
  for (int k = 0; k < count; ++k) {
    set.elevations.push_back(0.0);
    set.azimuths.push_back(360.0 * k / count);
    for (int ear = 0; ear < 2; ++ear)
      for (size_t i = 0; i < pattern.size(); ++i) {
        const size_t at = i + static_cast<size_t>(k * shift_step);
        if (at < static_cast<size_t>(length)) set.response(ear, k)[at] = pattern[i];
      }
  }
  return set;
}

// Magnitude in dB of a response at frequency f.
double level_db(const float* x, int length, double rate, double f) {
  double re = 0.0, im = 0.0;
  for (int i = 0; i < length; ++i) {
    re += x[i] * std::cos(2.0 * kPi * f * i / rate);
    im -= x[i] * std::sin(2.0 * kPi * f * i / rate);
  }
  return 10.0 * std::log10(re * re + im * im);
}

int peak_index(const float* x, int length) {
  return static_cast<int>(
      std::max_element(x, x + length, [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - x);
}

TEST(BankBuilder, SofaAzimuthsBecomeClockwise) {
  const double cases[][2] = {{0.0, 0.0},     {90.0, 270.0}, {270.0, 90.0},      {360.0, 0.0},
                             {180.0, 180.0}, {5.0, 355.0},  {237.857, 122.143}, {-90.0, 90.0}};
  for (const auto& c : cases) EXPECT_NEAR(hrtf_bank::bank_azimuth_from_sofa(c[0]), c[1], 1e-9) << c[0];
}

TEST(BankBuilder, HeadTapsByRate) {
  const int cases[][2] = {{8000, 12},  {16000, 12}, {16001, 16}, {24000, 16}, {24001, 24}, {32000, 24},
                          {44100, 32}, {48000, 32}, {48001, 56}, {96000, 56}, {96001, 80}, {192000, 80}};
  for (const auto& c : cases) EXPECT_EQ(hrtf_bank::head_taps_for_rate(c[0]), c[1]) << c[0];
}

TEST(BankBuilder, OnsetRule) {
  std::vector<float> x(64, 0.0f);
  EXPECT_EQ(hrtf_bank::onset_index(x.data(), 64, 16), 0) << "silence";
  x[40] = 1.0f;
  x[30] = 0.0099f;
  EXPECT_EQ(hrtf_bank::onset_index(x.data(), 64, 16), 40) << "below 1 % does not count";
  x[30] = 0.01f;
  EXPECT_EQ(hrtf_bank::onset_index(x.data(), 64, 16), 30) << "exactly 1 % counts";
  x[30] = -0.5f;
  EXPECT_EQ(hrtf_bank::onset_index(x.data(), 64, 16), 30) << "magnitude, not sign";
  std::vector<float> late(64, 0.0f);
  late[60] = 1.0f;
  EXPECT_EQ(hrtf_bank::onset_index(late.data(), 64, 16), 48) << "peak in the last T samples";
}

TEST(BankBuilder, StoredLengths) {
  const int cases[][2] = {{16000, 96}, {22050, 128}, {24000, 144}, {32000, 192}, {44100, 256}, {48000, 256}};
  for (const auto& c : cases) {
    const int length = hrtf_bank::stored_length_for_rate(c[0]);
    EXPECT_EQ(length, c[1]) << c[0];
    EXPECT_EQ(length % 16, 0);
    if (c[0] < 44100) {
      EXPECT_GE(static_cast<double>(length) / c[0], 256.0 / 44100.0) << "keeps the duration";
    }
  }
  // 256 taps divide or fit the engine frame at every common host rate once
  // the engine has resampled them (frame 256 per 44.1 kHz multiple).
  for (int host : {44100, 48000, 88200, 96000, 176400, 192000}) {
    const int entry = host % 44100 == 0 ? 44100 : 48000;
    const int h = static_cast<int>(std::floor(256.0 * host / entry + 0.5));
    const int frame = 256 * (host / 44100);
    EXPECT_TRUE(h <= frame || h % frame == 0) << host;
  }
}

TEST(BankBuilder, ResamplingKeepsTimingGainAndAlignment) {
  // A click at sample 100 in every direction; one resampler call per ear
  // must not move one direction against another.
  std::vector<float> click(101, 0.0f);
  click[100] = 1.0f;
  const ResponseSet set = uniform_set(44100, 9, 512, click);
  for (int rate : {16000, 22050, 24000, 32000, 48000, 88200}) {
    const ResponseSet out = hrtf_bank::resample_responses(set, rate);
    ASSERT_EQ(out.count(), 9) << rate;
    const double factor = rate / 44100.0;
    EXPECT_EQ(out.length, static_cast<int>(std::floor(512 * factor)));
    const float* first = out.response(0, 0);
    EXPECT_LE(std::fabs(peak_index(first, out.length) - 100 * factor), 0.5) << rate;
    // Gain of the filter at 1 kHz stays at 0 dB (the click is flat).
    EXPECT_NEAR(level_db(first, out.length, rate, 1000.0), 0.0, 0.05) << rate;
    // libresample tracks time in floating point, so blocks may differ by
    // rounding, never by a shift.
    for (int ear = 0; ear < 2; ++ear)
      for (int k = 0; k < 9; ++k)
        for (int i = 0; i < out.length; ++i)
          ASSERT_NEAR(out.response(ear, k)[i], first[i], 1e-3f)
              << rate << " ear " << ear << " direction " << k << " sample " << i;
  }
}

TEST(BankBuilder, FadeShortensAndEndsSmoothly) {
  const ResponseSet set = uniform_set(44100, 2, 300, std::vector<float>(300, 1.0f));
  ResponseSet shortened = set;
  hrtf_bank::shorten_with_fade(shortened, 256);
  ASSERT_EQ(shortened.length, 256);
  ASSERT_EQ(shortened.left.size(), 2u * 256u);
  const float* x = shortened.response(1, 1);
  for (int i = 0; i < 240; ++i) ASSERT_EQ(x[i], 1.0f) << i;
  for (int i = 240; i < 255; ++i) EXPECT_LT(x[i + 1], x[i]) << i;
  EXPECT_GT(x[240], 0.95f);
  EXPECT_LT(x[255], 0.02f);
}

TEST(BankBuilder, DelayMovesEveryResponse) {
  ResponseSet set = uniform_set(16000, 3, 32, {0.0f, 0.0f, 1.0f, 0.5f});
  hrtf_bank::delay_responses(set, 10);
  for (int ear = 0; ear < 2; ++ear)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(set.response(ear, k)[12], 1.0f);
      EXPECT_EQ(set.response(ear, k)[13], 0.5f);
      EXPECT_EQ(hrtf_bank::onset_index(set.response(ear, k), 32, 12), 12);
    }
  EXPECT_EQ(hrtf_bank::earliest_onset(set), 12);
}

TEST(BankBuilder, QuantisationUsesFullScale) {
  ResponseSet set = uniform_set(44100, 2, 4, {0.5f, -1.25f, 0.001f, 0.0f});
  const hrtf_bank::HrirSet q = hrtf_bank::quantise(set, 1, std::vector<int16_t>(64800, 0));
  EXPECT_EQ(q.samples[2], -32767) << "peak at full scale";
  EXPECT_FLOAT_EQ(q.sample_gain, 1.25f * 32768.0f / 32767.0f);
  const ResponseSet back = hrtf_bank::dequantise(q);
  const float step = q.sample_gain / 32768.0f;
  for (size_t i = 0; i < set.left.size(); ++i) {
    EXPECT_NEAR(back.left[i], set.left[i], 0.5f * step + 1e-7f) << i;
    EXPECT_NEAR(back.right[i], set.right[i], 0.5f * step + 1e-7f) << i;
  }
}

TEST(BankBuilder, EqualisationFlattensAColouredSetAndStaysMinimumPhase) {
  // Every response carries the same colour (a treble tilt and a slow
  // decay, over 10 dB from end to end): the equalised average must come
  // out flat and the filter must be causal with its energy up front.
  std::vector<float> colour(64, 0.0f);
  colour[3] = 1.0f;
  colour[4] = 0.6f;
  for (int i = 5; i < 64; ++i) colour[static_cast<size_t>(i)] = 0.3f * std::pow(0.85f, static_cast<float>(i - 5));
  const ResponseSet set = uniform_set(44100, 12, 512, colour);
  const hrtf_bank::FlatnessReport before = hrtf_bank::measure_flatness(set, 200.0, 12000.0);
  EXPECT_GT(before.highest_db - before.lowest_db, 10.0);

  const std::vector<float> filter = hrtf_bank::design_diffuse_field_filter(set, {});
  double early = 0.0, total = 0.0;
  for (size_t i = 0; i < filter.size(); ++i) {
    total += filter[i] * filter[i];
    early += i < 256 ? filter[i] * filter[i] : 0.0;
  }
  EXPECT_GT(early / total, 0.999) << "minimum phase keeps the energy at the start";

  const ResponseSet equalised = hrtf_bank::apply_filter(set, filter, 1024);
  const hrtf_bank::FlatnessReport after = hrtf_bank::measure_flatness(equalised, 200.0, 12000.0);
  EXPECT_GT(after.lowest_db, -0.5);
  EXPECT_LT(after.highest_db, 0.5);
  EXPECT_NEAR(after.mean_db, 0.0, 0.5);
  // The filter adds no delay: the first arrival stays at sample 3.
  EXPECT_EQ(hrtf_bank::onset_index(equalised.response(0, 0), 1024, 0), 3);
}

TEST(BankBuilder, EqualisationBoostIsLimited) {
  // 1 + z^-2 has a true zero at a quarter of the rate. Unsmoothed, the
  // correction there is set by the boost limit alone: raising the limit by
  // 10 dB raises the gain at the zero by 10 dB and leaves 1 kHz alone.
  const std::vector<float> notch = {1.0f, 0.0f, 1.0f};
  const ResponseSet set = uniform_set(44100, 4, 512, notch);
  hrtf_bank::DiffuseFieldOptions options;
  options.smoothing_octaves = 0.0;
  options.max_boost_db = 20.0;
  const std::vector<float> limited = hrtf_bank::design_diffuse_field_filter(set, options);
  options.max_boost_db = 30.0;
  const std::vector<float> wider = hrtf_bank::design_diffuse_field_filter(set, options);
  const int n = static_cast<int>(limited.size());
  for (float v : limited) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(level_db(wider.data(), n, 44100.0, 11025.0) - level_db(limited.data(), n, 44100.0, 11025.0), 10.0, 0.5);
  EXPECT_NEAR(level_db(wider.data(), n, 44100.0, 1000.0) - level_db(limited.data(), n, 44100.0, 1000.0), 0.0, 0.3);
}

TEST(BankBuilder, EnergyKeptCountsTheCutTail) {
  std::vector<float> decay(512);
  for (int i = 0; i < 512; ++i) decay[static_cast<size_t>(i)] = std::pow(0.99f, static_cast<float>(i));
  const ResponseSet full = uniform_set(44100, 2, 512, decay);
  ResponseSet cut = full;
  cut.length = 256;
  cut.left.clear();
  cut.right.clear();
  for (int k = 0; k < 2; ++k) {
    cut.left.insert(cut.left.end(), full.response(0, k), full.response(0, k) + 256);
    cut.right.insert(cut.right.end(), full.response(1, k), full.response(1, k) + 256);
  }
  const hrtf_bank::EnergyReport report = hrtf_bank::measure_energy_kept(cut, full);
  // Energy of 0.99^i: a geometric series in 0.9801.
  const double expected_cut = (1.0 - std::pow(0.9801, 256.0)) / (1.0 - std::pow(0.9801, 512.0));
  EXPECT_NEAR(report.total_kept, expected_cut, 1e-4);
  EXPECT_NEAR(report.lowest_kept, expected_cut, 1e-4);
  EXPECT_NEAR(report.mean_kept, expected_cut, 1e-4);
}

}  // namespace
