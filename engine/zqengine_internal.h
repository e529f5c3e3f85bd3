// Engine-internal helpers shared by the engine's source files (and its tests).
// Not part of the public interface.
#ifndef ZQENGINE_INTERNAL_H
#define ZQENGINE_INTERNAL_H

#include "zqengine.h"

#include <fftw3.h>

#include <cmath>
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
//     28N + 18432 + 16L + 4R + (2M+1)^3 div 8 + 2P + 12H + 969 + 160N + 16P + 32PN + 12288
//   work area, room mode 0:
//     8Q + 4R + 16QN + 128N + 4096
//   with R = _input_ring_samples (2L, or 2 max(N, H), unless longer is needed)
int32_t _hrtf_pool_size(int32_t candidates_per_cell, int32_t hrir_count, int32_t hrir_length, int32_t* size);
int32_t _hrtf_hash_pool_size(int32_t hrir_count, int32_t hrir_length, int32_t block_size, uint32_t* size);
int32_t _work_area_pool_size(int32_t room_mode, int32_t block_size, int32_t response_length, int32_t max_order,
                             int32_t hrir_length, uint32_t* size);

// Fractional-delay reads: 22 taps, 10 before the nearest sample and 11 after
// it. Heads hold at most ZQ_MAX_HEAD_TAPS samples (80, the longest any
// working rate gets).
constexpr int32_t ZQ_READ_TAPS_BEFORE = 10;
constexpr int32_t ZQ_READ_TAPS_AFTER = 11;
constexpr int32_t ZQ_MAX_HEAD_TAPS = ZQENGINE_MAX_HEAD_TAPS;
// Samples of a work area's input ring: 2L in a room, 2 max(N, H) in free
// field, or more where needed so that the ring holds the farthest any read
// reaches back (N + longest delay + ZQ_MAX_HEAD_TAPS + 12, the longest delay
// being H, plus L in a room), rounded up to whole blocks. 0 for sizes out of
// range. The pool size formulas count 4 bytes per ring sample.
uint64_t _input_ring_samples(int32_t room_mode, int32_t block_size, int32_t response_length, int32_t hrir_length);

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
// Work-area streaming helpers, inline: the static-part convolution, both
// rendering roads and the direct path's kernels index their rings with them.
// ---------------------------------------------------------------------------
// Non-negative remainder of position modulo length (length > 0). The work
// area keeps samples_in in 0..ring_length-1 and spectrum_slot in
// 0..spectra-1 so that neither ever overflows; every ring or delay-line index,
// including one taken before the write position (a negative offset), goes
// through this.
inline int32_t _ring_position(int64_t position, int32_t length) {
  const int64_t remainder = position % length;
  return static_cast<int32_t>(remainder < 0 ? remainder + length : remainder);
}

// Samples of the input ring, counted back from the newest, that hold input
// submitted since the last flush: all of it when nothing is flushed.
inline int32_t _held_ring_samples(const zqengine_work_area* work) {
  return work->ring_length - work->flushed_blocks * work->block_size;
}

// The first stored partition whose input spectrum holds input submitted
// since the last flush, for the block `ahead` blocks after the newest
// submitted one (0: that block, 1: the next): stored partition j meets the
// input of P-1-j blocks before that block. 0 when nothing is flushed.
inline int32_t _first_held_partition(const zqengine_work_area* work, int32_t ahead) {
  if (work->flushed_blocks == 0) return 0;
  const int32_t submitted = work->ring_length / work->block_size - work->flushed_blocks + ahead;
  const int32_t first = work->response_partitions - submitted;
  return first > 0 ? first : 0;
}

// Bytes of one 2N-point complex frame (scratch, input, support or free-field
// frame) for the work area's block size N.
inline size_t _frame_bytes(const zqengine_work_area* work) {
  return 2 * static_cast<size_t>(work->block_size) * sizeof(zqengine_complex);
}

// ---------------------------------------------------------------------------
// Spectrum products (zqengine_complex_mac.cpp)
// ---------------------------------------------------------------------------
// spectrum[n] *= filter[n] over points interleaved complex floats: the
// caller's output filter on both rendering roads. Straight loop: vectorises.
void _apply_output_filter(float* __restrict spectrum, const float* __restrict filter, int32_t points);

