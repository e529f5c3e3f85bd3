// Work area: size query, preparation (pool carving, FFT plans, fixed tables),
// flushing and cleanup. Input submission and the static-part convolution are
// in zqengine_static_convolution.cpp.
//
// Without a pool every array is allocated on its own: the FFT frames (the ten
// scratch frames, the support and input spectra, the eight free-field frames)
// with the FFT allocator, everything else, the pointer tables and the three
// geometry snapshots included, with the plain allocator. Pointer tables are
// zero-filled when made, so a half-built work area can be released entry by
// entry.
#include "zqengine_internal.h"
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kScratchFrames = 10;
constexpr int32_t kCosineRows = 96;  // band FIR taps: twice the band count
constexpr double kPi = 3.14159265358979323846;

template <typename T>
void release_array(T*& array, zqengine_array_kind kind) {
  if (array != nullptr) _pool_release(reinterpret_cast<void*>(array), kind);
  array = nullptr;
}

void release_frames(zqengine_complex**& table, int32_t frames, bool owned) {
  if (table != nullptr && owned) {
    for (int32_t j = 0; j < frames; ++j) _pool_release(table[j], ZQ_ARRAY_FFT);
    _pool_release(table, ZQ_ARRAY_PLAIN);
  }
  table = nullptr;
}

// Arrays carved from a pool are forgotten, not freed.
template <typename T>
void drop_array(T*& array, bool owned, zqengine_array_kind kind) {
  if (owned) {
    release_array(array, kind);
  } else {
    array = nullptr;
  }
}

}  // namespace

void _release_work_area(zqengine_work_area* work) {
  // clang-format off
  fftwf_plan* plans[] = {&work->plan_s0_to_s1,          &work->plan_s3_to_s2,       &work->plan_s5_to_s4,
                         &work->plan_s6_to_s7,          &work->plan_s7_to_s6,       &work->plan_s8_to_s9,
                         &work->plan_s9_to_s8,          &work->plan_partition_forward, &work->plan_input_forward,
                         // clang-format on
                         &work->plan_previous_backward, &work->plan_current_backward};
  for (fftwf_plan* plan : plans) _fft_destroy_plan(plan);

  const bool owned = work->owns_memory == 1;
  const int32_t response_partitions = work->response_partitions > 0 ? work->response_partitions : 0;
  const int32_t input_frames = work->room_mode == 0 ? work->hrir_partitions : response_partitions;
  release_frames(work->scratch_spectra, kScratchFrames, owned);
  release_frames(work->support_spectra, response_partitions, owned);
  release_frames(work->input_spectra, input_frames > 0 ? input_frames : 0, owned);

  // clang-format off
  zqengine_complex** frames[] = {&work->partition_frame,      &work->partition_spectrum, &work->input_frame,
                                 &work->input_frame_spectrum, &work->previous_accumulator,
                                 &work->current_accumulator,  &work->previous_output,    &work->current_output};
  for (zqengine_complex** frame : frames) drop_array(*frame, owned, ZQ_ARRAY_FFT);
  // clang-format on

  // clang-format off
  float** floats[] = {&work->cepstrum_window,   &work->block_left,         &work->block_right,
                      &work->extra_left,        &work->extra_right,        &work->input_ring,
                      &work->response_left,     &work->response_right,     &work->support_copy_left,
                      &work->support_copy_right, &work->hrir_left,         &work->hrir_right,
                      &work->fir_scratch,       &work->band_taps};
  for (float** array : floats) drop_array(*array, owned, ZQ_ARRAY_PLAIN);
  drop_array(work->band_cosines, owned, ZQ_ARRAY_PLAIN);
  // clang-format on

  zqengine_geometry** snapshots[] = {&work->previous_geometry, &work->spare_geometry, &work->current_geometry};
  for (zqengine_geometry** snapshot : snapshots) drop_array(*snapshot, owned, ZQ_ARRAY_PLAIN);

  uint8_t** bytes[] = {&work->lattice_bits, &work->support_present, &work->touched_partitions};
  for (uint8_t** array : bytes) drop_array(*array, owned, ZQ_ARRAY_PLAIN);
  // A planar-face result list loaded from a room hash file and never built
  // from would outlive the work area otherwise.
  _free_visibility_chain(work);
}

namespace {

// Places the work area's arrays one after the other: carved from the caller's
// pool (and zero-filled there, since a pool arrives with any contents), or
// allocated zero-filled. Remembers whether any allocation failed, so that the
// carving order reads as one straight list.
class array_builder {
 public:
  explicit array_builder(float* pool) : cursor_{reinterpret_cast<unsigned char*>(pool)} {}

