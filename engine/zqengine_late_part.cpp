// Services around the late (static) part of a room response: where the full
// response dies away, precomputed late parts from a caller's tail bank, and
// the high shelf run over a freshly built late part.
#include "zqengine_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Response end: a sample above this starts the response; windows of 2048
// samples hop by 1024; a window below a millionth of the first window's
// energy is quiet; eight quiet windows in a row end the search.
constexpr float kAudible = 1e-7f;
constexpr int32_t kWindow = 2048;
constexpr int32_t kHop = 1024;
constexpr double kQuietShare = 1e-6;
constexpr int32_t kQuietRun = 8;

// Tail records: each present partition carries 2N complex float32 values.
constexpr int64_t kBytesPerBlockSample = 2 * sizeof(zqengine_complex);

// The shelf's corner is kept in 1 Hz .. 0.49 of the sample rate, where the
// biquad stays stable.
constexpr double kLowestCorner = 1.0;
constexpr double kHighestCornerShare = 0.49;

// One ear's full response at time t: the dynamic part plus the kept static
// part, both stored time-reversed.
struct full_response {
  const float* dynamic_part;
  const float* static_part;
  int32_t length;
  float at(int32_t t) const { return dynamic_part[length - 1 - t] + static_part[length - 1 - t]; }
};

int32_t first_audible(const full_response& x) {
  for (int32_t t = 0; t < x.length; ++t) {
    if (std::fabs(x.at(t)) > kAudible) return t;
  }
  return -1;
}

double window_energy(const full_response& x, int32_t start) {
  double energy = 0.0;
  for (int32_t t = start; t < start + kWindow; ++t) {
    const double v = x.at(t);
    energy += v * v;
  }
  return energy;
}

// Start of the last run of quiet windows after the onset, or -1 when the
// search ends with no run open. The caller has made sure onset + 3072 < L, so
// every window read lies inside the response.
int32_t quiet_run_start(const full_response& x, int32_t onset, double reference) {
  int32_t run_start = -1, run_windows = 0;
  for (int32_t s = onset + kHop;; s += kHop) {
    if (window_energy(x, s) < reference * kQuietShare) {
      if (run_windows == 0) run_start = s;
      ++run_windows;
    } else {
      run_start = -1;
      run_windows = 0;
    }
    if (run_windows >= kQuietRun || s + kWindow + kHop >= x.length) break;
  }
  return run_start;
}

float response_end(const zqengine_work_area* work, int32_t sample_rate) {
  const int32_t length = work->response_length;
  if (sample_rate <= 0 || length <= 0 || work->response_left == nullptr || work->response_right == nullptr ||
      work->support_copy_left == nullptr || work->support_copy_right == nullptr) {
    return ZQENGINE_INFO_NOT_MEASURABLE;
  }
  const full_response ears[2] = {{work->response_left, work->support_copy_left, length},
                                 {work->response_right, work->support_copy_right, length}};
  int32_t onsets[2];
  for (int ear = 0; ear < 2; ++ear) {
    onsets[ear] = first_audible(ears[ear]);
    if (onsets[ear] < 0) return ZQENGINE_INFO_SILENT;
  }
  // 64-bit sums: an onset near the end of a long response must not wrap.
  for (int ear = 0; ear < 2; ++ear) {
    if (!(static_cast<int64_t>(onsets[ear]) + kWindow < length)) return ZQENGINE_INFO_NOT_MEASURABLE;
  }
  double reference[2];
  for (int ear = 0; ear < 2; ++ear) reference[ear] = window_energy(ears[ear], onsets[ear]);
  int32_t ends[2];
  for (int ear = 0; ear < 2; ++ear) {  // the left ear's failure spares the right ear's search
    if (!(static_cast<int64_t>(onsets[ear]) + kWindow + kHop < length)) return ZQENGINE_INFO_NOT_MEASURABLE;
    ends[ear] = quiet_run_start(ears[ear], onsets[ear], reference[ear]);
    if (ends[ear] < 0) return ZQENGINE_INFO_NOT_MEASURABLE;
  }
  return static_cast<float>((static_cast<double>(ends[0]) + ends[1]) / (2.0 * sample_rate));
}

// The record's header, read byte-wise: records follow one another at any
// byte position of the bank.
zqengine_tail_record read_header(const uint8_t* record) {
  zqengine_tail_record header;
  std::memcpy(&header, record, sizeof header);
  return header;
}

// Size in bytes of a well-formed record with this header, or -1 when the
// header is outside the format (no block size, no or more than 192
// partitions, a length that is not a whole number of blocks).
int64_t record_size(const zqengine_tail_record& header) {
  const int32_t n = header.block_size, l = header.response_length;
  if (n <= 0 || l <= 0 || l % n != 0) return -1;
  const int32_t partitions = l / n;
  if (partitions > ZQENGINE_TAIL_MAX_PARTITIONS) return -1;
  int64_t present = 0;
  for (int32_t j = 0; j < partitions; ++j) present += header.partition_mask[j] != 0 ? 1 : 0;
  return ZQENGINE_TAIL_RECORD_HEADER_BYTES + present * kBytesPerBlockSample * n;
}