// ---------------------------------------------------------------------------
// Vector kernels (zqengine_vector_kernels.cpp): the baseline build and an
// AVX2 one (with FMA for the multiply-accumulate), chosen when the library
// loads from what the CPU offers.
// ---------------------------------------------------------------------------
// acc[n] += x[n] * conj(y[n]) for n = 0..points-1, interleaved complex floats.
// acc must not overlap x or y. The FMA kernel rounds differently (relative
// 1e-7 per term); each kernel is deterministic.
void _spectrum_mac_conj(float* __restrict acc, const float* __restrict x, const float* __restrict y, int32_t points);
// end[-i] = float(double(end[-i]) + double(hrir[i]) x gain) for i < count:
// one ear of an image added into a time-reversed response. The same to the
// bit on every kernel set. hrir must not overlap end[-count+1..0].
void _add_scaled_reversed(float* end, const float* __restrict hrir, int32_t count, double gain);

// The kernel sets, for tests and benchmarks.
enum zqengine_kernel_set { ZQ_KERNELS_BASELINE = 0, ZQ_KERNELS_AVX2_FMA = 1 };
// Whether this CPU can run the set (the baseline always).
bool _kernel_set_available(zqengine_kernel_set set);
// The set the kernels run now.
zqengine_kernel_set _kernel_set();
// Makes the kernels run that set from now on, process-wide; false (nothing
// changes) when the CPU cannot run it. Not while another thread renders
// whose output must stay comparable.
bool _use_kernel_set(zqengine_kernel_set set);
// Back to the set chosen at load: AVX2/FMA where the CPU has both.
void _use_best_kernel_set();
// One run of that set's multiply-accumulate, whatever set is active; nothing
// when the CPU cannot run it.
void _spectrum_mac_conj_with(zqengine_kernel_set set, float* __restrict acc, const float* __restrict x,
                             const float* __restrict y, int32_t points);
// The direct path's two sums, in the active set: count 22-tap
// fractional-delay reads, out[i] = the read at positions[i]
// (_get_icpy_sample's definition; the baseline sums the taps in order,
// AVX2/FMA eight at a time); and one ear's samples first..end-1 of a begun
// block (see _begin_moving_head): each sample's delayed input joins the
// history, out[i - first] = sum over t of c_i[t] x history[slot + t] (the
// baseline in tap order), then the coefficients step on. The sets differ
// only in the rounding of those two sums.
void _direct_reads(const zqengine_work_area* work, const float* positions, int32_t count, float* out);
void _direct_samples(const zqengine_work_area* work, int32_t head_taps, zqengine_direct_ear* ear, int32_t first,
                     int32_t end, float* out);
// The same in a given set, whatever set is active; nothing when the CPU
// cannot run it.
void _direct_reads_with(zqengine_kernel_set set, const zqengine_work_area* work, const float* positions, int32_t count,
                        float* out);
void _direct_samples_with(zqengine_kernel_set set, const zqengine_work_area* work, int32_t head_taps,
                          zqengine_direct_ear* ear, int32_t first, int32_t end, float* out);

// Forgets the signal history: clears input_ring and every input spectrum, and
// in room mode 0 input_frame; nothing is left flushed. Source set-up and a
// free-field flush use it, so no audio from before either one can replay.
void _clear_input_history(zqengine_work_area* work);
// Forgets the signal history in a fixed number of steps (a room's flush):
// the whole ring is marked flushed (flushed_blocks), and every read takes
// what it still holds from before as silence, exactly as cleared history.
void _forget_input_history(zqengine_work_area* work);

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
  ZQDIAG_NAN_ATTACK,      // "*** ACHTUNG: NaN ATTACK *** KCATTA NaN :GNUTHCA ***" (direct path not renderable)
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
// |u - v| of two unit vectors: _chordal_distance of their directions, to the
// bit, when each comes from _model_direction_vector.
double _vector_distance(const double u[3], const double v[3]);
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
int32_t _model_ear_shift(const zqengine_hrtf_data* hrtf, int32_t ear, double azimuth, double elevation, int32_t limit);

