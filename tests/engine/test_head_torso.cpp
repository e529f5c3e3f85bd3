// Head-and-torso model: delays, both branches (torso shadow and torso
// reflection), the sphere pieces and the reflection angle.
#include "synthetic_hrtf.h"
#include "zqengine_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using engine_test::SyntheticHrtf;

constexpr double kSpeed = 343.0;

// The plug-in's six model values (the synthetic set writes them).
struct Model {
  SyntheticHrtf set{48000, 64, {{0, 0, 1, 1}}};
  const zqengine_hrtf_data* h = set.get();
  double a = h->head_radius, b = h->torso_radius, n = h->neck_height;
  // u: the right ear seen from the torso centre.
  double u[3] = {a, a + b + n, 0.0};
  double u_length = std::sqrt(a * a + (a + b + n) * (a + b + n));
};

std::complex<double> response(const zqengine_hrtf_data* h, int ear, double frequency, const double d[3],
                              double* delay = nullptr) {
  double re = NAN, im = NAN, tau = NAN;
  const double returned = snowmanHRTF(h, ear, &re, &im, &tau, frequency, d);
  EXPECT_EQ(returned, tau);
  if (delay != nullptr) *delay = tau;
  return {re, im};
}

TEST(HeadTorsoModel, DelaysOfTheExampleDirections) {
  Model model;
  const double lead_in = 45.0 / 48000.0, ac = model.a / kSpeed;
  struct Case {
    double azimuth, elevation, left, right;
  } const cases[] = {
      {0, 0, lead_in, lead_in},  // straight ahead: both ears at pi/2
      {180, 0, lead_in, lead_in},
      {90, 0, lead_in + ac * M_PI / 2, lead_in - ac},  // right ear leads by (a/c)(1 + pi/2)
      {270, 0, lead_in - ac, lead_in + ac * M_PI / 2},
      {0, 90, lead_in, lead_in},
      {0, -90, lead_in, lead_in},  // below: inside the torso shadow, same head delay
  };
  for (const auto& c : cases) {
    double d[3], left = 0, right = 0;
    _model_direction_vector(c.azimuth, c.elevation, d);
    response(model.h, 0, 1000.0, d, &left);
    response(model.h, 1, 1000.0, d, &right);
    EXPECT_NEAR(left, c.left, 1e-12) << c.azimuth << "/" << c.elevation;
    EXPECT_NEAR(right, c.right, 1e-12) << c.azimuth << "/" << c.elevation;
  }
  double d[3], left = 0, right = 0;
  _model_direction_vector(90, 0, d);
  response(model.h, 0, 0.0, d, &left);
  response(model.h, 1, 0.0, d, &right);
  EXPECT_NEAR(left - right, ac * (1 + M_PI / 2), 1e-12);
}

TEST(HeadTorsoModel, EarShiftsInSamples) {
  struct Case {
    int32_t rate;
    int left, right;
  } const cases[] = {{48000, 65, 32}, {44100, 63, 33}};
  for (const auto& c : cases) {
    SyntheticHrtf set(c.rate, 64, {{0, 0, 1, 1}});
    EXPECT_EQ(_model_ear_shift(set.get(), 0, 90, 0, 1000), c.left) << c.rate;
    EXPECT_EQ(_model_ear_shift(set.get(), 1, 90, 0, 1000), c.right) << c.rate;
    EXPECT_EQ(_model_ear_shift(set.get(), 0, 90, 0, 40), 40) << "limited to the HRIR length";
  }
}

