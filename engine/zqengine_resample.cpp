// Converting the stored 16-bit HRIRs to floats at the working rate. All
// HRIRs of one ear go through a single libresample call, each followed by a
// run of zeros as long as both resamplers' filters, so that no response
// bleeds into the next; direction k's output then starts at
// floor(k (S + pad) factor + 0.5).
#include "zqengine_bank_reader.h"

#include "zqengine_bank_format.h"
#include "zqengine_internal.h"

#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Slack after each buffer: the output start of the last direction is
// rounded and may reach a sample past the computed length.
constexpr int64_t kSlack = 64;

struct resampling_buffers {
  float* input[2] = {nullptr, nullptr};
  float* output[2] = {nullptr, nullptr};
  void* resampler[2] = {nullptr, nullptr};

  ~resampling_buffers() {
    for (int ear = 0; ear < 2; ++ear) {
      std::free(input[ear]);
      std::free(output[ear]);
      if (resampler[ear] != nullptr) resample_close(resampler[ear]);
    }
  }
};

float* zeroed_floats(int64_t count) {
  return static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float)));
}

}  // namespace

int32_t _resample_hrirs(const uint8_t* samples, int32_t count, int32_t stored_length, float sample_gain,
                        int32_t same_rate, double factor, int32_t hrir_length, float* const* left,
                        float* const* right) {
  resampling_buffers buffers;
  int64_t pad = 0;
  if (same_rate == 0) {
    // libresample refuses factors <= 0 itself but not NaN or infinity.
    if (!std::isfinite(factor)) return ZQENGINE_ERR_PROCESSING;
    for (int ear = 0; ear < 2; ++ear) {
      buffers.resampler[ear] = resample_open(1, factor, factor);
      if (buffers.resampler[ear] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
    }
    pad = static_cast<int64_t>(resample_get_filter_width(buffers.resampler[0])) +
          resample_get_filter_width(buffers.resampler[1]) + 1;
  }
  const int64_t stride = static_cast<int64_t>(stored_length) + pad;
  const int64_t input_length = static_cast<int64_t>(count) * stride;
  const double scaled =
      same_rate != 0 ? static_cast<double>(input_length) : std::floor(static_cast<double>(input_length) * factor + 0.5);
  // libresample counts in int.
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max() - kSlack);
  if (input_length > std::numeric_limits<int>::max() - kSlack || !(scaled >= 0.0) || scaled > kLimit)
    return ZQENGINE_ERR_PROCESSING;
  const int64_t output_length = static_cast<int64_t>(scaled);

  for (int ear = 0; ear < 2; ++ear) {
    buffers.input[ear] = zeroed_floats(input_length + kSlack);
    buffers.output[ear] = zeroed_floats(output_length + kSlack);
    if (buffers.input[ear] == nullptr || buffers.output[ear] == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  }

  // sample value = int16 x gain x 2^-15
  const float scale = 1.0f / 32768.0f;
  for (int64_t k = 0; k < count; ++k) {
    const uint8_t* pairs = samples + 4 * k * stored_length;
    float* in_left = buffers.input[0] + k * stride;
    float* in_right = buffers.input[1] + k * stride;
    for (int64_t i = 0; i < stored_length; ++i) {
      in_left[i] = static_cast<float>(zqengine_load_i16(pairs + 4 * i)) * sample_gain * scale;
      in_right[i] = static_cast<float>(zqengine_load_i16(pairs + 4 * i + 2)) * sample_gain * scale;
    }
  }

  for (int ear = 0; ear < 2; ++ear) {
    if (same_rate != 0) {
      std::memcpy(buffers.output[ear], buffers.input[ear], static_cast<size_t>(input_length) * sizeof(float));
      continue;
    }
    int used = 0;
    const int produced =
        resample_process(buffers.resampler[ear], factor, buffers.input[ear], static_cast<int>(input_length), 1, &used,
                         buffers.output[ear], static_cast<int>(output_length));
    if (used != input_length || produced != output_length) return ZQENGINE_ERR_PROCESSING;
  }

  for (int64_t k = 0; k < count; ++k) {
    const int64_t start =
        same_rate != 0 ? k * stride : static_cast<int64_t>(std::floor(static_cast<double>(k * stride) * factor + 0.5));
    // Never past the buffer, whatever the rounding did.
    const int64_t available = std::max<int64_t>(0, output_length + kSlack - start);
    const int64_t copied = std::min<int64_t>(hrir_length, available);
    std::memset(left[k], 0, static_cast<size_t>(hrir_length) * sizeof(float));
    std::memset(right[k], 0, static_cast<size_t>(hrir_length) * sizeof(float));
    if (copied <= 0) continue;
    std::memcpy(left[k], buffers.output[0] + start, static_cast<size_t>(copied) * sizeof(float));
    std::memcpy(right[k], buffers.output[1] + start, static_cast<size_t>(copied) * sizeof(float));
  }
  return ZQENGINE_OK;
}