// ---------------------------------------------------------------------------
// Head-and-torso model (zqengine_head_torso.cpp), from the HRTF set's six
// model values. Model frame; c = ZQENGINE_SPEED_OF_SOUND.
// ---------------------------------------------------------------------------
// Complex response of ear 0 (left) or 1 (right) at frequency (Hz) for a unit
// direction, and the ear's delay in seconds (returned and written to
// *delay_out). Output pointers may be null.
double snowmanHRTF(const zqengine_hrtf_data* hrtf, int32_t ear, double* real_out, double* imag_out, double* delay_out,
                   double frequency, const double direction[3]);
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
// The opening of every call on a prepared work area, after its null tests:
// the work-area tag, then _check_configuration_for.
int32_t _open_work_area_call(zqengine_config* cfg, const zqengine_work_area* work);

// ---------------------------------------------------------------------------
// The listener's frame (zqengine_listener_frame.cpp), for every response
// build and the direct path.
// ---------------------------------------------------------------------------
// The point where paths end, in the coordinates of the image points:
// listener_position + listener_offset in pose mode 2, listener_position
// otherwise (work's current geometry and mode).
void _listener_point(const zqengine_work_area* work, double point[3]);
// out = R^T vector for the pose rotation R of the three angles (radians).
void _pose_rotate_transposed(const double angles[3], const double vector[3], double out[3]);
// A room point moved into the listener's frame, as pose mode 0 moves the
// source and the occluders: out = R^T (point - listener_offset) +
// pose_translation. out may be point.
void _pose_into_listener_frame(const zqengine_geometry* geometry, const double point[3], double out[3]);

// ---------------------------------------------------------------------------
// Response construction (zqengine_image_sources.cpp, zqengine_occluders.cpp,
// zqengine_delay_jitter.cpp, zqengine_directivity.cpp). Builds run inside
// set-up and block rendering: no allocation, no lock, no I/O (a shoebox room;
// the planar-face search allocates its chain).
// ---------------------------------------------------------------------------
// Builds one part of the binaural response for work->current_geometry:
// static_part 1 = orders split_order..top_order-1, 0 = orders
// 0..split_order-1 (the direct path included). Adds into response_left/right
// (time-reversed) and sets touched_partitions; the caller brings the response
// and the marks back to zero first (_clear_touched_response is enough). The
// build clears the part of lattice_bits it uses itself. A dynamic build
// writes direct_distance_now (-1 when no direct path was added),
// direct_elevation_now and direct_azimuth_now. Leaves source_heading at
// source_orientation and the active occluders placed, with their planes and
// projections. Needs a room-mode-1 work area whose max_order covers the
// build's bound (the configuration checks ensure it); otherwise does nothing.
void _make_hrir_with_reflections(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                                 const zqengine_hrtf_hash* hash, int32_t static_part);
// Adds the image of `order` at `image` (lattice coordinates: room coordinates
// in pose mode 2, relative to listener_position in mode 0) when order >=
// first_order, then recurses over the six walls (left, right, front, back,
// ceiling, floor) into cells of the lattice not yet visited, up to
// order_bound - 1 and while the image arrives within the response. `bands`:
// 48 band values, or the scalar bands[0] when all walls are flat and
// directivity is off.
void _add_one_virtual_source(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                             const zqengine_hrtf_hash* hash, const double* bands, int32_t order, zqengine_vecpnt image,
                             zqengine_vecpnt room, int32_t first_order, int32_t order_bound);
// Adds one image (order 0: the direct path) to the response: occlusion,
// direction and path length in the listener's frame, HRIR pair (order 0 may
// interpolate), one jitter draw, delay round(d / 343 x rate x (1 - jitter)),
// distance gain, directivity, band filter, order gain, partition marks. An
// image of gain 0 is not looked up or written but still draws and marks.
// The planar-face search feeds its visible images through this.
void _add_one_ir(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                 const zqengine_hrtf_hash* hash, int32_t order, const double* bands, double image_x, double image_y,
                 double image_z);
// The planar-face rooms' search and response: adds every visible image of
// order first_order..order_bound-1 for the pose-transformed source point
// through _add_one_ir. A face list the search cannot use adds nothing.
void _add_planar_face_images(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                             const zqengine_hrtf_hash* hash, const double source_point[3], int32_t first_order,
                             int32_t order_bound);
