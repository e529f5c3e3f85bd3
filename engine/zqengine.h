/*
 * zqengine.h — binaural room rendering engine, public interface.
 *
 * The engine renders one sound source for a listener's two ears. It prepares a
 * set of measured head-related impulse responses (HRIRs) at the host's sample
 * rate, optionally their partitioned spectra (the HRTF hash), and a work area
 * for one source; then, block by block, it takes N mono input samples and
 * returns N left and N right output samples.
 *
 * Sections, in the order a caller meets them:
 *   1. Rules: ownership, memory and threads
 *   2. Constants
 *   3. Status codes
 *   4. HRTF bank formats (the input of step 1 below)
 *   5. Engine objects: HRTF set, HRTF hash (and the work area in section 7)
 *   6. Configuration: geometry, points, faces, occluders, configuration record
 *   7. Work area
 *   8. Rendering results and precomputed late parts: info record, tail bank
 *   9. Entry points
 *  10. Offered helper functions
 *
 * ---------------------------------------------------------------------------
 * 1. Rules: ownership, memory and threads
 * ---------------------------------------------------------------------------
 * - Every call returns a signed 32-bit status: ZQENGINE_OK (0) or one of the
 *   negative ZQENGINE_ERR_ codes; the three verify calls return 1 or 0. A call
 *   fails at its first failed test; nothing is thrown and nothing is printed
 *   for an ordinary failure.
 * - The caller owns every record. The three engine objects (zqengine_hrtf_data,
 *   zqengine_hrtf_hash, zqengine_work_area) are storage the caller provides,
 *   zero-filled before the first prepare call; their contents belong to the
 *   engine. Each begins with kind_tag (0 while unprepared, the object's
 *   ZQENGINE_TAG_ once prepared) and owns_memory.
 * - A prepare call clears kind_tag right after its null-argument tests and
 *   writes the tag as its last step, so an object is marked ready only when
 *   its prepare call succeeded. It never releases what an earlier prepare
 *   built: clean up before preparing again.
 * - Memory: a prepare call given a pool carves the object's arrays from it in
 *   a fixed order (owns_memory 0); the pool must be at least as large as the
 *   matching query call reports, aligned to 8 bytes at least (as malloc
 *   aligns; pointer tables may follow other arrays directly), and must
 *   outlive the object. Given no pool,
 *   the engine allocates every array itself (owns_memory 1) and the cleanup
 *   call releases it.
 * - Threads: the engine starts no threads. A work area is used by one thread
 *   at a time. A prepared HRTF set and its hash are never written by any call
 *   but their own prepare and cleanup: one set and hash may serve any number
 *   of work areas, also on different threads at once (for instance one set
 *   per sample rate shared by every instance of a plug-in), as long as none
 *   of them is cleaned up or prepared again while a call that was given it
 *   runs. Every FFT plan is made and destroyed under one process-wide lock
 *   inside the engine, so prepare and cleanup calls of different objects may
 *   run on different threads. Rendering calls (setup_source, submit_idata,
 *   produce_support, advance_support, produce_odata, render_direct_slice,
 *   flush_source) only execute existing plans and, with a shoebox room,
 *   allocate nothing.
 * - Internal inconsistencies that the engine survives are reported as single
 *   lines on standard output beginning "*** "; they never change a status.
 * - Arithmetic: rendering's spectrum multiply-accumulate and the two sums of
 *   the direct path rendered sample by sample (the 22-tap fractional-delay
 *   read and the head taps) run on AVX2 with fused multiply-adds where the
 *   CPU has them (chosen when the library loads), else on the baseline
 *   instructions; the two round differently, so outputs on two such machines
 *   differ in the last bits (about 1e-7 relative, well within 1e-5 of full
 *   scale). On one machine every run gives the same output.
 *
 * Calling order for one source:
 *   1. zero-fill a zqengine_hrtf_data, write its six head-and-torso values,
 *      then _zqengine_prepare_hrtf with the bank and the host rate;
 *   2. optionally _zqengine_prepare_hrtf_hash for the block size N;
 *   3. fill a zqengine_config, then _zqengine_prepare_work_area;
 *   4. _zqengine_setup_source before the first block (and to rebuild the
 *      static part);
 *   5. per block of N samples: _zqengine_submit_idata,
 *      _zqengine_produce_support, _zqengine_produce_odata;
 *      between blocks, optionally _zqengine_advance_support once per host
 *      callback, to spread the next block's static-part convolution over
 *      the callbacks that complete no block (section 9);
 *      with slice_direct_path set, _zqengine_render_direct_slice renders
 *      the block's direct path (exhq_output) in slices after
 *      _zqengine_produce_odata and before the next block's submit, for
 *      instance each slice as the host plays it (section 9);
 *   6. optionally _zqengine_flush_source between blocks;
 *   7. _zqengine_cleanup_work_area, _zqengine_cleanup_hrtf_hash,
 *      _zqengine_cleanup_hrtf.
 *
 * Engine coordinates: metres, origin at the centre of the room box, x towards
 * the right wall, y towards the back wall, z towards the floor. Directions:
 * azimuth in degrees 0..360 (0 front, 90 right, 180 behind, 270 left),
 * elevation -90..90 positive upwards.
 */
#ifndef ZQENGINE_H
#define ZQENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * 2. Constants
 * ------------------------------------------------------------------------- */

// clang-format off
#define ZQENGINE_BANDS 48            /* wall, face and directivity bands; band j lies at j/96 of the sample rate */
#define ZQENGINE_MAX_ORDERS 128      /* reflection orders: length of order_gain, range of the order fields */
#define ZQENGINE_SPEED_OF_SOUND 343  /* metres per second */
#define ZQENGINE_MAX_BANK_ENTRIES 16 /* most entries in an HRTF bank */
#define ZQENGINE_MAX_CANDIDATES 15   /* most candidate HRIRs per one-degree direction cell */
// clang-format on

/* Kind tags of the three engine objects (kind_tag once prepared). */
#define ZQENGINE_TAG_HRTF_DATA 20021102
#define ZQENGINE_TAG_HRTF_HASH 20010827
#define ZQENGINE_TAG_WORK_AREA 20121212

