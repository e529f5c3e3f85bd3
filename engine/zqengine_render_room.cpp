// Room rendering of one block. The static part's contribution (S5, from
// _zqengine_produce_support) and the dynamic part, rebuilt for the block's
// geometry, meet in one block spectrum S3: each partition the dynamic build
// wrote is transformed once and multiplied with the input spectrum of its
// delay (a partition it only marked is passed over). One backward transform
// gives the block, scaled by the distance fade. Then either the
// sample-by-sample direct path is added (exhq_output) or begun for slices,
// or the block is cross-faded with a render of the previous block's
// geometry.
//
// Runs on the audio thread: nothing is allocated (shoebox rooms), nothing is
// printed. The caller's order_gain[0] is zeroed during a build that leaves
// the direct path to the sample-by-sample road, and always put back.
#include "zqengine_render_internal.h"

#include <cstring>

namespace {

// Orders 0..split_order-1 for the work area's current geometry. Without the
// direct path the order-0 image is still placed (its length, direction and
// partition marks), only silent.
void build_dynamic_part(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                        const zqengine_hrtf_hash* hash, bool with_direct_path) {
  work->direct_distance_now = -1.0;
  const double direct_gain = cfg->order_gain[0];
  if (!with_direct_path) cfg->order_gain[0] = 0.0;
  _clear_touched_response(work);  // the build clears the lattice cells it uses itself
  _make_hrir_with_reflections(cfg, work, hrtf, hash, 0);
  cfg->order_gain[0] = direct_gain;
}

// True when both ears' samples are all zero (either sign). A build marks the
// partitions of every image it places, also of one it leaves silent (the
// direct path with order_gain[0] 0, as in both of the plug-in's room
// instances): such a partition's spectrum is zero and adds nothing.
bool partition_is_silent(const float* left, const float* right, int32_t n) {
  constexpr int32_t chunk = 64;  // a written partition is seen early
  for (int32_t start = 0; start < n; start += chunk) {
    const int32_t stop = start + chunk < n ? start + chunk : n;
    uint32_t bits = 0;
    for (int32_t i = start; i < stop; ++i) {
      uint32_t l, r;
      std::memcpy(&l, left + i, sizeof l);
      std::memcpy(&r, right + i, sizeof r);
      bits |= l | r;
    }
    if ((bits & 0x7FFFFFFFu) != 0) return false;
  }
  return true;
}

// S3 += input spectrum x conj(partition spectrum) for every partition the
// dynamic build touched and wrote. Stored partition j meets delay-line slot
// (spectrum_slot + j) mod P, the input of P-1-j blocks ago. A slot that still
// holds input from before a flush is cleared first: S3 does not start at
// +0, and a product of zero may still turn its -0 into +0 as a cleared
// history did. Such slots are only those the build touched, one frame each.
void add_dynamic_part(zqengine_work_area* work) {
  const int32_t n = work->block_size, partitions = work->response_partitions, points = 2 * n;
  zqengine_complex* s0 = work->scratch_spectra[0];
  float* s3 = work->scratch_spectra[3][0];
  const float* partition_spectrum = work->scratch_spectra[1][0];
  const int32_t first_held = _first_held_partition(work, 0);
  std::memset(s0, 0, _frame_bytes(work));  // placement rewrites the same points every time
  for (int32_t j = 0; j < partitions; ++j) {
    if (work->touched_partitions[partitions - 1 - j] == 0) continue;
    const size_t first = static_cast<size_t>(j) * static_cast<size_t>(n);
    if (partition_is_silent(work->response_left + first, work->response_right + first, n)) continue;
    _place_partition(s0, work->response_left + first, work->response_right + first, n);
    fftwf_execute(work->plan_s0_to_s1);
    const int32_t slot = _ring_position(static_cast<int64_t>(work->spectrum_slot) + j, partitions);
    if (j < first_held) std::memset(work->input_spectra[slot], 0, _frame_bytes(work));
    _spectrum_mac_conj(s3, work->input_spectra[slot][0], partition_spectrum, points);
  }
}

enum class geometry_render { rendered, no_direct_path, beyond_reach };

// One render of the block for the work area's current geometry into
// out_left/out_right (steps shared by this block's geometry and, when
// cross-fading, the previous block's): dynamic build, distance fade, block
// spectrum, output filter, backward transform. `info` (optional) receives the
// direct path as the build found it.
geometry_render render_geometry(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                                const zqengine_hrtf_hash* hash, float* out_left, float* out_right, float* fade,
                                zqengine_info* info) {
  build_dynamic_part(cfg, work, hrtf, hash, work->exhq_output == 0);
  if (info != nullptr) {
    info->direct_distance = static_cast<float>(work->direct_distance_now);
    info->direct_elevation = static_cast<float>(work->direct_elevation_now);
    info->direct_azimuth = static_cast<float>(work->direct_azimuth_now);
  }
  if (work->direct_distance_now < 0.0) return geometry_render::no_direct_path;
  const float g = _distance_fade(work->direct_distance_now, cfg->max_distance);
  if (g == 0.0f) return geometry_render::beyond_reach;

  const int32_t n = work->block_size, points = 2 * n;
  std::memcpy(work->scratch_spectra[3], work->scratch_spectra[5], _frame_bytes(work));
  add_dynamic_part(work);
  if (cfg->output_filter != nullptr) _apply_output_filter(work->scratch_spectra[3][0], cfg->output_filter, points);
  fftwf_execute(work->plan_s3_to_s2);
  const zqengine_complex* s2 = work->scratch_spectra[2] + n;
  const float scale = g / (2.0f * static_cast<float>(n));
  for (int32_t p = 0; p < n; ++p) {
    out_left[p] = s2[p][0] * scale;
    out_right[p] = -s2[p][1] * scale;
  }
  *fade = g;
  return geometry_render::rendered;
}

// Response end of the full response. With the direct path left to the
// sample-by-sample road, the dynamic part is rebuilt once more with it.
void report_response_end(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                         const zqengine_hrtf_hash* hash, zqengine_info* info) {
  if (work->support_copy_kept == 0) {
    info->response_end = ZQENGINE_INFO_NO_SUPPORT_COPY;
    return;
  }
  if (work->exhq_output != 0) build_dynamic_part(cfg, work, hrtf, hash, true);
  _punctuate_reverb(work, hrtf->sample_rate, info);
}

void mix_sum(const float* a, const float* b, float* out, int32_t count) {
  for (int32_t p = 0; p < count; ++p) out[p] = a[p] + b[p];
}

// out = w x now + (1 - w) x before over the first `fade` samples (w = p /
// fade), then now alone.
void mix_crossfade(const float* now, const float* before, float* out, int32_t count, int32_t fade) {
  for (int32_t p = 0; p < fade; ++p) {
    const float w = static_cast<float>(p) / static_cast<float>(fade);
    out[p] = w * now[p] + (1.0f - w) * before[p];
  }
  std::memcpy(out + fade, now + fade, static_cast<size_t>(count - fade) * sizeof(float));
}

}  // namespace

