// Procedural layer: one handle, one equaliser per channel, one shared scratch block.
#include "equaliser/quillorant_equalizer.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace qnp = quillorant_equalizer_neural_processor;

namespace {

// Largest element count whose byte size still fits a signed size.
template <class T>
constexpr int64_t MaximumCount() {
  // This bounds a count so that count * sizeof(T) cannot exceed PTRDIFF_MAX. Grab checks against
  // it before converting the count to size_t for new[].
  return static_cast<int64_t>(PTRDIFF_MAX / sizeof(T));
}

// A handle and one non-null block per channel in both lists.
bool ChannelListsValid(const quillorant_equalizer_handle* handle, float* const* outputs, const float* const* inputs) {
  // Both lists must hold settings.channels pointers. An output block equal to its input block
  // passes the check.
  if (handle == nullptr || outputs == nullptr || inputs == nullptr) return false;
  for (int64_t c = 0; c < handle->settings.channels; ++c) {
    if (outputs[c] == nullptr || inputs[c] == nullptr) return false;
  }
  return true;
}

}  // namespace

extern "C" {

// The settings are checked before any allocation. Counts too large to allocate report NO_MEMORY,
// not INVALID_ARGUMENT.
int quillorant_equalizer_Grab(quillorant_equalizer_handle** handle, quillorant_equalizer_settings settings) {
  if (handle == nullptr || settings.channels <= 0 || settings.sample_rate <= 0 || settings.block_size <= 0) {
    return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  }
  if (settings.channels > MaximumCount<qnp::EQUALIZER>() || settings.block_size > MaximumCount<float>()) {
    return QUILLORANT_EQUALIZER_NO_MEMORY;
  }
  // A nothrow new returns null instead of throwing, so a failed allocation becomes a status. Both
  // arrays start null, so Free can release a partly built handle.
  auto* made = new (std::nothrow) quillorant_equalizer_handle{settings, nullptr, nullptr};
  if (made == nullptr) return QUILLORANT_EQUALIZER_NO_MEMORY;
  // The default member initialisers make each channel inactive and unprimed, with zeroed states
  // and coefficients.
  made->equalizers = new (std::nothrow) qnp::EQUALIZER[static_cast<size_t>(settings.channels)];
  made->scratch = new (std::nothrow) float[static_cast<size_t>(settings.block_size)];
  if (made->equalizers == nullptr || made->scratch == nullptr) {
    quillorant_equalizer_Free(made);
    return QUILLORANT_EQUALIZER_NO_MEMORY;
  }
  *handle = made;
  return QUILLORANT_EQUALIZER_OK;
}

// The two arrays are released before the handle that points to them. delete[] on null does
// nothing.
void quillorant_equalizer_Free(quillorant_equalizer_handle* handle) {
  if (handle == nullptr) return;
  delete[] handle->scratch;
  delete[] handle->equalizers;
  delete handle;
}

// Only the flags are cleared. The states are zeroed at the next non-flat Update.
int quillorant_equalizer_Reset(quillorant_equalizer_handle* handle) {
  if (handle == nullptr) return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  for (int64_t c = 0; c < handle->settings.channels; ++c) qnp::Reset(&handle->equalizers[c]);
  return QUILLORANT_EQUALIZER_OK;
}

int quillorant_equalizer_Update(quillorant_equalizer_handle* handle, const float* band_gains) {
  if (handle == nullptr || band_gains == nullptr) return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  // With bypass set, the gains are not checked either, so non-finite gains still return OK.
  if (handle->settings.bypass != 0) return QUILLORANT_EQUALIZER_OK;
  // Every channel gets the same gains, so the first channel's verdict is every channel's.
  int status = QUILLORANT_EQUALIZER_OK;
  for (int64_t c = 0; c < handle->settings.channels && status == QUILLORANT_EQUALIZER_OK; ++c) {
    status = qnp::Update(&handle->equalizers[c], band_gains, handle->settings.sample_rate);
  }
  return status;
}

// The full block_size is passed for every channel. One scratch block is shared by the channels, so
// they are processed one after another.
int quillorant_equalizer_Process(quillorant_equalizer_handle* handle, float* const* outputs,
                                 const float* const* inputs) {
  if (!ChannelListsValid(handle, outputs, inputs)) return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  for (int64_t c = 0; c < handle->settings.channels; ++c) {
    qnp::Process(&handle->equalizers[c], outputs[c], handle->scratch, inputs[c], handle->settings.block_size);
  }
  return QUILLORANT_EQUALIZER_OK;
}

int quillorant_equalizer_ProcessPart(quillorant_equalizer_handle* handle, float* const* outputs,
                                     const float* const* inputs, int64_t count) {
  // A count of 0 is accepted and writes nothing. The upper bound keeps each part inside the
  // scratch block.
  if (!ChannelListsValid(handle, outputs, inputs) || count < 0 || count > handle->settings.block_size) {
    return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  }
  for (int64_t c = 0; c < handle->settings.channels; ++c) {
    qnp::ProcessPart(&handle->equalizers[c], outputs[c], handle->scratch, inputs[c], count);
  }
  return QUILLORANT_EQUALIZER_OK;
}

}  // extern "C"