// clang-format off
/* zqengine_work_area.support_ahead_state. */
#define ZQENGINE_AHEAD_NONE 0      /* nothing gathered ahead (set-up, flush, a block submitted twice) */
#define ZQENGINE_AHEAD_GATHERING 1 /* after produce_support: S4 gathers the next block's static part */
#define ZQENGINE_AHEAD_READY 2     /* after submit_idata: S4 holds part of this block's static part */
// clang-format on

/* Bits of zqengine_config.report_flags; other bits are ignored. */
#define ZQENGINE_FLAG_KEEP_SUPPORT 1u /* keep a time-domain copy of the static part */
#define ZQENGINE_FLAG_REPORT 2u       /* fill zqengine_info.response_end */

// clang-format off
/* Walls, the first index of zqengine_config.wall_reflectance. */
#define ZQENGINE_WALL_LEFT 0    /* opposite pairs: left/right across x, */
#define ZQENGINE_WALL_RIGHT 1
#define ZQENGINE_WALL_FRONT 2   /* front/back across y, */
// clang-format on
#define ZQENGINE_WALL_BACK 3
#define ZQENGINE_WALL_CEILING 4 /* ceiling/floor across z */
#define ZQENGINE_WALL_FLOOR 5
#define ZQENGINE_WALL_COUNT 6

// clang-format off
/* zqengine_info.response_end when it holds no time in seconds. */
#define ZQENGINE_INFO_FREE_FIELD (-2.0f)      /* room_mode 0: there is no room response */
#define ZQENGINE_INFO_NO_SUPPORT_COPY (-3.0f) /* report asked, but no copy of the static part kept */
#define ZQENGINE_INFO_NOT_MEASURABLE (-4.0f)  /* response too short, or no quiet run of windows found */
#define ZQENGINE_INFO_SILENT (-5.0f)          /* an ear's response has no sample above 1e-7 */
// clang-format on

/* Occluder polygons: vertex_count lies in this range. */
#define ZQENGINE_OCCLUDER_MIN_VERTICES 3
#define ZQENGINE_OCCLUDER_MAX_VERTICES 16

/* Head taps T of the direct path rendered sample by sample: at most this many. */
#define ZQENGINE_MAX_HEAD_TAPS 80

// clang-format off
/* zqengine_work_area.direct_path.state. */
#define ZQENGINE_DIRECT_NONE 0  /* no direct path to slice: later slices are silent */
#define ZQENGINE_DIRECT_BEGUN 1 /* _zqengine_produce_odata began this block's direct path for slicing */
// clang-format on

/* Tail bank layout (section 8). */
#define ZQENGINE_TAIL_RECORD_HEADER_BYTES 256
#define ZQENGINE_TAIL_MAX_PARTITIONS 192

/* ---------------------------------------------------------------------------
 * 3. Status codes (int32). No other values are returned.
 * ------------------------------------------------------------------------- */

#define ZQENGINE_OK 0
// clang-format off
#define ZQENGINE_ERR_PROCESSING (-16640)            /* resampling gave an unexpected length; no measured HRIR near a needed direction; no direct path in a room build */
#define ZQENGINE_ERR_CONFIG_RANGE (-16641)          /* a configuration field out of range; a pool size that does not fit the size output */
#define ZQENGINE_ERR_NO_MEMORY (-16642)             /* an allocation failed, or the decompressor could not start */
#define ZQENGINE_ERR_FFT_PLAN (-16643)              /* an FFT plan could not be made */
#define ZQENGINE_ERR_BANK_FORMAT (-16645)           /* bank shorter than 64 bytes, wrong magic, entry table or payload past its end */
#define ZQENGINE_ERR_TOO_MANY_CANDIDATES (-16646)   /* more than 15 candidates per direction cell */
#define ZQENGINE_ERR_BAD_INSTANCE (-16647)          /* _zqengine_exit given a word without the fixed pattern */
#define ZQENGINE_ERR_WORK_AREA_MISMATCH (-16648)    /* work area built for another block size, response length, exhq_output or room_mode, or too small a max_order */
#define ZQENGINE_ERR_OUTSIDE_ROOM (-16649)          /* shoebox room and source_position outside it */
#define ZQENGINE_ERR_FACE_VERTICES (-16651)         /* face with fewer than three vertices, or not flat */
#define ZQENGINE_ERR_BAD_HRTF_DATA (-16656)         /* no bank entries, or a malformed inner container */
#define ZQENGINE_ERR_CORRUPT_DATA (-16657)          /* compressed stream did not end properly, or CRC-32 mismatch */
#define ZQENGINE_ERR_RATE_UNAVAILABLE (-16658)      /* no entry at the wanted rate and the nearest is not allowed */
#define ZQENGINE_ERR_UNSUPPORTED_FORMAT (-16659)    /* bare HRTF container given where a bank is expected, or a bank this build cannot read */
#define ZQENGINE_ERR_HRTF_NOT_READY (-16660)        /* HRTF set without its tag */
#define ZQENGINE_ERR_HASH_NOT_READY (-16661)        /* HRTF hash given but without its tag */
#define ZQENGINE_ERR_WORK_AREA_NOT_READY (-16662)   /* work area without its tag */
#define ZQENGINE_ERR_NAN (-16663)                   /* NaN or infinity in a checked field or face vertex, NaN in an occluder */
#define ZQENGINE_ERR_NULL_ARGUMENT (-16664)         /* a required pointer is null */
#define ZQENGINE_ERR_TOO_MANY_ENTRIES (-16665)      /* bank lists more than 16 entries */
#define ZQENGINE_ERR_OCCLUDER_VERTICES (-16666)     /* occluder vertex count outside 3..16 */
#define ZQENGINE_ERR_OCCLUDER_DEGENERATE (-16667)   /* occluder normal shorter than 1e-7 */
#define ZQENGINE_ERR_OCCLUDER_NOT_PLANAR (-16668)   /* occluder vertex 1e-7 or more off its plane */
#define ZQENGINE_ERR_NOT_BLOCK_MULTIPLE (-16669)    /* HRIR length at least the block size but not a multiple of it */
#define ZQENGINE_ERR_HASH_MISMATCH (-16672)         /* hash made for another block size, rate, HRIR length or count */
#define ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH (-16674)   /* negative occluder edge width */
// clang-format on