// Adds every entry of visible_images to the response through _add_one_ir.
void _brir_visibility_chain(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                            const zqengine_hrtf_hash* hash);
// Clears the partitions of response_left/right that touched_partitions marks
// (forward-time partition k is stored partition P-1-k) and the marks.
void _clear_touched_response(zqengine_work_area* work);
// Bytes of lattice_bits a build of this order bound uses: (2b+1)^3 div 8 + 1.
int32_t _lattice_bytes_for_bound(int32_t bound);

// Distance law: 1 / sqrt(softening^2 + max(min_distance, d)^2), with the
// denominator never below 1 mm, so a zero-length path stays finite. The
// sample-by-sample direct path uses it too.
double _distance_gain(double distance_softening, double min_distance, double path_length);
// Distance fade of a room render by the direct path's length d (metres) and
// max_distance E: 1 below 0.75 E, ((d - E) / (-0.25 E))^2 (in float) up to E,
// 0 from E on (0 means: a silent block).
float _distance_fade(double direct_distance, double max_distance);
// Mixed coefficient of one wall in one band: (1 - Z) x its own + Z/4 x the
// sum over the four walls across the other two axes (Z = wall_mixing).
double _sudden_reflection(const zqengine_config* cfg, int32_t wall, int32_t band);
// Reflects image in wall 0..5 of a room of size room (x, y, z) centred on
// the origin; the result's flag is 1 when the image lay strictly inside
// that wall.
void _point_reflect_shoebox(zqengine_vecpnt* out, int32_t wall, zqengine_vecpnt image, zqengine_vecpnt room);
// Marks the lattice cell of image (room coordinates) in the visited set of
// order bound `bound`: 0 = newly marked, 1 = refused (no set, invalid image,
// cell outside -bound..bound exclusive, or already marked).
int32_t _add_to_lattice(int32_t bound, uint8_t* bits, zqengine_vecpnt image, zqengine_vecpnt room);

// Delay-jitter generator: multiplicative congruential (16807 mod 2^31 - 1)
// behind a 32-entry shuffle table, in 64-bit arithmetic. seed_now non-zero
// first reseeds from *state. Returns the next value (1..2^31-2; 0 forever
// after a zero seed) and stores it in *last.
int32_t _lehmer_random(int32_t* last, int32_t* state, int32_t* table, int32_t seed_now);
// One step of the generator's state: state x 16807 mod 2^31 - 1.
int32_t _lehmer_step(int32_t state);

// Directivity gain of one band (band_fraction = band / 48) for an angle in
// degrees from the source's facing: 1 straight ahead, 10^(-36c/20) straight
// behind. A non-finite angle gives 1.
double _directional_strength(double angle_degrees, double band_fraction);

// Occluders. An occluder takes part when active, with 3..16 vertices and a
// finite transmission and edge width; others are passed over.
bool _occluder_takes_part(const zqengine_occluder* occ);
// Copies the vertices of each occluder that takes part into its placed
// vertices; pose mode 0 moves them into the listener's frame:
// R^T (vertex - listener_offset) + pose_translation.
void _place_occluders(zqengine_occluder* occluders, const zqengine_geometry* geometry, int32_t listener_pose_mode);
// Normal ((C - B) x (B - A) of the first three placed vertices, unit) and
// plane offset; with with_projection also the projection basis and the
// placed vertices in it.
void _occluder_update_plane(zqengine_occluder* occ, int32_t with_projection);
// _place_occluders, then _occluder_update_plane with projection for each
// occluder that takes part: what a response build does first.
void _prepare_occluders_for_build(zqengine_occluder* occluders, const zqengine_geometry* geometry,
                                  int32_t listener_pose_mode);
// Broadband factor 0..1 of the segment from start to start + dir through
// the occluders that take part, in list order (stops at 0).
double _occlusion_strength(const zqengine_occluder* occluders, double start_x, double start_y, double start_z,
                           double dir_x, double dir_y, double dir_z);
// Distance in a plane from point p to the segment a-b.
double _l2p_distance(double ax, double ay, double bx, double by, double px, double py);
// One occluder's factor from inside (non-zero) or not, the distance to its
// nearest edge, its edge width and its transmission.
double _xgaf(int32_t inside, double edge_distance, double edge_width, double transmission);

