// Source set-up and block rendering behind the two entry points of
// zqengine_render.cpp. Each function here runs after its entry point's checks
// passed (tags, configuration, a work area that matches the configuration and
// the HRTF set's HRIR length) and after the output block was cleared, so an
// early return leaves a silent block.
//
// Set-up may run anywhere but the audio thread's hot path; the render
// functions run on the audio thread: no allocation, no lock, no I/O (a
// shoebox room; events are counted, never printed).
#ifndef ZQENGINE_RENDER_INTERNAL_H
#define ZQENGINE_RENDER_INTERNAL_H

#include "zqengine_internal.h"

// --- Source set-up (zqengine_setup_source.cpp) -------------------------------

// Free field: forgets the input history (ring, input spectra, input frame)
// and clears the partition frame.
int32_t _setup_free_field_source(zqengine_work_area* work);

// Room: forgets the input history and the block buffers, then builds the
// static part (orders split_order..top_order-1, listener offset and rotation
// taken as zero) as partition spectra, or takes it from the first matching
// record of the tail bank when every wall is flat across its bands. Keeps
// started, the snapshots and the delay-line position.
int32_t _setup_room_source(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                           const void* tail_bank, int32_t tail_bank_size);

// --- Free field (zqengine_render_free_field.cpp) ------------------------------

// Partitioned convolution of the input with the HRIR pair of the source's
// direction (from the hash when given), cross-faded from the previous
// block's direction over crossfade_length samples, times direct_gain.
int32_t _render_free_field_partitioned(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                                       const zqengine_hrtf_hash* hash, float* left, float* right, zqengine_info* info);

// Sample by sample: onset delay and head (times gain) move linearly from the
// previous block's direction to this block's across the block.
int32_t _render_free_field_sample_by_sample(zqengine_config* cfg, zqengine_work_area* work,
                                            const zqengine_hrtf_data* hrtf, float* left, float* right,
                                            zqengine_info* info);

// --- Room (zqengine_render_room.cpp) ------------------------------------------

// The dynamic part rebuilt for this block's geometry plus the static part's
// contribution (S5), distance fade, then the sample-by-sample direct path or
// the cross-fade with the previous block's geometry.
int32_t _render_room(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                     const zqengine_hrtf_hash* hash, float* left, float* right, zqengine_info* info);

#endif  // ZQENGINE_RENDER_INTERNAL_H