/* ---------------------------------------------------------------------------
 * 4. HRTF bank formats (little-endian byte layouts; the records match them
 *    byte for byte on little-endian machines). The bank is produced by the
 *    project's bank tool.
 * ------------------------------------------------------------------------- */

/* Bank: this header, entry_count entries at byte 64 + 16k, then payloads. */
typedef struct zqengine_bank_header {
  // clang-format off
  char magic[8];                    /* "TFBCwqm1" */
  int32_t entry_count;              /* 1..16 */
  int32_t spare_word;               /* never read */
  uint8_t reserved[48];             /* zero, not read */
} zqengine_bank_header;             /* 64 bytes */
// clang-format on

typedef struct zqengine_bank_entry {
  // clang-format off
  int32_t sample_rate;    /* Hz of the entry's HRIRs */
  int32_t payload_offset; /* bytes from the bank's start */
  int32_t payload_size;   /* bytes */
  uint32_t check_value;   /* CRC-32 of the restored inner container with its crc32 field zeroed; also seeds the scrambler */
} zqengine_bank_entry;    /* 16 bytes */
// clang-format on

/* Inner container (a payload once unscrambled and, when it starts "BZh9",
 * decompressed). This header is followed by, with C = hrir_count,
 * S = hrir_length and D = candidates_per_cell:
 *   offset 64:              double elevations[C]     degrees, positive upwards
 *   offset 64 + 8C:         double azimuths[C]       degrees 0..360
 *   offset 64 + 16C:        int16  samples[C][S][2]  (left, right) pairs
 *   offset 64 + 16C + 4CS:  int16  direction_table[360][180][D]
 *                           (azimuth cell, elevation cell = elevation + 90) */
typedef struct zqengine_hrtf_container {
  // clang-format off
  char magic[8];                    /* "HRTFwqm2" ("HRTFwqm1" is an older layout, refused) */
  int32_t hrir_count;               /* C, measured directions (HRIR pairs) */
  int32_t sample_rate;              /* Hz; equals the bank entry's rate */
  int32_t hrir_length;              /* S, samples per HRIR as stored */
  uint32_t crc32;                   /* CRC-32 of the whole container with this field zero */
  float sample_gain;                /* sample value = int16 x sample_gain x 2^-15 */
  int32_t candidates_per_cell;      /* D, 1..15 */
  uint8_t reserved[32];             /* zero, not read */
} zqengine_hrtf_container;          /* 64 bytes */
// clang-format on

/* ---------------------------------------------------------------------------
 * 5. Engine objects: HRTF set and HRTF hash
 * ------------------------------------------------------------------------- */

/* HRTF set. The caller zero-fills it and writes the six head-and-torso values
 * (head_radius .. torso_reflection) before _zqengine_prepare_hrtf, which
 * leaves them untouched. C = hrir_count, H = hrir_length, T = head_taps,
 * D = candidates_per_cell. */
typedef struct zqengine_hrtf_data {
  // clang-format off
  int32_t kind_tag;            /* ZQENGINE_TAG_HRTF_DATA once prepared */
  int32_t owns_memory;         /* 1: no pool, the engine allocated the arrays; 0: carved from the pool */
  int32_t hrir_count;          /* C */
  int32_t sample_rate;         /* Hz, the working rate the HRIRs were resampled to */
  int32_t hrir_length;         /* H, samples per HRIR at the working rate */
  int32_t candidates_per_cell; /* D, 1..15 */
  int32_t head_taps;           /* T, samples per head (12..80 by working rate) */
  int16_t* direction_table;    /* [360][180][D] candidate direction indices */
  double* elevations;          /* [C] degrees, positive upwards */
  double* azimuths;            /* [C] degrees 0..360 */
  float* onsets_left;          /* [C] onset sample index of each left HRIR (always engine-allocated) */
  float* onsets_right;         /* [C] onset sample index of each right HRIR (always engine-allocated) */
  float** hrirs_left;          /* [C] pointers to H floats */
  float** hrirs_right;         /* [C] pointers to H floats */
  float** heads_left;          /* [C] pointers to T floats: left HRIR from its onset on (always engine-allocated) */
  float** heads_right;         /* [C] pointers to T floats (always engine-allocated) */
  double head_radius;          /* metres (head-and-torso model) */
  double torso_radius;         /* metres */
  double neck_height;          /* metres */
  double alpha_min;            /* minimum of the head-shadow factor */
  double theta_min;            /* radians, angle of that minimum */
  double torso_reflection;     /* torso reflection coefficient */
  double* direction_vectors;   /* [C][3] unit vector of each measured direction in the head-and-torso
  // clang-format on
                                  model's frame (x right, y up, z front), made once by preparation
                                  (always engine-allocated); null in a set made otherwise: direction
                                  lookups then work them out from the angles */
} zqengine_hrtf_data;

/* HRTF hash: every HRIR pair of one HRTF set as partitioned spectra for one
 * block size N. Q = H/N partitions per HRIR, 1 when H < N. */
typedef struct zqengine_hrtf_hash {
  // clang-format off
  int32_t kind_tag;    /* ZQENGINE_TAG_HRTF_HASH once prepared */
  int32_t owns_memory; /* 1: no pool; 0: carved from the pool */
  int32_t block_size;  /* N the hash was made for */
  int32_t sample_rate; /* the HRTF set's sample_rate, Hz */
  int32_t hrir_length; /* the HRTF set's hrir_length H */
  int32_t hrir_count;  /* the HRTF set's hrir_count C */
  float*** spectra;    /* [C][Q] pointers to 2N complex floats (4N floats, real and imaginary interleaved);
  // clang-format on
                          spectrum j of direction k holds HRIR partition Q-1-j, left ear real, right ear imaginary */
} zqengine_hrtf_hash;

/* ---------------------------------------------------------------------------
 * 6. Configuration
 * ------------------------------------------------------------------------- */

/* The scene pose: 21 doubles, engine coordinates. */
typedef struct zqengine_geometry {
  // clang-format off
  double room_size[3];         /* metres: shoebox width (x), length (y), height (z); each > 0 */
  double source_position[3];   /* metres; with no faces within +-room_size/2 on each axis */
  double listener_position[3]; /* metres: head centre in room coordinates */
  double reserved_vector[3];   /* read by no rendering path; leave 0 */
  double listener_offset[3];   /* metres: pose mode 2 adds it to listener_position; mode 0 takes it off source_position */
  double pose_rotation[3];     /* radians: the three angles of the pose rotation */
  double pose_translation[3];  /* metres: added after the rotation */
  // clang-format on
} zqengine_geometry;