// ---------------------------------------------------------------------------
// Sample-by-sample direct path (zqengine_sinc_table.cpp,
// zqengine_direct_path.cpp). Runs on the audio thread: no allocation, no
// lock, no I/O (events are counted).
// ---------------------------------------------------------------------------
// Sinc table: entry k = sin(pi u)/(pi u) at u = k/1000 - 25 (1 at u = 0,
// exactly 0 at the other integers), read at entry trunc((u + 25) x 1000).
// Constant data, made by the compiler.
constexpr int32_t ZQ_SINC_TABLE_SIZE = 50000;
constexpr int32_t ZQ_SINC_STEPS_PER_UNIT = 1000;
constexpr int32_t ZQ_SINC_TABLE_OFFSET = 25;
struct zqengine_sinc_table {
  float value[ZQ_SINC_TABLE_SIZE];
};
extern const zqengine_sinc_table _zqstable;

// The fractional-delay read of the input ring, as the baseline kernel set
// sums it (in tap order). position: samples relative to the newest input
// sample's successor (samples_in), negative = past; -1 is the newest sample.
// Returns the sum over k = n-10..n+11, n = floor(position + 0.5), of
// sinc(u) sinc(u/11) ring[samples_in + k], u = position - k. Taps at or past
// the write position (k >= 0) and taps older than the ring holds
// (k < -ring_length, or from before a flush: k < -_held_ring_samples) read
// 0, so no sample from a ring ago or from before a flush is ever read; a
// NaN or far-off position gives 0.
float _get_icpy_sample(const zqengine_work_area* work, float position);
// The taps of one read that the ring holds: n = floor(position + 0.5), the
// fraction position - n (-0.5..0.5, so u = fraction + (n - k) stays small
// and exact), and the held taps first..last of n-10..n+11. Taps at or past
// the write position (k >= 0) have not been written (the ring still holds
// samples from a whole ring ago there) and taps before -ring_length would
// wrap onto newer samples: both are left out, and so are taps from before a
// flush. False when the position lies beyond the ring's reach (negated
// tests: a NaN position fails them); first > last when no tap is held.
struct zqengine_read_taps {
  int32_t n, first, last;
  float fraction;
};
inline bool _read_taps(const zqengine_work_area* work, float position, zqengine_read_taps* taps) {
  const int32_t ring = work->ring_length;
  const float reach = static_cast<float>(ZQ_READ_TAPS_AFTER + 1);
  if (work->input_ring == nullptr || ring <= 0 || !(position < reach && position > -static_cast<float>(ring) - reach)) {
    return false;
  }
  const float nearest = std::floor(position + 0.5f);
  taps->n = static_cast<int32_t>(nearest);
  taps->fraction = position - nearest;
  taps->first = taps->n - ZQ_READ_TAPS_BEFORE;
  taps->last = taps->n + ZQ_READ_TAPS_AFTER;
  if (taps->last > -1) taps->last = -1;
  // Taps from before a flush read as silence (skipped, as zeros would add
  // nothing): first may pass last.
  const int32_t held = _held_ring_samples(work);
  if (taps->first < -held) taps->first = -held;
  return true;
}

// One ear of a block rendered sample by sample: coefficients move linearly
// from head_start x gain_start to head_end x gain_end across the block, and
// the delay (samples: onset + path travel) from delay_start towards
// delay_end. Heads hold head_taps samples.
struct zqengine_moving_head {
  double delay_start, delay_end;
  const float* head_start;
  const float* head_end;
  float gain_start, gain_end;
};
// Largest delay (samples) whose reads the input ring holds for these heads:
// ring_length - N - head_taps - 12.
int32_t _moving_head_delay_limit(const zqengine_work_area* work, int32_t head_taps);
// Begins one ear of the block in `state` (cleared first): coefficients
// c_0[t] = head_start[t] x gain_start with increments (head_end[t] x
// gain_end - c_0[t]) / N, the history primed with the delayed input of the
// head_taps - 1 samples before the block (delay extrapolated backwards with
// the block's own step; the active kernel set's read), slot 0. Returns 1, or
// 0 (state cleared) when a delay is not finite, negative or above
// _moving_head_delay_limit, or head_taps lies outside 1..ZQ_MAX_HEAD_TAPS.
int32_t _begin_moving_head(const zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head* ear,
                           zqengine_direct_ear* state);
