/*
 * Builds an in-memory zqengine_hrtf_data record from a list of directions. Each direction's left
 * and right responses start as a single scaled impulse at its onset. Onsets and head excerpts are
 * then derived from those responses, and a nearest-direction table is filled by exhaustive search
 * over a one-degree grid. All of the record's arrays point into the object's own vectors, so the
 * object must outlive any use of get(), and those vectors must not be resized afterwards.
 * set_responses can later replace one direction's responses and re-derive that direction's onset
 * and heads.
 */
#include "synthetic_hrtf.h"

#include "processor/EngineInstances.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Unit {
  double x, y, z;
};

// Azimuth 0 points along +y and 90 along +x, following the clockwise-from-front convention; for
// example, azimuth 90 and elevation 0 give (1, 0, 0).
Unit unit_vector(double azimuth, double elevation) {
  const double a = azimuth * kPi / 180.0, e = elevation * kPi / 180.0;
  return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

// Between unit vectors, straight-line distance grows monotonically with the angle between them, so
// sorting by it ranks directions by angular closeness.
double chord(const Unit& u, const Unit& v) {
  const double dx = u.x - v.x, dy = u.y - v.y, dz = u.z - v.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

SyntheticHrtf::SyntheticHrtf(int32_t sample_rate, int32_t hrir_length, std::vector<SyntheticDirection> directions,
                             int32_t candidates_per_cell)
    : directions_(std::move(directions)) {
  const int count = (int)directions_.size();
  data_.hrir_count = count;
  data_.sample_rate = sample_rate;
  data_.hrir_length = hrir_length;
  // Clamped to the direction count so that each table cell can hold distinct indices; with 3
  // directions and the default 8, each cell holds 3.
  data_.candidates_per_cell = std::min<int32_t>(candidates_per_cell, count);
  // head_taps must be set before the head vectors below are sized from it.
  data_.head_taps = _get_tdcl(sample_rate);  // as the engine's preparation assigns them
  qev::engine::writeHeadAndTorso(data_);

  elevations_.resize(count);
  azimuths_.resize(count);
  onsets_left_.resize(count);
  onsets_right_.resize(count);
  left_.assign(count, std::vector<float>(hrir_length, 0.0f));
  right_.assign(count, std::vector<float>(hrir_length, 0.0f));
  heads_left_.assign(count, std::vector<float>(data_.head_taps, 0.0f));
  heads_right_.assign(count, std::vector<float>(data_.head_taps, 0.0f));

  for (int k = 0; k < count; ++k) {
    const auto& d = directions_[k];
    elevations_[k] = d.elevation;
    azimuths_[k] = d.azimuth;
    // An onset outside 0..hrir_length-1 leaves that response all zero, and its derived onset is
    // then 0.
    if (d.onset_left >= 0 && d.onset_left < hrir_length) left_[k][d.onset_left] = d.gain_left;
    if (d.onset_right >= 0 && d.onset_right < hrir_length) right_[k][d.onset_right] = d.gain_right;
  }
  // Pointers are taken only after every inner vector has its final size; resizing an inner vector
  // later would leave the record pointing at released storage.
  rebuild_pointers();
  for (int k = 0; k < count; ++k) rebuild_heads(k);
  build_direction_table();

  data_.elevations = elevations_.data();
  data_.azimuths = azimuths_.data();
  data_.onsets_left = onsets_left_.data();
  data_.onsets_right = onsets_right_.data();
  data_.direction_table = table_.data();
  data_.owns_memory = 0;
  data_.kind_tag = ZQENGINE_TAG_HRTF_DATA;
}

void SyntheticHrtf::rebuild_pointers() {
  const size_t count = left_.size();
  left_ptrs_.resize(count);
  right_ptrs_.resize(count);
  heads_left_ptrs_.resize(count);
  heads_right_ptrs_.resize(count);
  for (size_t k = 0; k < count; ++k) {
    left_ptrs_[k] = left_[k].data();
    right_ptrs_[k] = right_[k].data();
    heads_left_ptrs_[k] = heads_left_[k].data();
    heads_right_ptrs_[k] = heads_right_[k].data();
  }
  data_.hrirs_left = left_ptrs_.data();
  data_.hrirs_right = right_ptrs_.data();
  data_.heads_left = heads_left_ptrs_.data();
  data_.heads_right = heads_right_ptrs_.data();
}

void SyntheticHrtf::rebuild_heads(int k) {
  // The strict comparison keeps the earliest sample among equal magnitudes, so an all-zero
  // response gives onset 0.
  auto onset_of = [](const std::vector<float>& r) {
    size_t best = 0;
    for (size_t i = 1; i < r.size(); ++i)
      if (std::fabs(r[i]) > std::fabs(r[best])) best = i;
    return best;
  };
  const size_t ol = onset_of(left_[k]), orr = onset_of(right_[k]);
  onsets_left_[k] = (float)ol;
  onsets_right_[k] = (float)orr;
  // Each head is the head_taps samples starting at the onset, padded with zeros past the end of
  // the response.
  for (int t = 0; t < data_.head_taps; ++t) {
    heads_left_[k][t] = ol + t < left_[k].size() ? left_[k][ol + t] : 0.0f;
    heads_right_[k][t] = orr + t < right_[k].size() ? right_[k][orr + t] : 0.0f;
  }
}

void SyntheticHrtf::set_responses(int k, const std::vector<float>& left, const std::vector<float>& right) {
  // Only the overlapping length is copied, so a shorter input leaves the remaining samples as they
  // were; k must be a valid direction index.
  std::copy_n(left.begin(), std::min(left.size(), left_[k].size()), left_[k].begin());
  std::copy_n(right.begin(), std::min(right.size(), right_[k].size()), right_[k].begin());
  rebuild_heads(k);
}

void SyntheticHrtf::build_direction_table() {
  const int count = (int)directions_.size();
  const int d = data_.candidates_per_cell;
  // The layout is azimuth-major: cell (a, e) starts at (a * 180 + e) * d. For example, azimuth
  // cell 10 and elevation cell 95 with d = 3 start at 5685.
  table_.assign((size_t)360 * 180 * d, 0);
  std::vector<Unit> units(count);
  for (int k = 0; k < count; ++k) units[k] = unit_vector(azimuths_[k], elevations_[k]);

  std::vector<int> order(count);
  std::vector<double> distance(count);
  for (int a = 0; a < 360; ++a) {
    for (int e = 0; e < 180; ++e) {
      // Elevation index e covers -90 + e to -89 + e degrees, and the centre is taken half a degree
      // into the cell on both axes.
      const Unit centre = unit_vector(a + 0.5, e - 90 + 0.5);
      for (int k = 0; k < count; ++k) distance[k] = chord(centre, units[k]);
      std::iota(order.begin(), order.end(), 0);
      // The stable sort keeps equal distances in index order, so ties resolve to the lower
      // direction index and the table is reproducible.
      std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return distance[i] < distance[j]; });
      int16_t* cell = &table_[((size_t)a * 180 + e) * d];
      for (int c = 0; c < d; ++c) cell[c] = (int16_t)order[c];
    }
  }
}

std::vector<SyntheticDirection> SyntheticHrtf::grid(double step, const std::vector<double>& elevations, int onset) {
  std::vector<SyntheticDirection> result;
  for (double e : elevations)
    for (double a = 0.0; a < 360.0 - 1e-9; a += step) result.push_back({a, e, onset, onset});
  // Both poles are appended once each, with azimuth 0, after all the rings.
  result.push_back({0.0, 90.0, onset, onset});
  result.push_back({0.0, -90.0, onset, onset});
  return result;
}

}  // namespace engine_test
