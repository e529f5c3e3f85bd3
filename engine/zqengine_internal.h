// Engine-internal helpers shared by the engine's source files (and its tests).
// Not part of the public interface.
#ifndef ZQENGINE_INTERNAL_H
#define ZQENGINE_INTERNAL_H

#include "zqengine.h"

#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

// ---------------------------------------------------------------------------
// Instance word: random apart from these bit positions, which hold the
// pattern. The pattern has 1 bits, so a valid word is never 0.
// ---------------------------------------------------------------------------
constexpr uint32_t ZQ_INSTANCE_MASK = 0x00000FF0u;
constexpr uint32_t ZQ_INSTANCE_PATTERN = 0x00000A50u;

// ---------------------------------------------------------------------------
// Memory: caller pools and engine allocation (zqengine_pool.cpp)
// ---------------------------------------------------------------------------

// Carving cursor over a caller pool. A null position means "no pool": every
// take allocates its own zero-filled array.
struct zqengine_pool_cursor {
  unsigned char* position;
};

constexpr uintptr_t ZQ_POOL_BOUNDARY = 4096;

// Kinds of array: FFT buffers come from the FFT library's aligned allocator
// and must go back to it.
enum zqengine_array_kind { ZQ_ARRAY_PLAIN = 0, ZQ_ARRAY_FFT = 1 };

// The next 4096-byte boundary after address: rounded down, plus 4096, so an
// aligned address moves on a whole 4096 bytes.
uintptr_t _pool_next_boundary(uintptr_t address);

// Carves bytes at the cursor and advances it, or, without a pool, allocates a
// zero-filled array of that kind. Returns null when the allocation fails.
void* _pool_take(zqengine_pool_cursor* pool, size_t bytes, zqengine_array_kind kind);

// Moves the cursor to the next 4096-byte boundary (no-op without a pool).
void _pool_skip_to_boundary(zqengine_pool_cursor* pool);

// Releases an array that _pool_take allocated (null is ignored).
void _pool_release(void* array, zqengine_array_kind kind);

// Partitions per HRIR for block size N: Q = H/N, 1 when H < N.
// ZQENGINE_ERR_NOT_BLOCK_MULTIPLE when H >= N and H is not a multiple of N;
// ZQENGINE_ERR_CONFIG_RANGE for N <= 0 or H <= 0.
int32_t _hrir_partitions(int32_t hrir_length, int32_t block_size, int32_t* partitions);

// Pool sizes in bytes, computed in 64 bits. A size that does not fit the
// query's output type gives ZQENGINE_ERR_CONFIG_RANGE and writes nothing.
//   HRTF set:   D x 129600 + C x (8H + 32)                (int32 output)
//   HRTF hash:  8C + 8CQ + 16NQC + 4096                   (uint32 output)
//   work area, room mode 1:
//     28N + 18432 + 24L + (2M+1)^3 div 8 + 2P + 12H + 969 + 160N + 16P + 32PN + 12288
//   work area, room mode 0:
//     8Q + 8 max(N, H) + 16QN + 128N + 4096
int32_t _hrtf_pool_size(int32_t candidates_per_cell, int32_t hrir_count, int32_t hrir_length, int32_t* size);
int32_t _hrtf_hash_pool_size(int32_t hrir_count, int32_t hrir_length, int32_t block_size, uint32_t* size);
int32_t _work_area_pool_size(int32_t room_mode, int32_t block_size, int32_t response_length, int32_t max_order,
                             int32_t hrir_length, uint32_t* size);

// One cleanup path per object: releases every array and plan the object
// holds, whether it is fully built, half built by a failed prepare, or
// zero-filled; arrays carved from a pool are left alone. Pointers become null;
// kind_tag is not touched.
void _release_hrtf_data(zqengine_hrtf_data* hrtf);
void _release_hrtf_hash(zqengine_hrtf_hash* hash);
void _release_work_area(zqengine_work_area* work);