/* Point, vertex and image-source record; linked through next. */
typedef struct zqengine_vecpnt {
  // clang-format off
  double x, y, z;               /* metres */
  int32_t flag;                 /* non-zero = valid */
  struct zqengine_vecpnt* next; /* next record or null */
  // clang-format on
} zqengine_vecpnt;

/* Planar face of a room (caller-owned list hung on zqengine_config.faces). */
typedef struct zqengine_face {
  // clang-format off
  int32_t obstructing;              /* non-zero = also blocks paths that cross it; every face reflects */
  zqengine_vecpnt* normal;          /* unit normal, set by _zqengine_assign_normal */
  double plane_offset;              /* metres: normal . first vertex */
  zqengine_vecpnt* vertices;        /* convex polygon, at least three vertices */
  struct zqengine_face* next;       /* next face or null */
  double bands[ZQENGINE_BANDS];     /* reflection coefficient per band, fraction */
  // clang-format on
} zqengine_face;

/* Occluding polygon (caller-owned list hung on zqengine_config.occluders).
 * Vertex arrays hold vertex_count used entries. */
typedef struct zqengine_occluder {
  // clang-format off
  int32_t vertex_count;                               /* 3..16 */
  double axis_u[3], axis_v[3], axis_w[3];             /* projection basis of the plane (engine-filled) */
  double normal[3];                                   /* unit normal (engine-filled) */
  double plane_offset;                                /* metres: normal . first vertex */
  int32_t active;                                     /* non-zero = takes part */
  double transmission;                                /* fraction well inside the polygon: 0 opaque, 1 transparent */
  double edge_width;                                  /* metres, soft edge zone; not negative */
  double vertex_x[ZQENGINE_OCCLUDER_MAX_VERTICES];    /* metres, as the caller gives them */
  double vertex_y[ZQENGINE_OCCLUDER_MAX_VERTICES];
  double vertex_z[ZQENGINE_OCCLUDER_MAX_VERTICES];
  double placed_x[ZQENGINE_OCCLUDER_MAX_VERTICES];    /* metres, after the pose transform of the current build */
  double placed_y[ZQENGINE_OCCLUDER_MAX_VERTICES];
  double placed_z[ZQENGINE_OCCLUDER_MAX_VERTICES];
  double plane_u[ZQENGINE_OCCLUDER_MAX_VERTICES];     /* placed vertices in the projection basis */
  double plane_v[ZQENGINE_OCCLUDER_MAX_VERTICES];
  double plane_w[ZQENGINE_OCCLUDER_MAX_VERTICES];
  struct zqengine_occluder* next;                     /* next occluder or null */
  // clang-format on
} zqengine_occluder;

/* What to render. The caller zero-fills, fills and passes it to every call
 * that touches a work area; the engine reads it anew on every call. Passed
 * non-const: the checks clamp wall_reflectance in place and a room render with
 * exhq_output set changes order_gain[0] for the duration of the call.
 * "checked" fields must be finite (NaN or infinity gives ZQENGINE_ERR_NAN;
 * wall coefficients: NaN only, infinities clamp). */
typedef struct zqengine_config {
  // clang-format off
  int32_t block_size;           /* N samples per submit/produce call: > 0, even; transforms have 2N points */
  int32_t split_order;          /* 1..128: first order of the static part; orders below it are rebuilt every block */
  int32_t top_order;            /* 1..128: the static part holds orders split_order..top_order-1 */
  int32_t max_order;            /* 1..128, >= split_order and top_order: sizes the image lattice of the work area */
  int32_t response_length;      /* L samples: > 0, multiple of block_size */
  uint32_t report_flags;        /* ZQENGINE_FLAG_ bits */
  int32_t room_mode;            /* 0 free field (direct path only), 1 room with reflections */
  int32_t interpolate_direct;   /* 0 or 1: direct path mixed from the three nearest measured directions */
  int32_t listener_pose_mode;   /* 0 or 2: how the listener pose enters the image sources */
  int32_t source_directivity;   /* any; non-zero = per-band source directivity facing source_orientation */
  double source_orientation;    /* degrees, checked: facing direction of the source */
  double distance_softening;    /* metres, checked: gain = 1/sqrt(softening^2 + max(min_distance, d)^2) */
  double min_distance;          /* metres, checked: lower bound of the path length in that law */
  double max_distance;          /* metres (E), checked: room render fades from 0.75 E, silent from E */
  double reserved_double;       /* not checked, read by no call; leave 0 */
  int32_t crossfade_length;     /* samples, 0..block_size: cross-fade with the previous block's render */
  int32_t exhq_output;          /* 0..2: non-zero = direct path rendered sample by sample (1 and 2 alike) */
  double support_gain;          /* linear, checked: gain of the static part's convolution */
  double direct_gain;           /* linear, checked: direct path gain in room_mode 0 */
  double delay_jitter;          /* fraction 0..1: reflection delays vary by up to +-delay_jitter/10 */
  double wall_mixing;           /* fraction 0..1 (Z): share of the four adjacent walls in a reflection's bands */
  double reserved_ratio;        /* fraction 0..1, range-checked, read by no rendering path */
  double tail_shelf_gain;       /* dB, not checked: high shelf over the static part; 0 = none */
  double tail_shelf_frequency;  /* Hz, not checked: corner frequency of that shelf */
  zqengine_geometry geometry;   /* checked: the scene pose; every call copies it into the work area */
  double wall_reflectance[ZQENGINE_WALL_COUNT][ZQENGINE_BANDS]; /* fraction per wall and band, 0 Hz to Nyquist;
  // clang-format on
                                                                   not NaN; clamped to 0..1 in place */
  // clang-format off
  double order_gain[ZQENGINE_MAX_ORDERS]; /* linear, checked: gain per reflection order; [0] is the direct path */
  zqengine_face* faces;         /* null = shoebox room from room_size; else a room of planar faces */
  zqengine_occluder* occluders; /* null or a linked list of occluding polygons */
  const float* output_filter;   /* null or 2N complex floats (4N floats, interleaved) multiplied into every
  // clang-format on
                                   block's output spectrum */
  int32_t slice_direct_path;    /* any; non-zero = _zqengine_produce_odata leaves the direct path that
                                   exhq_output renders sample by sample out of its output and begins it for
                                   _zqengine_render_direct_slice (section 9) */
} zqengine_config;