  template <typename T>
  void take(T*& array, size_t count, zqengine_array_kind kind = ZQ_ARRAY_PLAIN) {
    const size_t bytes = count * sizeof(T);
    array = static_cast<T*>(_pool_take(&cursor_, bytes, kind));
    if (array == nullptr) {
      failed_ = true;
    } else if (carving()) {
      std::memset(static_cast<void*>(array), 0, bytes);
    }
  }

  // A table of frame pointers, zero-filled before its frames are placed.
  void take_table(zqengine_complex**& table, int32_t frames) { take(table, static_cast<size_t>(frames)); }

  // The frames of a table, each 2N complex points, from the FFT allocator.
  void take_frames(zqengine_complex** table, int32_t frames, int32_t block_size) {
    if (table == nullptr) return;
    for (int32_t j = 0; j < frames; ++j) take(table[j], 2 * static_cast<size_t>(block_size), ZQ_ARRAY_FFT);
  }

  void skip_bytes(size_t bytes) {
    if (carving()) cursor_.position += bytes;
  }
  void skip_to_boundary() { _pool_skip_to_boundary(&cursor_); }

  bool carving() const { return cursor_.position != nullptr; }
  bool failed() const { return failed_; }

 private:
  zqengine_pool_cursor cursor_;
  bool failed_ = false;
};

// Room mode 1, in the carving order the pool size formula counts.
void place_room_arrays(zqengine_work_area& w, array_builder& b, int32_t hrir_length) {
  const size_t n = static_cast<size_t>(w.block_size), l = static_cast<size_t>(w.response_length);
  const size_t h = static_cast<size_t>(hrir_length), p = static_cast<size_t>(w.response_partitions);
  b.take(w.cepstrum_window, 2 * n);
  b.skip_bytes(n * sizeof(float));  // reserved space kept in the pool layout
  b.take(w.band_cosines, kCosineRows);
  for (float** block : {&w.block_left, &w.block_right, &w.extra_left, &w.extra_right}) b.take(*block, n);
  b.take(w.input_ring, static_cast<size_t>(w.ring_length));
  for (float** response : {&w.response_left, &w.response_right, &w.support_copy_left, &w.support_copy_right}) {
    b.take(*response, l);
  }
  for (float** hrir : {&w.hrir_left, &w.hrir_right, &w.fir_scratch}) b.take(*hrir, h);
  b.take(w.band_taps, kCosineRows);
  b.take(w.support_present, p);
  b.take(w.touched_partitions, p);
  b.take(w.lattice_bits, static_cast<size_t>(w.lattice_bytes));

  b.skip_to_boundary();
  for (zqengine_geometry** snapshot : {&w.previous_geometry, &w.spare_geometry, &w.current_geometry}) {
    b.take(*snapshot, 1);
  }
  b.take_table(w.scratch_spectra, kScratchFrames);

  b.skip_to_boundary();
  b.take_frames(w.scratch_spectra, kScratchFrames, w.block_size);
  b.take_table(w.input_spectra, w.response_partitions);
  b.take_table(w.support_spectra, w.response_partitions);

  b.skip_to_boundary();
  b.take_frames(w.input_spectra, w.response_partitions, w.block_size);
  b.take_frames(w.support_spectra, w.response_partitions, w.block_size);
}

// Room mode 0, in the carving order the pool size formula counts.
void place_free_field_arrays(zqengine_work_area& w, array_builder& b) {
  const size_t frame = 2 * static_cast<size_t>(w.block_size);
  b.take(w.input_ring, static_cast<size_t>(w.ring_length));
  b.take_table(w.input_spectra, w.hrir_partitions);
  b.skip_to_boundary();
  b.take_frames(w.input_spectra, w.hrir_partitions, w.block_size);
  for (zqengine_complex** f :
       {&w.input_frame, &w.input_frame_spectrum, &w.previous_output, &w.current_output, &w.previous_accumulator,
        &w.current_accumulator, &w.partition_frame, &w.partition_spectrum}) {
    b.take(*f, frame, ZQ_ARRAY_FFT);
  }
}

// Cepstrum window (1 at 0 and N, 2 between, 0 above N) and the band cosines
// cos(pi i j / 48) / 48, used by the band filters' minimum-phase design.
void fill_fixed_tables(zqengine_work_area& w) {
  const int32_t n = w.block_size;
  w.cepstrum_window[0] = 1.0f;
  for (int32_t i = 1; i < n; ++i) w.cepstrum_window[i] = 2.0f;
  w.cepstrum_window[n] = 1.0f;  // N + 1 .. 2N - 1 stay 0
  for (int32_t i = 0; i < kCosineRows; ++i) {
    for (int32_t j = 0; j < ZQENGINE_BANDS; ++j) {
      w.band_cosines[i][j] = static_cast<float>(std::cos(kPi * i * j / ZQENGINE_BANDS) / ZQENGINE_BANDS);
    }
  }
}

int32_t make_plan(fftwf_plan& plan, int32_t block_size, zqengine_complex* in, zqengine_complex* out, int sign) {
  plan = _fft_plan_dft_1d(2 * block_size, in, out, sign);
  return plan != nullptr ? ZQENGINE_OK : ZQENGINE_ERR_FFT_PLAN;
}

int32_t make_room_plans(zqengine_work_area& w) {
  zqengine_complex** s = w.scratch_spectra;
  const int32_t n = w.block_size;
  const struct {
    fftwf_plan* plan;
    int from, to, sign;
  } plans[] = {{&w.plan_s0_to_s1, 0, 1, FFTW_FORWARD},  {&w.plan_s3_to_s2, 3, 2, FFTW_BACKWARD},
               {&w.plan_s5_to_s4, 5, 4, FFTW_BACKWARD}, {&w.plan_s6_to_s7, 6, 7, FFTW_FORWARD},
               {&w.plan_s7_to_s6, 7, 6, FFTW_BACKWARD}, {&w.plan_s8_to_s9, 8, 9, FFTW_FORWARD},
               {&w.plan_s9_to_s8, 9, 8, FFTW_BACKWARD}};
  for (const auto& p : plans) {
    const int32_t status = make_plan(*p.plan, n, s[p.from], s[p.to], p.sign);
    if (status != ZQENGINE_OK) return status;
  }
  return ZQENGINE_OK;
}

int32_t make_free_field_plans(zqengine_work_area& w) {
  const int32_t n = w.block_size;
  int32_t status = make_plan(w.plan_partition_forward, n, w.partition_frame, w.partition_spectrum, FFTW_FORWARD);
  if (status == ZQENGINE_OK) {
    status = make_plan(w.plan_input_forward, n, w.input_frame, w.input_frame_spectrum, FFTW_FORWARD);
  }
  if (status == ZQENGINE_OK) {
    status = make_plan(w.plan_previous_backward, n, w.previous_accumulator, w.previous_output, FFTW_BACKWARD);
  }
  if (status == ZQENGINE_OK) {
    status = make_plan(w.plan_current_backward, n, w.current_accumulator, w.current_output, FFTW_BACKWARD);
  }
  return status;
}

// 31-bit seed of the delay-jitter generator: bits 16..30 from the low 15 bits
// of one draw, bits 0..14 from the low 15 bits of the next.
int32_t draw_jitter_seed() {
  const int32_t high = std::rand() & 0x7FFF;
  const int32_t low = std::rand() & 0x7FFF;
  return (high << 16) | low;
}

// Builds every array, table and plan of a work area described by w's sizes.
int32_t build_work_area(zqengine_work_area& w, int32_t hrir_length, float* pool) {
  array_builder builder(pool);
  if (w.room_mode == 0) {
    place_free_field_arrays(w, builder);
    if (builder.failed()) return ZQENGINE_ERR_NO_MEMORY;
    const int32_t status = make_free_field_plans(w);
    if (status != ZQENGINE_OK) return status;
    w.spectrum_slot = w.hrir_partitions - 1;
  } else {
    place_room_arrays(w, builder, hrir_length);
    if (builder.failed()) return ZQENGINE_ERR_NO_MEMORY;
    fill_fixed_tables(w);
    const int32_t status = make_room_plans(w);
    if (status != ZQENGINE_OK) return status;
    w.spectrum_slot = w.response_partitions - 1;
  }
  w.started = 0;
  w.snapshot_taken = 0;
  w.samples_in = 0;
  w.support_copy_kept = 0;
  w.support_ahead_state = ZQENGINE_AHEAD_NONE;
  w.support_ahead_next = 0;
  w.support_ahead_present = 0;
  return ZQENGINE_OK;
}

}  // namespace

