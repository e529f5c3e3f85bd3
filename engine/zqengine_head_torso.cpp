// Head-and-torso model: a spherical head on a spherical torso. Gives each
// ear's complex response at one frequency and its delay; the engine uses the
// delay (the response is 1 at frequency 0).
//
// Model frame: x towards the right ear, y up, z to the front, origin at the
// head centre. a = head radius, b = torso radius, n = neck height, all from
// the HRTF set. For an ear, u is the ear's position seen from the torso
// centre (0, -(a + b + n), 0).
#include "zqengine_internal.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSpeed = ZQENGINE_SPEED_OF_SOUND;
// Lead-in of every model delay, in samples.
constexpr double kLeadInSamples = 45.0;
// Below this share of |u|^2, a direction is taken as parallel to u.
constexpr double kParallel = 1e-12;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double clamped_acos(double cosine) {
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  return std::acos(cosine);
}

// Angle between a vector and the unit ear axis.
double angle_to_axis(const double v[3], const double axis[3]) {
  return clamped_acos(dot(v, axis) / std::sqrt(dot(v, v)));
}

// Spherical-head (Woodworth) delay at angle theta from the ear axis.
double woodworth_delay(double radius, double theta) {
  const double t = std::fabs(theta);
  return t < kPi / 2.0 ? -(radius / kSpeed) * std::cos(theta) : (radius / kSpeed) * (t - kPi / 2.0);
}

// Head-shadow factor: 2 facing the ear, alpha_min at theta_min.
double shadow_factor(const zqengine_hrtf_data* hrtf, double theta) {
  const double floor_value = hrtf->alpha_min;
  return (1.0 + floor_value / 2.0) + (1.0 - floor_value / 2.0) * std::cos(kPi * theta / hrtf->theta_min);
}

}  // namespace

double sphereH(const zqengine_hrtf_data* hrtf, double frequency, double angle, double radius) {
  const double k = 2.0 * radius * frequency / kSpeed;
  return (1.0 + shadow_factor(hrtf, angle) * k) / (1.0 + k);
}

double sphereT(const zqengine_hrtf_data* hrtf, double angle, double radius) {
  return kLeadInSamples / hrtf->sample_rate + woodworth_delay(radius, angle);
}

double _solve_for_alpha(double ratio, double beta) {
  const double alpha0 = (ratio - 1.0) / (2.0 * ratio - 1.0) * kPi / 2.0;
  const double gamma = std::acos(1.0 / ratio);
  if (-gamma <= beta && beta <= 0.0) return alpha0 - beta * (1.0 - alpha0 / gamma);
  if (0.0 <= beta && beta <= kPi / 2.0) return alpha0 * (1.0 - 2.0 * beta / kPi);
  _diag_count(ZQDIAG_SA00);
  return 0.0;
}

double snowmanHRTF(const zqengine_hrtf_data* hrtf, int32_t ear, double* real_out, double* imag_out, double* delay_out,
                   double frequency, const double direction[3]) {
  const double a = hrtf->head_radius, b = hrtf->torso_radius, n = hrtf->neck_height;
  const double rho = hrtf->torso_reflection;
  const double side = ear == 0 ? -1.0 : 1.0;
  // The ear axis is the unit x axis itself, so a zero head radius gives no
  // division by zero.
  const double axis[3] = {side, 0.0, 0.0};
  const double u[3] = {side * a, a + b + n, 0.0};
  const double uu = dot(u, u), u_length = std::sqrt(uu);
  const double m = dot(direction, u);
  const double w[3] = {uu * direction[0] - m * u[0], uu * direction[1] - m * u[1], uu * direction[2] - m * u[2]};

  const double theta_head = clamped_acos(dot(direction, axis));
  const double delay = sphereT(hrtf, theta_head, a);
  const double phase_direct = 2.0 * kPi * frequency * delay;

  double real = 0.0, imag = 0.0;
  if (m < -std::sqrt(uu - b * b)) {
    // Torso shadow: the direction lies inside the shadow cone of the torso
    // seen from the ear.
    const double theta2 = clamped_acos(m / u_length);
    const double theta3 = clamped_acos(b / u_length) + kPi / 2.0;
    const double theta_b = std::asin(hrtf->alpha_min / (2.0 - hrtf->alpha_min));
    // Scaled so that the torso factor is 1 at the cone's edge and the angle
    // is pi straight behind the torso.
    const double theta_torso =
        ((theta2 - theta3) * kPi - (theta_b / kPi + 0.5) * hrtf->theta_min * (theta2 - kPi)) / (kPi - theta3);

    // Grazing direction q from the ear to the torso's tangent point, in the
    // plane of u and the direction.
    const double beta = b * b / uu;
    const double across = std::sqrt((1.0 - beta) * beta) * u_length;  // length of q across u
    double q[3];
    const double w_share = uu - m * m;  // |w|^2 / |u|^2
    if (w_share > kParallel * uu) {
      const double lambda = std::sqrt((1.0 - beta) * beta / w_share);
      for (int i = 0; i < 3; ++i) q[i] = lambda * w[i] + (beta - 1.0) * u[i];
    } else {
      // Straight through the torso towards the ear: every tangent point is
      // alike; take the one on the ear-axis side, so that q stays defined.
      const double along = dot(axis, u) / uu;
      double p[3] = {axis[0] - along * u[0], axis[1] - along * u[1], axis[2] - along * u[2]};
      const double p_length = std::sqrt(dot(p, p));
      for (int i = 0; i < 3; ++i) q[i] = across * p[i] / p_length + (beta - 1.0) * u[i];
    }
    const double theta_q = angle_to_axis(q, axis);
    const double gain = sphereH(hrtf, frequency, theta_torso, b) * sphereH(hrtf, frequency, theta_q, a);
    real = gain * std::cos(phase_direct);
    imag = gain * std::sin(phase_direct);
  } else {
    // Torso reflection: the direct sound plus one reflection off the torso.
    const double ratio = u_length / b;
    const double beta = kPi / 2.0 - clamped_acos(m / u_length);
    const double alpha = _solve_for_alpha(ratio, beta);
    const double w_length = std::sqrt(dot(w, w));
    // With w zero the direction is straight up along u, where alpha is 0 and
    // the w term vanishes.
    const double across = w_length > std::sqrt(kParallel) * uu ? b * std::sin(alpha) / w_length : 0.0;
    const double along = b * std::cos(alpha) / u_length;
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = across * w[i] + along * u[i] - u[i];
    const double theta_reflection = angle_to_axis(p, axis);
    const double phi = std::atan2(std::sin(alpha), ratio - std::cos(alpha));
    const double extra_path =
        std::sqrt(b * b + uu - 2.0 * b * u_length * std::cos(alpha)) * (1.0 + std::cos(2.0 * (phi + alpha)));
    const double delay_reflection = sphereT(hrtf, theta_reflection, a) + extra_path / kSpeed;
    const double phase_reflection = 2.0 * kPi * frequency * delay_reflection;
    const double direct_gain = sphereH(hrtf, frequency, theta_head, a);
    const double reflection_gain = rho * sphereH(hrtf, frequency, theta_reflection, a);
    real = (direct_gain * std::cos(phase_direct) + reflection_gain * std::cos(phase_reflection)) / (1.0 + rho);
    imag = (direct_gain * std::sin(phase_direct) + reflection_gain * std::sin(phase_reflection)) / (1.0 + rho);
  }

  if (real_out != nullptr) *real_out = real;
  if (imag_out != nullptr) *imag_out = imag;
  if (delay_out != nullptr) *delay_out = delay;
  return delay;
}