// ---------------------------------------------------------------------------
// FFT planner lock (zqengine_fft_planner.cpp). FFTW's planner is not
// thread-safe; every plan creation and destruction in the engine goes through
// these, which hold one process-wide mutex. Executing a plan needs no lock.
// ---------------------------------------------------------------------------
std::mutex& _fft_planner_mutex();

// Plans a single-precision complex transform of points points, out of place,
// estimate-only. sign is FFTW_FORWARD (-1) or FFTW_BACKWARD (+1). Null when no
// plan can be made.
fftwf_plan _fft_plan_dft_1d(int points, zqengine_complex* in, zqengine_complex* out, int sign);

// Destroys *plan when it is not null and sets it to null.
void _fft_destroy_plan(fftwf_plan* plan);

// Makes the FFT library forget its accumulated wisdom.
void _fft_forget_wisdom();

// ---------------------------------------------------------------------------
// Diagnostics (zqengine_diagnostics.cpp): single lines on standard output,
// beginning "*** ". They never change a status.
// ---------------------------------------------------------------------------
void _engine_diagnostic(const char* line);
// Prints "*** zqengine: internal error <code>", e.g. code "RH02". Prints at
// once: never from a rendering path (use _diag_count there).
void _engine_internal_error(const char* code);

// Events that rendering paths may meet. Rendering runs on the audio thread,
// which must not do I/O: it only counts the event; the line is printed later
// by _diag_flush, outside rendering.
enum zqengine_diagnostic {
  ZQDIAG_DS00 = 0,        // "*** zqengine: internal error DS00" (source directivity)
  ZQDIAG_SA00,            // "*** zqengine: internal error SA00" (head-and-torso reflection angle)
  ZQDIAG_RH00,            // "*** zqengine: internal error RH00" (HRIR azimuth out of range)
  ZQDIAG_RH01,            // "*** zqengine: internal error RH01" (HRIR elevation out of range)
  ZQDIAG_RH02,            // "*** zqengine: internal error RH02" (no measured HRIR within reach)
  ZQDIAG_LPI_DEGENERATE,  // "*** lpi-alpha-1: caution: collinear or degenerate case" (planar faces)
  ZQDIAG_NAN_ATTACK,      // "*** ACHTUNG: NaN ATTACK *** KCATTA NaN :GNUTHCA ***" (response end)
  ZQDIAG_COUNT
};
// Any thread, rendering included: one relaxed atomic increment, no I/O, no
// lock. Unknown events are ignored.
void _diag_count(zqengine_diagnostic event);
// Outside rendering only (prepare, cleanup, set-up calls): prints the line of
// every event counted since the previous flush, once each, in enum order, and
// returns the number of lines printed.
int32_t _diag_flush();
// Events counted since the process started (not reset by a flush); 0 for an
// unknown event.
uint64_t _diag_total(zqengine_diagnostic event);
// The event's line, or null for an unknown event.
const char* _diag_text(zqengine_diagnostic event);

// ---------------------------------------------------------------------------
// Configuration checks (zqengine_config_checks.cpp). Each returns 0 when its
// test passes and -1 when it fails.
// ---------------------------------------------------------------------------
int _s0_nvalid_check(const zqengine_config* cfg);  // no NaN / non-finite value in the checked fields
int _s0_sanity_check(zqengine_config* cfg);        // range rules; then clamps wall_reflectance
int _s0_xrange_check(const zqengine_config* cfg);  // source inside the shoebox (skipped with faces)
int _s0_walign_check(const zqengine_config* cfg, const zqengine_work_area* work);  // matches the work area

// Copies geometry into the work area's current_geometry and the pose mode
// into the work area.
void _s0_internal_copy(const zqengine_config* cfg, zqengine_work_area* work);
// Sets all_walls_hard: 1 when each wall's 48 coefficients equal its first.
void _s0_hardwall_setup(const zqengine_config* cfg, zqengine_work_area* work);

// The checks in their entry-point order, turned into statuses:
// nvalid, sanity, xrange.
int32_t _check_configuration(zqengine_config* cfg);
// nvalid, sanity, xrange, walign.
int32_t _check_configuration_for(zqengine_config* cfg, const zqengine_work_area* work);

#endif  // ZQENGINE_INTERNAL_H