/* ---------------------------------------------------------------------------
 * 7. Work area: everything one source needs while it is rendered. Storage the
 *    caller supplies zero-filled; contents engine-owned. N = block_size,
 *    L = response_length, P = L/N, H = the HRTF set's hrir_length,
 *    Q = hrir_partitions. Complex frames hold 2N points.
 * ------------------------------------------------------------------------- */

/* One complex float: real, imaginary (the FFT library's layout). */
typedef float zqengine_complex[2];

/* Opaque FFT plan (the FFT library's plan handle). */
struct fftwf_plan_s;

/* One ear of the direct path rendered sample by sample, between slices
 * (T = head_taps): a time-varying FIR over the delayed input. */
typedef struct zqengine_direct_ear {
  // clang-format off
  double delay_start;                         /* samples: the ear's delay at the block's first sample */
  double delay_step;                          /* samples per sample */
  float coefficients[ZQENGINE_MAX_HEAD_TAPS]; /* [T] head x gain for the next sample; 0 past T */
  float increments[ZQENGINE_MAX_HEAD_TAPS];   /* [T] added to coefficients after each sample; 0 past T */
  float history[2 * ZQENGINE_MAX_HEAD_TAPS];  /* delayed input, newest first from slot, each value at slot and
                                                 slot + T; 0 past 2T */
  int32_t slot;                               /* 0..T-1: where the next sample's delayed input goes */
  // clang-format on
} zqengine_direct_ear;

/* The current block's direct path between slices (slice_direct_path). */
typedef struct zqengine_direct_path {
  // clang-format off
  int32_t state;             /* ZQENGINE_DIRECT_ value */
  int32_t next;              /* 0..N: the first sample the next slice renders */
  int32_t head_taps;         /* T of the HRTF set it was begun with */
  float output_gain;         /* linear: order_gain[0] in a room, 1 in free field */
  zqengine_direct_ear ears[2]; /* left, right */
  // clang-format on
} zqengine_direct_path;

/* Planar-face search records, engine-owned and engine-defined. */
struct zqengine_image_node;
struct zqengine_chain_entry;