int32_t _render_room(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                     const zqengine_hrtf_hash* hash, float* left, float* right, zqengine_info* info) {
  _s0_internal_copy(cfg, work);
  _s0_hardwall_setup(cfg, work);
  if (hash != nullptr && hash->kind_tag != ZQENGINE_TAG_HRTF_HASH) return ZQENGINE_ERR_HASH_NOT_READY;

  float g = 0.0f;
  switch (render_geometry(cfg, work, hrtf, hash, work->block_left, work->block_right, &g, info)) {
    case geometry_render::no_direct_path:
      return ZQENGINE_ERR_PROCESSING;
    case geometry_render::beyond_reach:
      return ZQENGINE_OK;  // silent block
    case geometry_render::rendered:
      break;
  }

  if (work->snapshot_taken == 0) {
    *work->previous_geometry = *work->current_geometry;
    work->snapshot_taken = 1;
  }
  work->current_gain = g;
  // The first block starts at its own fade, not at full level.
  if (work->started == 0) work->previous_gain = g;
  if (work->exhq_output != 0) {
    if (cfg->slice_direct_path == 0) {
      _produce_eXHQ_output(cfg, work, hrtf);
    } else {
      // Begun for _zqengine_render_direct_slice; nothing rendered here.
      std::memset(work->extra_left, 0, static_cast<size_t>(work->block_size) * sizeof(float));
      std::memset(work->extra_right, 0, static_cast<size_t>(work->block_size) * sizeof(float));
      (void)_begin_eXHQ_output(cfg, work, hrtf);
    }
  }
  work->previous_gain = g;
  work->started = 1;

  if (info != nullptr && (cfg->report_flags & ZQENGINE_FLAG_REPORT) != 0) {
    report_response_end(cfg, work, hrtf, hash, info);
  }

  const int32_t n = work->block_size;
  if (work->exhq_output != 0) {
    if (cfg->slice_direct_path != 0) {
      // The direct path comes in slices, on top of this.
      std::memcpy(left, work->block_left, static_cast<size_t>(n) * sizeof(float));
      std::memcpy(right, work->block_right, static_cast<size_t>(n) * sizeof(float));
    } else {
      mix_sum(work->block_left, work->extra_left, left, n);
      mix_sum(work->block_right, work->extra_right, right, n);
    }
    *work->previous_geometry = *work->current_geometry;
    return ZQENGINE_OK;
  }
  const int32_t fade = cfg->crossfade_length;
  if (fade == 0) {
    std::memcpy(left, work->block_left, static_cast<size_t>(n) * sizeof(float));
    std::memcpy(right, work->block_right, static_cast<size_t>(n) * sizeof(float));
    return ZQENGINE_OK;
  }

  // Cross-fade: the previous block's geometry becomes the current one for a
  // second render, and this block's is kept as the previous for the next.
  *work->spare_geometry = *work->previous_geometry;
  *work->previous_geometry = *work->current_geometry;
  *work->current_geometry = *work->spare_geometry;
  float previous_fade = 0.0f;
  if (render_geometry(cfg, work, hrtf, hash, work->extra_left, work->extra_right, &previous_fade, nullptr) !=
      geometry_render::rendered) {
    // Nothing to fade from (no direct path, or beyond the distance limit
    // then): the block fades in from silence.
    std::memset(work->extra_left, 0, static_cast<size_t>(n) * sizeof(float));
    std::memset(work->extra_right, 0, static_cast<size_t>(n) * sizeof(float));
  }
  mix_crossfade(work->block_left, work->extra_left, left, n, fade);
  mix_crossfade(work->block_right, work->extra_right, right, n, fade);
  return ZQENGINE_OK;
}
