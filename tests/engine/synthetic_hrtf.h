// An HRTF set built directly in memory, without a bank: chosen directions,
// chosen responses (impulses at chosen onsets by default) and a direction
// table computed by brute force, so that rendering can be checked exactly.
#ifndef SYNTHETIC_HRTF_H
#define SYNTHETIC_HRTF_H

#include "zqengine.h"

#include <vector>

namespace engine_test {

struct SyntheticDirection {
  double azimuth;    // degrees 0..360, clockwise from the front
  double elevation;  // degrees, positive upwards
  int onset_left;    // sample of the left impulse
  int onset_right;   // sample of the right impulse
  float gain_left = 1.0f;
  float gain_right = 1.0f;
};

class SyntheticHrtf {
 public:
  // A set at sample_rate with hrir_length samples per response; each
  // direction's responses are gain * impulse at its onsets. The head-and-torso
  // values are those the plug-in uses.
  SyntheticHrtf(int32_t sample_rate, int32_t hrir_length, std::vector<SyntheticDirection> directions,
                int32_t candidates_per_cell = 8);

  SyntheticHrtf(const SyntheticHrtf&) = delete;
  SyntheticHrtf& operator=(const SyntheticHrtf&) = delete;

  // Replaces direction k's responses (hrir_length samples each); onsets and
  // heads follow the first sample of largest magnitude.
  void set_responses(int k, const std::vector<float>& left, const std::vector<float>& right);

  // A record tagged as prepared that points into this object's storage.
  zqengine_hrtf_data* get() { return &data_; }
  const std::vector<SyntheticDirection>& directions() const { return directions_; }

  // Directions every `step` degrees in azimuth at each elevation of
  // `elevations`, plus both poles; impulses with onsets 20/20 by default.
  static std::vector<SyntheticDirection> grid(double step, const std::vector<double>& elevations, int onset = 20);

 private:
  void rebuild_pointers();
  void rebuild_heads(int k);
  void build_direction_table();

  zqengine_hrtf_data data_{};
  std::vector<SyntheticDirection> directions_;
  std::vector<double> elevations_, azimuths_;
  std::vector<float> onsets_left_, onsets_right_;
  std::vector<std::vector<float>> left_, right_, heads_left_, heads_right_;
  std::vector<float*> left_ptrs_, right_ptrs_, heads_left_ptrs_, heads_right_ptrs_;
  std::vector<int16_t> table_;
};

}  // namespace engine_test

#endif  // SYNTHETIC_HRTF_H