typedef struct zqengine_work_area {
  // clang-format off
  int32_t kind_tag;            /* ZQENGINE_TAG_WORK_AREA once prepared */
  int32_t owns_memory;         /* 1: no pool; 0: carved from the pool */
  int32_t block_size;          /* N of the configuration it was built for */
  int32_t response_length;     /* L of that configuration */
  int32_t exhq_output;         /* that configuration's exhq_output */
  int32_t listener_pose_mode;  /* copied from the configuration by every room-mode call */
  int32_t room_mode;           /* that configuration's room_mode */
  int32_t max_order;           /* that configuration's max_order */
  int32_t all_walls_hard;      /* 1 when every wall's 48 coefficients equal that wall's first */
  int32_t response_partitions; /* P = L/N */
  int32_t hrir_partitions;     /* room mode 0: Q = H/N, 1 when H < N */
  int32_t hrir_length;         /* samples: H of the HRTF set it was built for; set-up and rendering refuse
                                  a set with another H (ZQENGINE_ERR_WORK_AREA_MISMATCH) */
  int32_t lattice_cells;       /* (2 max_order + 1)^3 */
  int32_t lattice_bytes;       /* lattice_cells div 8 + 1 */
  int32_t snapshot_taken;      /* 1 once previous_geometry holds a geometry */
  int32_t ring_length;         /* samples in input_ring: 2L (room mode 1), 2 max(N, H) (room mode 0), or
                                  N + H + 92 (+ L in a room) rounded up to whole blocks when that is longer */
  int32_t support_copy_kept;   /* 1 when support_copy_left/right hold the static part */
  int32_t spectrum_slot;       /* delay-line position 0..spectra-1: starts at (spectra - 1), +1 per block, wrapping */
  int32_t samples_in;          /* input ring write position 0..ring_length-1: samples taken since set-up or
                                  the last flush, modulo ring_length */
  int32_t flushed_blocks;      /* blocks, 0..ring_length/N: how much of the history still holds input from
                                  before the last flush (room mode 1; 0 in free field and after set-up).
                                  A flush sets ring_length/N, each submitted block takes one off. Every
                                  read takes that input as silence: the oldest flushed_blocks x N samples
                                  of input_ring and the input spectra of ring_length/N - flushed_blocks
                                  blocks ago and older (the newest is 0 blocks ago) */
  int32_t started;             /* 1 once a block has been produced */
  int32_t jitter_last;         /* delay-jitter generator: previous output */
  int32_t jitter_state;        /* generator state */
  int32_t jitter_seed;         /* 31-bit seed drawn at preparation; a caller that wants reproducible
  // clang-format on
                                  jitter may replace it (1..2^31-2) before set-up: every build starts
                                  the generator from it */
  int32_t jitter_table[32];    /* shuffle table */

  // clang-format off
  /* Room-mode-1 plans on scratch_spectra S0..S9 (forward: exponent sign -1). */
  struct fftwf_plan_s* plan_s0_to_s1;   /* forward */
  struct fftwf_plan_s* plan_s3_to_s2;   /* backward */
  struct fftwf_plan_s* plan_s5_to_s4;   /* backward */
  struct fftwf_plan_s* plan_s6_to_s7;   /* forward */
  struct fftwf_plan_s* plan_s7_to_s6;   /* backward */
  struct fftwf_plan_s* plan_s8_to_s9;   /* forward */
  struct fftwf_plan_s* plan_s9_to_s8;   /* backward */
  /* Room-mode-0 plans. */
  struct fftwf_plan_s* plan_partition_forward; /* partition_frame -> partition_spectrum */
  struct fftwf_plan_s* plan_input_forward;     /* input_frame -> input_frame_spectrum */
  struct fftwf_plan_s* plan_previous_backward; /* previous_accumulator -> previous_output */
  struct fftwf_plan_s* plan_current_backward;  /* current_accumulator -> current_output */
  // clang-format on

  // clang-format off
  float* cepstrum_window;            /* [2N]: 1 at 0 and N, 2 at 1..N-1, 0 above N */
  float (*band_cosines)[ZQENGINE_BANDS]; /* [96][48]: cos(pi i j / 48) / 48 */
  float* block_left;                 /* [N] room render of the current block */
  float* block_right;                /* [N] */
  float* extra_left;                 /* [N] high-quality direct path or previous-geometry render */
  float* extra_right;                /* [N] */
  float* input_ring;                 /* [ring_length] past input samples */
  float* response_left;              /* [L] response being built, time-reversed (element L-1-t holds time t) */
  float* response_right;             /* [L] */
  float* support_copy_left;          /* [L] kept time-domain static part, time-reversed */
  float* support_copy_right;         /* [L] */
  float* hrir_left;                  /* [H] HRIR scratch pair */
  float* hrir_right;                 /* [H] */
  float* fir_scratch;                /* [H] band-filter convolution scratch */
  float* band_taps;                  /* [96] band FIR being applied */
  double source_heading;             /* degrees: facing used for directivity during a build */
  double max_path_length;            /* metres: longest path a planar-face search keeps */
  double direct_distance_now;        /* metres, -1 when there is no direct path */
  double direct_elevation_now;       /* degrees */
  double direct_azimuth_now;         /* degrees 0..360 */
  zqengine_geometry* previous_geometry; /* the previous block's geometry */
  zqengine_geometry* spare_geometry;    /* swap space */
  zqengine_geometry* current_geometry;  /* the geometry of the current call */
  float previous_gain;               /* linear, previous block's gain (1 before the first block) */
  float current_gain;                /* linear, this block's gain */
  zqengine_complex** scratch_spectra; /* [10] pointers to 2N-point frames S0..S9; S4 holds the next
  // clang-format on
                                         block's static part while _zqengine_advance_support gathers it */
  // clang-format off
  zqengine_complex** support_spectra; /* [P] pointers to 2N-point frames: static part, stored partition j */
  zqengine_complex** input_spectra;   /* [P] (room mode 0: [Q]) pointers to 2N-point frames: input delay line */
  zqengine_complex* partition_frame;      /* room mode 0: [2N] */
  zqengine_complex* partition_spectrum;   /* room mode 0: [2N] */
  zqengine_complex* input_frame;          /* room mode 0: [2N] last 2N input samples, oldest first */
  zqengine_complex* input_frame_spectrum; /* room mode 0: [2N] */
  zqengine_complex* previous_accumulator; /* room mode 0: [2N] */
  zqengine_complex* current_accumulator;  /* room mode 0: [2N] */
  zqengine_complex* previous_output;      /* room mode 0: [2N] */
  zqengine_complex* current_output;       /* room mode 0: [2N] */
  double previous_direction[3];      /* room mode 0: metres, the previous block's source position */
  double current_direction[3];       /* room mode 0: metres, this block's source position */
  uint8_t* lattice_bits;             /* [lattice_bytes] visited set of the image lattice */
  uint8_t* support_present;          /* [P] non-zero where the static part has content (forward-time partition) */
  uint8_t* touched_partitions;       /* [P] 1 where a build wrote (forward-time partition) */
  struct zqengine_image_node* image_tree;     /* planar-face search tree, null outside a search */
  struct zqengine_chain_entry* visible_images; /* planar-face result list, null outside a build */
  /* The static part's convolution for the next block, gathered ahead in S4
  // clang-format on
     (_zqengine_advance_support); room mode 1. */
  // clang-format off
  int32_t support_ahead_state;   /* ZQENGINE_AHEAD_ value */
  int32_t support_ahead_next;    /* S4 holds stored partitions 0..next-1 (present ones), 0..P-1 */
  int32_t support_ahead_present; /* present stored partitions among 0..P-2: the work to spread */
  zqengine_direct_path direct_path; /* this block's direct path while it is rendered in slices */
  // clang-format on
} zqengine_work_area;

/* ---------------------------------------------------------------------------
 * 8. Rendering results and precomputed late parts
 * ------------------------------------------------------------------------- */

/* Filled by _zqengine_produce_odata when given a non-null pointer. */
typedef struct zqengine_info {
  // clang-format off
  float response_end;     /* seconds, or one of the ZQENGINE_INFO_ values */
  float direct_distance;  /* metres, -1 when there is no direct path */
  float direct_elevation; /* degrees, positive upwards */
  float direct_azimuth;   /* degrees 0..360: 0 front, 90 right, 180 behind, 270 left */
  // clang-format on
} zqengine_info;

/* A tail bank is a byte block of tail records laid end to end
 * (little-endian); its size in bytes is passed beside it. One record is this
 * 256-byte header followed, for each non-zero byte among the first P of
 * partition_mask (in increasing j), by 2N complex float32 values: the
 * spectrum that support_spectra[j] takes. */
typedef struct zqengine_tail_record {
  // clang-format off
  int32_t block_size;          /* N the spectra were made for */
  int32_t response_length;     /* samples */
  int32_t split_order;         /* first order of the static part */
  int32_t top_order;           /* exclusive upper order */
  int32_t reserved_words[3];   /* not read */
  float room_size[3];          /* metres (x, y, z) */
  float wall_coefficients[ZQENGINE_WALL_COUNT]; /* band 0 of each wall's reflectance, wall order */
  uint8_t partition_mask[ZQENGINE_TAIL_MAX_PARTITIONS]; /* byte j: support_spectra[j] present */
  // clang-format on
} zqengine_tail_record; /* 256 bytes */

/* The bank as a whole: bytes, each record starting with a zqengine_tail_record. */
typedef uint8_t zqengine_tail_bank;

/* ---------------------------------------------------------------------------
 * 9. Entry points, in the order a caller uses them. Pointers marked
 *    "optional" may be null; a null required pointer gives
 *    ZQENGINE_ERR_NULL_ARGUMENT. A caller that drops a status is warned at
 *    compile time; where dropping one is meant, cast the call to void.
 * ------------------------------------------------------------------------- */

#if defined(__cplusplus) && __cplusplus >= 201703L
#define ZQENGINE_MUST_USE [[nodiscard]]
#elif defined(__GNUC__)
#define ZQENGINE_MUST_USE __attribute__((warn_unused_result))
#else
#define ZQENGINE_MUST_USE
#endif