bool record_matches(const zqengine_tail_record& header, const zqengine_config* cfg) {
  if (header.block_size != cfg->block_size || header.response_length != cfg->response_length ||
      header.split_order != cfg->split_order || header.top_order != cfg->top_order) {
    return false;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (!(header.room_size[axis] == static_cast<float>(cfg->geometry.room_size[axis]))) return false;
  }
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    if (!(header.wall_coefficients[wall] == static_cast<float>(cfg->wall_reflectance[wall][0]))) return false;
  }
  return true;
}

struct shelf_coefficients {
  float b0, b1, b2, a1, a2, a0;
};

// The high shelf of slope 1, or false when it must not run: a gain or corner
// that is not finite, no sample rate, or coefficients that overflow float.
bool design_shelf(double gain_db, double corner, int32_t sample_rate, shelf_coefficients* c) {
  if (!std::isfinite(gain_db) || !std::isfinite(corner) || sample_rate <= 0) return false;
  const double highest = kHighestCornerShare * sample_rate;
  if (corner < kLowestCorner) corner = kLowestCorner;
  if (corner > highest) corner = highest;
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w = static_cast<float>(2.0 * kPi * corner / sample_rate);
  const double cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0), root = 2.0 * std::sqrt(a) * alpha;
  c->b0 = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * cw + root));
  c->b1 = static_cast<float>(-2.0 * a * ((a - 1.0) + (a + 1.0) * cw));
  c->b2 = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * cw - root));
  c->a0 = static_cast<float>((a + 1.0) - (a - 1.0) * cw + root);
  c->a1 = static_cast<float>(2.0 * ((a - 1.0) - (a + 1.0) * cw));
  c->a2 = static_cast<float>((a + 1.0) - (a - 1.0) * cw - root);
  const float all[] = {c->b0, c->b1, c->b2, c->a0, c->a1, c->a2};
  for (float v : all) {
    if (!std::isfinite(v)) return false;
  }
  return c->a0 != 0.0f;
}

void run_shelf(const shelf_coefficients& c, float* samples, int32_t count) {
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float x = samples[i];
    const float y = (c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2) / c.a0;
    samples[i] = y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
}

}  // namespace

void _punctuate_reverb(const zqengine_work_area* work, int32_t sample_rate, zqengine_info* info) {
  if (info == nullptr) return;
  info->response_end = response_end(work, sample_rate);
}

const uint8_t* _locate_tail(const zqengine_config* cfg, const void* bank, int32_t bank_size) {
  if (bank == nullptr || bank_size <= 0) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(bank);
  int64_t offset = 0;
  while (offset < bank_size) {
    // A record that does not fit, or whose header is outside the format,
    // ends the walk: nothing after it can be located safely.
    if (bank_size - offset < ZQENGINE_TAIL_RECORD_HEADER_BYTES) return nullptr;
    const zqengine_tail_record header = read_header(bytes + offset);
    const int64_t size = record_size(header);
    if (size < 0 || size > bank_size - offset) return nullptr;
    if (record_matches(header, cfg)) return bytes + offset;
    offset += size;
  }
  return nullptr;
}

int32_t _load_tail_spectra(zqengine_work_area* work, const uint8_t* record) {
  const zqengine_tail_record header = read_header(record);
  const int32_t n = work->block_size, partitions = work->response_partitions;
  if (header.block_size != n || header.response_length != work->response_length ||
      partitions > ZQENGINE_TAIL_MAX_PARTITIONS) {
    return -1;
  }
  const size_t spectrum_bytes = static_cast<size_t>(kBytesPerBlockSample) * static_cast<size_t>(n);
  const uint8_t* next_spectrum = record + ZQENGINE_TAIL_RECORD_HEADER_BYTES;
  for (int32_t j = 0; j < partitions; ++j) {
    if (header.partition_mask[j] != 0) {
      std::memcpy(work->support_spectra[j], next_spectrum, spectrum_bytes);
      next_spectrum += spectrum_bytes;
    } else {
      std::memset(work->support_spectra[j], 0, spectrum_bytes);
    }
  }
  // The mask follows the stored (time-reversed) partitions; support_present
  // follows response time.
  for (int32_t k = 0; k < partitions; ++k) work->support_present[k] = header.partition_mask[partitions - 1 - k];
  return 0;
}

void _tail_shelff_apply(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf) {
  // Gain 0 is no shelf at all: the data stays bit for bit as it was.
  if (cfg->tail_shelf_gain == 0.0) return;
  shelf_coefficients c;
  if (!design_shelf(cfg->tail_shelf_gain, cfg->tail_shelf_frequency, hrtf->sample_rate, &c)) return;
  run_shelf(c, work->response_left, work->response_length);
  run_shelf(c, work->response_right, work->response_length);
}
