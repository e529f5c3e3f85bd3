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
// Work-area streaming helpers (zqengine_static_convolution.cpp)
// ---------------------------------------------------------------------------
// Non-negative remainder of position modulo length (length > 0). The work
// area keeps samples_in in 0..ring_length-1 and spectrum_slot in
// 0..spectra-1 so that neither ever overflows; every ring or delay-line index,
// including one taken before the write position (a negative offset), goes
// through this.
int32_t _ring_position(int64_t position, int32_t length);

// acc[n] += x[n] * conj(y[n]) for n = 0..points-1, interleaved complex floats.
// acc must not overlap x or y. Straight loop, no modulo or branch: vectorises.
void _spectrum_mac_conj(float* __restrict acc, const float* __restrict x, const float* __restrict y,
                        int32_t points);

// Forgets the signal history: clears input_ring and every input spectrum, and
// in room mode 0 input_frame. Source set-up and flushing both use it, so no
// audio from before either one can replay.
void _clear_input_history(zqengine_work_area* work);

// Partition placement: writes N time-reversed samples of each ear into a
// 2N-point frame at points (N + 1 + i) mod 2N (points N+1..2N-1, then point
// 0), left in the real part and right in the imaginary part. Only those
// points are written; the caller clears the frame once before a run of
// placements. Transformed forward, the frame is a partition spectrum that
// meets input spectra through _spectrum_mac_conj.
void _place_partition(zqengine_complex* frame, const float* left, const float* right, int32_t block_size);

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
// Directions (zqengine_hrir_retrieval.cpp). Azimuth in degrees 0..360 (0 front,
// 90 right), elevation -90..90 (up). Engine frame: x right, y back, z down.
// Model frame: x right, y up, z front.
// ---------------------------------------------------------------------------
// Azimuth and elevation of an engine-frame vector: elevation 0 below length
// 2.77556e-14, azimuth 0 when the horizontal part is 1e-7 of the length or
// less. A non-finite component gives NaN angles.
void _engine_vector_angles(const double vector[3], double* azimuth, double* elevation);
// Unit vector of a direction in the engine frame (the inverse of the above).
void _engine_direction_vector(double azimuth, double elevation, double vector[3]);
// Unit vector of a direction in the model frame:
// (sin az cos el, sin el, cos az cos el).
void _model_direction_vector(double azimuth, double elevation, double vector[3]);
// Azimuth and elevation (degrees) and length of a model-frame vector.
void _compute_view_angles(double* azimuth, double* elevation, double* distance, const double vector[3]);
// |u1 - u2| of two directions (degrees in): 0..2; 1 means 60 degrees apart.
double _chordal_distance(double elevation1, double azimuth1, double elevation2, double azimuth2);
// Angle folded into 0 <= a < 360 by fmod (no add-or-subtract loop); NaN for a
// non-finite angle, so callers must test the result.
double _fold_degrees(double degrees);
// Start of the direction cell of (azimuth, elevation) in direction_table,
// counted in int16 entries (D per cell); -1 when an angle is out of range or
// NaN, or D lies outside 1..ZQENGINE_MAX_CANDIDATES.
int64_t _direction_cell_start(double azimuth, double elevation, int32_t candidates_per_cell);
// Up to `wanted` (1..3) nearest candidates of the direction's cell, nearest
// first, each strictly closer than chordal distance 1 and each a valid index
// (table entries outside 0..C-1 are passed over). Equal distances: the
// earlier entry wins. Returns how many were found (0 when none is in reach or
// the angles are out of range).
int32_t _select_hrir_candidates(const zqengine_hrtf_data* hrtf, double azimuth, double elevation, int32_t wanted,
                                int32_t* indices, double* distances);

// ---------------------------------------------------------------------------
// HRIR retrieval (zqengine_hrir_retrieval.cpp): runs inside response builds;
// allocates nothing, prints nothing (diagnostics are counted).
// ---------------------------------------------------------------------------
// Index of the nearest measured direction to an engine-frame vector, or -1
// when no candidate lies within 60 degrees or the vector has no direction.
// Used by free-field rendering and the sample-by-sample direct path.
int32_t _retrieve_hrir_index(const zqengine_hrtf_data* hrtf, const double direction[3]);
// Fills work->hrir_left/right (hrir_length samples) for a direction in
// degrees. nearest_only 0 with cfg->interpolate_direct set mixes the three
// nearest measurements (magnitudes, minimum phase, model delays; through the
// hash when it matches); otherwise the nearest pair is copied as stored.
// Interpolation falls back to the nearest pair when fewer than three
// candidates lie within reach. A silent pair counts RH00 (azimuth), RH01
// (elevation) or RH02 (no candidate within reach). The work area needs
// scratch_spectra S0, S1, S6..S9 with their plans, cepstrum_window,
// hrir_left and hrir_right (room mode 1).
void _retrieve_hrir(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                    const zqengine_hrtf_hash* hash, int32_t nearest_only, double azimuth, double elevation);
// Ear shift in samples of the head-and-torso delay for a direction:
// floor(delay x sample_rate + 0.5), limited to 0..limit (NaN gives 0).
int32_t _model_ear_shift(const zqengine_hrtf_data* hrtf, int32_t ear, double azimuth, double elevation,
                         int32_t limit);

// ---------------------------------------------------------------------------
// Head-and-torso model (zqengine_head_torso.cpp), from the HRTF set's six
// model values. Model frame; c = ZQENGINE_SPEED_OF_SOUND.
// ---------------------------------------------------------------------------
// Complex response of ear 0 (left) or 1 (right) at frequency (Hz) for a unit
// direction, and the ear's delay in seconds (returned and written to
// *delay_out). Output pointers may be null.
double snowmanHRTF(const zqengine_hrtf_data* hrtf, int32_t ear, double* real_out, double* imag_out,
                   double* delay_out, double frequency, const double direction[3]);
// Shadow gain of a sphere of that radius at that angle (radians) and frequency.
double sphereH(const zqengine_hrtf_data* hrtf, double frequency, double angle, double radius);
// Lead-in 45/sample_rate plus the spherical-head delay at that angle.
double sphereT(const zqengine_hrtf_data* hrtf, double angle, double radius);
// Torso reflection angle for ratio |u|/b and elevation angle beta (radians);
// outside its two ranges counts SA00 and gives 0.
double _solve_for_alpha(double ratio, double beta);

// ---------------------------------------------------------------------------
// Wall band filter (zqengine_band_filter.cpp)
// ---------------------------------------------------------------------------
// Linear-phase 96-tap FIR of the 48 band gains (band j at j/96 of the rate,
// band 47 also stands for the Nyquist frequency), centred on tap 48, from
// band_cosines ([i][j] = cos(pi i j / 48) / 48). Equal bands b give
// b at tap 48 and 0 elsewhere; the DC gain is bands[0].
void _band_filter_taps(const float (*band_cosines)[ZQENGINE_BANDS], const double* bands, float* taps);
// y[i] = sum over l <= min(i, 95) of x[i - l] taps[l], for i < length, in
// place through scratch (length floats).
void _apply_band_taps(float* samples, int32_t length, const float* taps, float* scratch);
// Filters work->hrir_left/right (length samples) in place by 48 band gains:
// equal bands scale the pair (no delay); otherwise the FIR above (the pair
// lags by 48 samples). Uses band_cosines, band_taps and fir_scratch.
void _bpfilter_hrir(zqengine_work_area* work, int32_t length, const double* bands);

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