/* Writes 5, 3 and 20220318; with any null pointer writes nothing. */
ZQENGINE_MUST_USE int32_t _zqengine_get_version(int32_t* major, int32_t* minor, int32_t* build);
/* Writes "build date Mar 23 2022 15:53:22" and its terminator (32 bytes). */
ZQENGINE_MUST_USE int32_t _zqengine_get_timestamp(char* text);
/* Seeds rand() from the clock, then from seed when non-zero, and stores a new
 * instance word (random apart from a fixed bit pattern). */
ZQENGINE_MUST_USE int32_t _zqengine_init(int32_t* instance_word, int32_t seed);
/* Checks the word's pattern (else ZQENGINE_ERR_BAD_INSTANCE), sets it to 0 and
 * makes the FFT library forget its accumulated wisdom. */
ZQENGINE_MUST_USE int32_t _zqengine_exit(int32_t* instance_word);

/* 1 when non-null and tagged as that object, else 0 (not a status). */
ZQENGINE_MUST_USE int32_t _zqengine_verify_hrtf_data(const zqengine_hrtf_data* hrtf /* optional */);
ZQENGINE_MUST_USE int32_t _zqengine_verify_hrtf_hash(const zqengine_hrtf_hash* hash /* optional */);
ZQENGINE_MUST_USE int32_t _zqengine_verify_work_area(const zqengine_work_area* work /* optional */);

/* HRTF set from a bank in memory (bank_size bytes) at sample_rate Hz;
 * allow_nearest non-zero takes the nearest rate when none matches. The query
 * writes the pool size in bytes. The bank is read where it lies and never
 * written (it may be read-only memory, such as data compiled into the
 * program); the set keeps no pointer into it, so it need only outlive the
 * call. */
ZQENGINE_MUST_USE int32_t _zqengine_query_hrtf_mempool_size(const void* bank, int32_t bank_size, int32_t sample_rate,
                                                            int32_t allow_nearest, int32_t* size);
ZQENGINE_MUST_USE int32_t _zqengine_prepare_hrtf(const void* bank, int32_t bank_size, int32_t sample_rate,
                                                 int32_t allow_nearest, zqengine_hrtf_data* hrtf,
                                                 void* pool /* optional */);
ZQENGINE_MUST_USE int32_t _zqengine_cleanup_hrtf(zqengine_hrtf_data* hrtf);

/* HRTF hash of a prepared set for block_size N. The query writes the pool size in bytes. */
ZQENGINE_MUST_USE int32_t _zqengine_query_hrtf_hash_mempool_size(const zqengine_hrtf_data* hrtf, int32_t block_size,
                                                                 uint32_t* size);
ZQENGINE_MUST_USE int32_t _zqengine_prepare_hrtf_hash(const zqengine_hrtf_data* hrtf, int32_t block_size,
                                                      zqengine_hrtf_hash* hash, void* pool /* optional */);
ZQENGINE_MUST_USE int32_t _zqengine_cleanup_hrtf_hash(zqengine_hrtf_hash* hash);

/* Work area for a configuration. The query writes the pool size in bytes. */
ZQENGINE_MUST_USE int32_t _zqengine_query_work_area_mempool_size(zqengine_config* cfg, const zqengine_hrtf_data* hrtf,
                                                                 uint32_t* size);
ZQENGINE_MUST_USE int32_t _zqengine_prepare_work_area(zqengine_config* cfg, zqengine_work_area* work,
                                                      const zqengine_hrtf_data* hrtf, float* pool /* optional */);
/* Clears the signal history (all of it, flushed_blocks 0) and builds the
 * static part; tail_bank is null or tail_bank_size bytes of precomputed
 * static parts. */
ZQENGINE_MUST_USE int32_t _zqengine_setup_source(zqengine_config* cfg, zqengine_work_area* work,
                                                 const zqengine_hrtf_data* hrtf, const void* tail_bank /* optional */,
                                                 int32_t tail_bank_size);
/* Takes N mono input samples. */
ZQENGINE_MUST_USE int32_t _zqengine_submit_idata(zqengine_config* cfg, zqengine_work_area* work, const float* input);
/* Convolves the input history with the static part (after a flush, only
 * the stored partitions that meet input submitted since it). */
ZQENGINE_MUST_USE int32_t _zqengine_produce_support(zqengine_config* cfg, zqengine_work_area* work);
/* Spreads the next block's static-part convolution over the host's callbacks.
 * Every stored partition of the static part but the last (the one that meets
 * the newest input spectrum) meets input that is already submitted, so its
 * share of the next block can be summed before that block's input arrives.
 * A caller whose host calls it k times per block of N samples (host buffers
 * shorter than N) calls this once per host callback with slices = k, also in
 * the callback that completes a block (after its _zqengine_produce_odata),
 * or, to leave that callback to the block's own work, only in the k - 1
 * callbacks between two blocks, with slices = k - 1.
 * Each call adds the next ceil(present / slices) present partitions (present
 * = support_ahead_present) into S4, in the order _zqengine_produce_support
 * sums them; that call then adds only what is left and the newest partition.
 * The output is bit for bit the same with or without these calls, whatever
 * their number: fewer than slices leave more for _zqengine_produce_support,
 * further calls do nothing. Frame length and latency do not change.
 * Does nothing (ZQENGINE_OK) in room mode 0, with support_gain 0, before the
 * first _zqengine_produce_support after set-up or flushing, and between
 * _zqengine_submit_idata and _zqengine_produce_support. Runs after the
 * configuration checks (as _zqengine_produce_support); slices < 1 gives
 * ZQENGINE_ERR_CONFIG_RANGE. Audio thread: allocates nothing. */
ZQENGINE_MUST_USE int32_t _zqengine_advance_support(zqengine_config* cfg, zqengine_work_area* work, int32_t slices);
/* Writes N left and N right samples; fills info when given. left and right
 * hold cfg->block_size floats each and are cleared before any test, so a
 * refused call leaves silence (cfg null: nothing is written). Set-up and
 * this call refuse an HRTF set whose hrir_length is not the work area's
 * (ZQENGINE_ERR_WORK_AREA_MISMATCH, after the configuration checks). With
 * slice_direct_path and exhq_output set, the direct path rendered sample by
 * sample is left out of left and right (a free field's block is silent) and
 * begun for _zqengine_render_direct_slice instead. */