TEST(HeadTorsoModel, FrequencyZeroGivesOneInBothBranchesEverywhere) {
  Model model;
  int checked = 0;
  for (double elevation = -90; elevation <= 90; elevation += 7.5) {
    for (double azimuth = 0; azimuth < 360; azimuth += 22.5) {
      double d[3];
      _model_direction_vector(azimuth, elevation, d);
      for (int ear = 0; ear < 2; ++ear) {
        const std::complex<double> h0 = response(model.h, ear, 0.0, d);
        ASSERT_NEAR(h0.real(), 1.0, 1e-12) << azimuth << "/" << elevation << " ear " << ear;
        ASSERT_NEAR(h0.imag(), 0.0, 1e-12) << azimuth << "/" << elevation << " ear " << ear;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(HeadTorsoModel, DirectionsAlongTheEarTorsoLineStayFinite) {
  // Straight up along u (w = 0 in the reflection branch) and straight through
  // the torso towards the ear (w = 0 in the shadow branch).
  Model model;
  const double up[3] = {model.u[0] / model.u_length, model.u[1] / model.u_length, 0.0};
  const double through[3] = {-up[0], -up[1], 0.0};
  for (const double* d : {up, through}) {
    for (double f : {0.0, 500.0, 8000.0}) {
      double delay = 0;
      const std::complex<double> h = response(model.h, 1, f, d, &delay);
      EXPECT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag())) << f;
      EXPECT_TRUE(std::isfinite(delay));
      EXPECT_LE(std::abs(h), 2.0 + 1e-12);
    }
  }
  EXPECT_NEAR(response(model.h, 1, 0.0, through).real(), 1.0, 1e-12);
}

// Just inside the shadow cone the torso factor is 1 and the grazing path is
// the direction itself, so the response is the head's shadow gain alone.
TEST(HeadTorsoModel, ShadowMeetsTheHeadGainAtTheConeEdge) {
  Model model;
  const double edge = std::acos(std::sqrt(1 - model.b * model.b / (model.u_length * model.u_length)));
  const double angle = edge - 1e-7;  // from -u towards the front
  const double minus_u[3] = {-model.u[0] / model.u_length, -model.u[1] / model.u_length, 0.0};
  const double d[3] = {std::cos(angle) * minus_u[0], std::cos(angle) * minus_u[1], std::sin(angle)};
  const double theta_head = std::acos(d[0]);  // right ear axis (1, 0, 0)
  for (double f : {200.0, 2000.0, 8000.0, 16000.0}) {
    const std::complex<double> h = response(model.h, 1, f, d);
    EXPECT_NEAR(std::abs(h), sphereH(model.h, f, theta_head, model.a), 1e-5) << f;
  }
}

TEST(HeadTorsoModel, TorsoShadowDampsHighFrequenciesFromBelow) {
  Model model;
  double below[3];
  _model_direction_vector(0, -90, below);
  double previous = 2.0;
  for (double f : {100.0, 1000.0, 4000.0, 16000.0}) {
    const double magnitude = std::abs(response(model.h, 1, f, below));
    EXPECT_LT(magnitude, previous) << f;
    previous = magnitude;
  }
  EXPECT_LT(previous, 0.5);
}

TEST(HeadTorsoModel, TorsoReflectionCombsTheSpectrumFromAbove) {
  // From the front at ear height the torso reflection adds a delayed copy
  // with weight rho: the magnitude swings around the direct gain and stays
  // within (S_direct +- rho S_reflection)/(1 + rho).
  Model model;
  double front[3];
  _model_direction_vector(0, 0, front);
  double low = 10, high = 0;
  for (double f = 100; f <= 8000; f += 25) {
    const double magnitude = std::abs(response(model.h, 1, f, front));
    low = std::fmin(low, magnitude);
    high = std::fmax(high, magnitude);
    EXPECT_LE(magnitude, 2.0 + 1e-12);
  }
  EXPECT_GT(high - low, 0.2);  // a comb, not a smooth shadow
}

TEST(HeadTorsoModel, SpherePieces) {
  Model model;
  const zqengine_hrtf_data* h = model.h;
  const double a = model.a, f = 3000.0, k = 2 * a * f / kSpeed;
  EXPECT_DOUBLE_EQ(sphereH(h, 0.0, 1.0, a), 1.0);
  EXPECT_NEAR(sphereH(h, f, 0.0, a), (1 + 2 * k) / (1 + k), 1e-12);  // facing the ear: factor 2
  EXPECT_NEAR(sphereH(h, f, h->theta_min, a), (1 + h->alpha_min * k) / (1 + k), 1e-12);
  const double lead_in = 45.0 / 48000;
  EXPECT_NEAR(sphereT(h, 0.0, a), lead_in - a / kSpeed, 1e-15);
  EXPECT_NEAR(sphereT(h, M_PI / 2, a), lead_in, 1e-15);
  EXPECT_NEAR(sphereT(h, M_PI, a), lead_in + a / kSpeed * M_PI / 2, 1e-15);
  EXPECT_NEAR(sphereT(h, -M_PI, a), lead_in + a / kSpeed * M_PI / 2, 1e-15);
}

TEST(HeadTorsoModel, ReflectionAngle) {
  const double ratio = 1.6, alpha0 = (ratio - 1) / (2 * ratio - 1) * M_PI / 2, gamma = std::acos(1 / ratio);
  struct Case {
    double beta, alpha;
    bool counted;
  } const cases[] = {
      {0.0, alpha0, false},       {M_PI / 2, 0.0, false},       {-gamma, gamma, false}, {M_PI / 4, alpha0 / 2, false},
      {-gamma - 0.01, 0.0, true}, {M_PI / 2 + 0.01, 0.0, true}, {NAN, 0.0, true},
  };
  for (const auto& c : cases) {
    const uint64_t before = _diag_total(ZQDIAG_SA00);
    EXPECT_NEAR(_solve_for_alpha(ratio, c.beta), c.alpha, 1e-12) << c.beta;
    EXPECT_EQ(_diag_total(ZQDIAG_SA00), before + (c.counted ? 1 : 0)) << c.beta;
  }
}

TEST(HeadTorsoModel, UnwrittenModelValuesStillGiveTheLeadIn) {
  // A record whose six model values were left zero: the delay is the lead-in.
  SyntheticHrtf set(48000, 64, {{0, 0, 1, 1}});
  zqengine_hrtf_data* h = set.get();
  h->head_radius = h->torso_radius = h->neck_height = h->alpha_min = h->theta_min = h->torso_reflection = 0;
  double d[3];
  _model_direction_vector(90, 0, d);
  EXPECT_DOUBLE_EQ(snowmanHRTF(h, 1, nullptr, nullptr, nullptr, 0.0, d), 45.0 / 48000);
  EXPECT_EQ(_model_ear_shift(h, 0, 90, 0, 256), 45);
}

}  // namespace