// Overwrites out[0..N-1] with the ear's block: out[i] = sum over t of
// c_i[t] x read((i - t) - N - delay(i - t)) with delay(j) = delay_start +
// j (delay_end - delay_start)/N: _begin_moving_head, then every sample
// through the active kernel set. Returns 1, or 0 with out silent where
// _begin_moving_head refuses.
int32_t _render_moving_head(const zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head* ear,
                            float* out);
// Begins the block's direct path in work->direct_path for both ears (left,
// right) with the gain its samples are scaled by (state BEGUN, next 0).
// Returns 1, or 0 with the state NONE when an ear cannot be begun.
int32_t _begin_direct_path(zqengine_work_area* work, int32_t head_taps, const zqengine_moving_head ears[2],
                           float output_gain);
// Writes samples first..end-1 of the begun direct path into left and right
// (end - first floats each), times its output gain, and moves next to end.
// The caller keeps first == next and end <= N.
void _continue_direct_path(zqengine_work_area* work, int32_t first, int32_t end, float* left, float* right);
// Every sample of the begun direct path into left and right (N floats
// each), then the state NONE: a block rendered whole.
void _render_whole_direct_path(zqengine_work_area* work, float* left, float* right);
// The room's direct path for the block (exhq_output set), begun in
// work->direct_path: the path from previous_geometry (the block's start,
// with previous_gain) to current_geometry (its end, with current_gain),
// scaled by order_gain[0]. Per end: occluders placed for the pose with their
// normal and plane offset recomputed, direction and length in the listener's
// frame (pose mode 2: the translation does not lengthen it), occlusion,
// distance law, nearest measured pair, ear delay = onset + length / 343 x
// rate. Returns 0 (silent block, state NONE, the event counted) when a
// length is not finite or a delay exceeds what the ring holds (NaN ATTACK)
// or no measured direction lies within reach (RH02). Call after current_gain
// holds the block's fade and previous_gain the previous block's (1 before
// the first), with order_gain[0] back at the caller's value. Before the
// first snapshot (snapshot_taken 0) the block starts at current_geometry.
int32_t _begin_eXHQ_output(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf);
// The same rendered whole: overwrites extra_left/extra_right with the
// block's direct path (silent where it cannot begin) and leaves the state
// NONE.
void _produce_eXHQ_output(zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf);

// ---------------------------------------------------------------------------
// Late part (zqengine_late_part.cpp): response end, tail bank, tail shelf.
// ---------------------------------------------------------------------------
// Writes info->response_end: seconds where the full response (response_left/
// right + support_copy_left/right, both time-reversed) dies away, averaged
// over the ears, or ZQENGINE_INFO_SILENT (an ear with no sample above 1e-7)
// or ZQENGINE_INFO_NOT_MEASURABLE (too short, no quiet run, no sample rate).
// Null info: nothing. Reads only; allocates nothing.
void _punctuate_reverb(const zqengine_work_area* work, int32_t sample_rate, zqengine_info* info);
// First record of the tail bank (bank_size bytes) that matches the
// configuration (block size, response length, split and top order, room size
// and band 0 of each wall, the doubles rounded to float), or null. The walk
// stops at the first record outside the format (no block size, 0 or more than
// 192 partitions, a length that is not whole blocks, a record running past
// the bank's end). The pointer is the record's first byte, at any alignment:
// read it with _load_tail_spectra.
const uint8_t* _locate_tail(const zqengine_config* cfg, const void* bank, int32_t bank_size);
// Takes a located record's late part into the work area: support_spectra[j]
// = the record's next spectrum where mask byte j is set, else zero;
// support_present[k] = mask byte P-1-k. Returns 0, or -1 (nothing written)
// when the record was made for another block size or response length.
int32_t _load_tail_spectra(zqengine_work_area* work, const uint8_t* record);
// High shelf (slope 1) of tail_shelf_gain dB at tail_shelf_frequency over
// response_left/right in storage order. Does nothing for a gain of 0, a
// non-finite gain or frequency, or coefficients that overflow float; the
// corner is kept in 1 Hz .. 0.49 x the HRTF set's rate.
void _tail_shelff_apply(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf);

#endif  // ZQENGINE_INTERNAL_H