ZQENGINE_MUST_USE int32_t _zqengine_produce_odata(zqengine_config* cfg, zqengine_work_area* work,
                                                  const zqengine_hrtf_data* hrtf,
                                                  const zqengine_hrtf_hash* hash /* optional */, float* left,
                                                  float* right, zqengine_info* info /* optional */);
/* Renders samples first..end-1 of the current block's direct path rendered
 * sample by sample (exhq_output set: a free field's whole output, a room's
 * eXHQ direct path) when _zqengine_produce_odata, with slice_direct_path
 * set, left it out of its output and began it. left and right receive
 * end - first floats each (written, not added; a room's order_gain[0]
 * applied as in the block) and are cleared before any test.
 * Slices come in order: first is where the previous slice of the block
 * ended (0 for its first); their sizes are free, so a caller may render
 * each part of a block as the host plays it. Whatever the slicing, sample i
 * is the same to the bit as the unsliced block gives it (the same kernel
 * set): the direct path keeps its state between slices. It reads the input
 * ring, which must not change meanwhile: the next _zqengine_submit_idata,
 * a flush or a set-up ends the block's direct path. The block still has all
 * its input when it is played, so the latency stays one block.
 * Silence and ZQENGINE_OK when the block has no such path (slice_direct_path
 * or exhq_output clear, the block refused, silent beyond max_distance or its
 * path not renderable, or ended); ZQENGINE_ERR_CONFIG_RANGE (silence) for
 * first < 0, end < first, end > N, or a slice out of order. Runs after the
 * configuration checks. Audio thread: allocates nothing. */
ZQENGINE_MUST_USE int32_t _zqengine_render_direct_slice(zqengine_config* cfg, zqengine_work_area* work, int32_t first,
                                                        int32_t end, float* left, float* right);
/* Forgets the signal history: every later block renders to the bit what it
 * would render had the history been cleared to silence (and the next block
 * counts as the first, as after set-up). Drops what
 * _zqengine_advance_support gathered and ends a direct path begun for
 * slices. Runs after the configuration checks. Audio thread: allocates
 * nothing.
 * Cost, room mode 1: a fixed number of steps plus clearing the four N-sample
 * blocks, whatever L is. The ring and the input spectra are not cleared:
 * flushed_blocks marks them as silence and the blocks submitted afterwards
 * overwrite them one by one. Until then a block's support sums only the
 * stored partitions that meet input submitted since the flush, and a
 * dynamic-part partition that meets older input clears that one spectrum
 * (2N complex points) before its product: a block after a flush does no
 * more than an ordinary block but for those clears.
 * Free field (room mode 0): clears the ring, the Q input spectra and the
 * input frame (4 ring_length + 16N(Q + 1) bytes, bounded by N and the HRIR
 * length). */
ZQENGINE_MUST_USE int32_t _zqengine_flush_source(zqengine_config* cfg, zqengine_work_area* work);
/* Releases the work area. Depends only on the work area's tag and recorded
 * sizes: the configuration is not checked, so one that no longer passes the
 * checks or match (NaN, source outside, other sizes) still releases it. */
ZQENGINE_MUST_USE int32_t _zqengine_cleanup_work_area(zqengine_config* cfg, zqengine_work_area* work);

/* Planar faces and occluders. */
/* Sets the face's unit normal ((C - B) x (B - A) of its first three vertices)
 * and plane_offset. ZQENGINE_ERR_FACE_VERTICES for fewer than three vertices
 * or vertices that make no flat polygon (the first three collinear, one 1e-7
 * or more off their plane), ZQENGINE_ERR_NAN for a non-finite coordinate;
 * nothing is written then. A face whose normal pointer is set keeps that
 * record; otherwise the engine allocates one, which the caller releases with
 * free(). Faces of zqengine_config.faces must have passed this call. */
ZQENGINE_MUST_USE int32_t _zqengine_assign_normal(zqengine_face* face);
ZQENGINE_MUST_USE int32_t _zqengine_check_occluder(zqengine_occluder* occ);

/* ---------------------------------------------------------------------------
 * 10. Offered helper functions (no caller in the rendering paths)
 * ------------------------------------------------------------------------- */

/* The name of a status as section 3 spells it ("ZQENGINE_OK",
 * "ZQENGINE_ERR_NAN", ...); "unknown status" for any other value. */
const char* _zqengine_status_name(int32_t status);
/* Rounds half up: floor(x + 0.5) as an integer, saturated to the int32 range;
 * NaN gives 0. */
int32_t _m_round(double x);
/* out = component-wise midpoint of two triples of angles in radians; with wrap
 * non-zero each component of a is first moved by +-2 pi towards b. */
void _pxps_interpolate(const double* a, const double* b, double* out, int32_t wrap);
/* First-order low-pass over count floats in place whose cutoff falls along the
 * signal (types 1..4); returns the last output (0 when nothing ran). */
float _lp_filter(float* x, int32_t count, int32_t length, int32_t type);
/* acc[n] += x[n] y[n] (cma) or x[n] conj(y[n]) (cmc) over count complex
 * floats (interleaved), in groups of four; the last count mod 4 are untouched. */
void _cpxcma(const float* x, const float* y, float* acc, int32_t count);
void _cpxcmc(const float* x, const float* y, float* acc, int32_t count);
/* Head taps T by working rate in Hz: 12 up to 16000, 16 up to 24000, 24 up to
 * 32000, 32 up to 48000, 56 up to 96000, 80 above. */
int32_t _get_tdcl(int32_t rate);
/* CRC-32 of length bytes (reflected, polynomial 0xEDB88320, initial
 * 0xFFFFFFFF, final inversion: zlib's); 0 for null data or length <= 0. */
uint32_t _csi(const void* data, int32_t length);
/* Onset of count samples: the first index whose magnitude reaches 1 % of
 * the peak, searching below count - taps; count - taps when none does (0
 * when count <= taps); 0 for silence. */
float _h_anal(const float* samples, int32_t count, int32_t taps);

#ifdef __cplusplus
}
#endif

#endif /* ZQENGINE_H */