extern "C" int32_t _zqengine_query_work_area_mempool_size(zqengine_config* cfg, const zqengine_hrtf_data* hrtf,
                                                          uint32_t* size) {
  if (cfg == nullptr || hrtf == nullptr || size == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  const int32_t status = _check_configuration(cfg);
  if (status != ZQENGINE_OK) return status;
  return _work_area_pool_size(cfg->room_mode, cfg->block_size, cfg->response_length, cfg->max_order, hrtf->hrir_length,
                              size);
}

extern "C" int32_t _zqengine_prepare_work_area(zqengine_config* cfg, zqengine_work_area* work,
                                               const zqengine_hrtf_data* hrtf, float* pool) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (cfg == nullptr || work == nullptr || hrtf == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  work->kind_tag = 0;  // marked ready again only by a successful build
  if (hrtf->kind_tag != ZQENGINE_TAG_HRTF_DATA) return ZQENGINE_ERR_HRTF_NOT_READY;
  int32_t status = _check_configuration(cfg);
  if (status != ZQENGINE_OK) return status;
  // The size the query reports bounds every array and count below: a work
  // area whose pool would not fit 32 bits is refused before anything is made,
  // so ring_length, lattice_bytes and the partition counts all fit int32.
  uint32_t pool_size = 0;
  status = _work_area_pool_size(cfg->room_mode, cfg->block_size, cfg->response_length, cfg->max_order,
                                hrtf->hrir_length, &pool_size);
  if (status != ZQENGINE_OK) return status;

  // Built in a fresh record and copied out whole on success; a failure
  // releases what it made (pool arrays are only forgotten) and leaves the
  // caller's record untouched apart from the cleared tag.
  zqengine_work_area fresh;
  std::memset(&fresh, 0, sizeof fresh);
  const int32_t n = cfg->block_size, l = cfg->response_length, h = hrtf->hrir_length;
  fresh.owns_memory = pool == nullptr ? 1 : 0;
  fresh.block_size = n;
  fresh.response_length = l;
  fresh.exhq_output = cfg->exhq_output;
  fresh.listener_pose_mode = cfg->listener_pose_mode;
  fresh.room_mode = cfg->room_mode;
  fresh.max_order = cfg->max_order;
  fresh.hrir_length = h;  // the HRIR scratch pair and the ring are sized by it
  fresh.response_partitions = l / n;
  fresh.jitter_seed = draw_jitter_seed();
  if (fresh.room_mode == 0) {
    status = _hrir_partitions(h, n, &fresh.hrir_partitions);
    if (status != ZQENGINE_OK) return status;  // the size formula has already refused it
  } else {
    const int32_t side = 2 * fresh.max_order + 1;
    fresh.lattice_cells = side * side * side;
    fresh.lattice_bytes = _lattice_bytes_for_bound(fresh.max_order);  // what a build of this bound clears
  }
  // Fits: the ring is counted in the pool size checked above.
  fresh.ring_length = static_cast<int32_t>(_input_ring_samples(fresh.room_mode, n, l, h));

  status = build_work_area(fresh, h, pool);
  if (status != ZQENGINE_OK) {
    _release_work_area(&fresh);
    return status;
  }
  fresh.kind_tag = ZQENGINE_TAG_WORK_AREA;
  *work = fresh;
  return ZQENGINE_OK;
}

namespace {

void clear_floats(float* array, int32_t count) {
  if (array != nullptr) std::memset(array, 0, static_cast<size_t>(count) * sizeof(float));
}

}  // namespace

extern "C" int32_t _zqengine_flush_source(zqengine_config* cfg, zqengine_work_area* work) {
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t status = _open_work_area_call(cfg, work);
  if (status != ZQENGINE_OK) return status;
  if (work->room_mode == 0) {
    _clear_input_history(work);  // bounded by N and the HRIR length
    work->spectrum_slot = work->hrir_partitions - 1;
  } else {
    _forget_input_history(work);  // a room's history grows with L: marked, not cleared
    _s0_internal_copy(cfg, work);
    for (float* block : {work->block_left, work->block_right, work->extra_left, work->extra_right}) {
      clear_floats(block, work->block_size);
    }
    work->snapshot_taken = 0;
    work->spectrum_slot = work->response_partitions - 1;
  }
  work->samples_in = 0;
  work->started = 0;
  return ZQENGINE_OK;
}

// Depends only on the work area's own tag and the sizes it recorded: a
// configuration that no longer passes the checks (a NaN, a source moved out
// of the room, another block size) must not keep the arrays and plans alive.
extern "C" int32_t _zqengine_cleanup_work_area(zqengine_config* cfg, zqengine_work_area* work) {
  _diag_flush();  // lines that rendering counted are printed here, outside it
  if (cfg == nullptr || work == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  if (work->kind_tag != ZQENGINE_TAG_WORK_AREA) return ZQENGINE_ERR_WORK_AREA_NOT_READY;
  _release_work_area(work);
  work->kind_tag = 0;
  return ZQENGINE_OK;
}
