/*
 * quillorant_equalizer.h - ten-band output equaliser with a gain-correction network.
 *
 * Ten peaking filters at octave spacing (31.25 Hz .. 16 kHz) shape every channel. The caller asks
 * for ten band gains in decibels; a small fixed network turns them into the gains the filters are
 * designed with, so that the whole cascade meets the requested gain at each band centre. A flat
 * request (all ten gains exactly 0) switches the filtering off and the channels are copied.
 *
 * Ownership: the caller owns the settings record and every audio block; Grab allocates the handle
 * with its per-channel equalisers and its scratch block, and only Free releases them.
 * Threads: no locks inside. A handle is used by one thread at a time; Update and Process allocate
 * nothing, take no lock and may run on an audio thread. Grab and Free allocate and release.
 * Failures: calls return a status (QUILLORANT_EQUALIZER_*); a refused call changes nothing.
 *
 * Lifecycle: Grab -> (Reset) -> Update / Process in any order, Update typically before each
 * Process -> Free. A handle belongs to one sample rate and one block size.
 */
#ifndef QUILLORANT_EQUALIZER_H
#define QUILLORANT_EQUALIZER_H

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <stdint.h>
#endif

/* ---- Status results ---------------------------------------------------------------------- */

#define QUILLORANT_EQUALIZER_OK 0
/* Grab could not allocate; nothing stays allocated and the handle out-argument is untouched. */
#define QUILLORANT_EQUALIZER_NO_MEMORY 1
/* A null pointer, or settings with zero or negative channels, sample rate or block size. */
#define QUILLORANT_EQUALIZER_INVALID_ARGUMENT 2
/* Update was given a gain that is infinite or not a number; the update is ignored. */
#define QUILLORANT_EQUALIZER_GAINS_NOT_FINITE 3

/* Number of bands; band m is centred on 31.25 * 2^m Hz. */
#define QUILLORANT_EQUALIZER_BANDS 10

/* ---- Creation settings ------------------------------------------------------------------- */

/* Passed by value to Grab and copied into the handle. */
typedef struct quillorant_equalizer_settings {
  // clang-format off
    int32_t bypass;      /* non-zero: Update is ignored, so the channels stay as they are       */
    int64_t channels;    /* number of channels, >= 1                                            */
    int64_t sample_rate; /* Hz, >= 1, used for the filter design                                */
    int64_t block_size;  /* samples per channel in every Process call, >= 1                     */
  // clang-format on
} quillorant_equalizer_settings;

/* Opaque to C; C++ sees its members below. */
typedef struct quillorant_equalizer_handle quillorant_equalizer_handle;

/* ---- Grab: create ------------------------------------------------------------------------ */

/* Checks the settings, then allocates the handle, one inactive equaliser per channel and the
 * scratch block of block_size floats, and stores the handle in *handle.
 * Returns OK; INVALID_ARGUMENT (handle null, or channels, sample_rate or block_size <= 0);
 * NO_MEMORY (after freeing whatever it had allocated). On failure *handle is not written. */
int quillorant_equalizer_Grab(quillorant_equalizer_handle** handle, quillorant_equalizer_settings settings);

/* ---- Reset ------------------------------------------------------------------------------- */

/* Every channel becomes inactive (copying) and forgets its filter history.
 * Returns OK, or INVALID_ARGUMENT for a null handle. */
int quillorant_equalizer_Reset(quillorant_equalizer_handle* handle);

/* ---- Update: set the ten band gains ------------------------------------------------------ */

/* band_gains: ten floats in dB, read only (the network is fitted for -12..12; values beyond are
 * extrapolated). With bypass set: nothing happens and OK is returned. Otherwise every channel is
 * redesigned; ten exact zeros make the channels copy; gains equal to the last design change
 * nothing. Returns OK; INVALID_ARGUMENT (null handle or gains); GAINS_NOT_FINITE (any gain is
 * infinite or NaN: nothing changes). */
int quillorant_equalizer_Update(quillorant_equalizer_handle* handle, const float* band_gains);

/* ---- Process: filter one block per channel ----------------------------------------------- */

/* outputs[c] and inputs[c], c = 0 .. channels-1: block_size floats each. An output may be the
 * same block as its input (filtering in place) but must not partly overlap it.
 * Returns OK, or INVALID_ARGUMENT (null handle, list or channel block: nothing is written). */
int quillorant_equalizer_Process(quillorant_equalizer_handle* handle, float* const* outputs,
                                 const float* const* inputs);

/* ---- ProcessPart: filter the next part of a block ---------------------------------------- */

/* As Process, for count samples per channel (0 .. block_size), every count filtered: a block
 * processed as parts of any lengths, one to three samples included, gives the same output bit
 * for bit as the whole block in one Process call, so a caller may filter each part as it is
 * played. outputs[c] and inputs[c] hold count floats each (the same block, or not overlapping).
 * Returns OK, or INVALID_ARGUMENT (null handle, list or channel block, count outside
 * 0 .. block_size: nothing is written). */
int quillorant_equalizer_ProcessPart(quillorant_equalizer_handle* handle, float* const* outputs,
                                     const float* const* inputs, int64_t count);

/* ---- Free -------------------------------------------------------------------------------- */

/* Releases the scratch block, the equalisers and the handle. A null handle is ignored. */
void quillorant_equalizer_Free(quillorant_equalizer_handle* handle);

#ifdef __cplusplus
} /* extern "C" */

/* ==== Per-channel layer ===================================================================== */

namespace quillorant_equalizer_neural_processor {

constexpr int kBands = QUILLORANT_EQUALIZER_BANDS;

/* Filter history of one band: last two inputs and last two outputs. */
struct STATE {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/* One band's normalised coefficients: H(z) = (1 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
 * All four zero marks a band outside the usable range (its centre at or above half the sample
 * rate, or a design that would not be stable): it passes audio unchanged. */
struct FILTERFACTORS {
  double b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/* One channel's equaliser. Members in this order. */
struct EQUALIZER {
  // clang-format off
    uint8_t active = 0;          /* 1 while the filters run; 0: Process copies its input      */
    uint8_t primed = 0;          /* 1 once the band states hold history activation must keep */
    STATE states[kBands];        /* per band                                                  */
    float gains[kBands] = {};    /* dB, the requested gains of the last design                */
    double overall_gain = 1.0;   /* product of the in-range bands' normalisation factors     */
    FILTERFACTORS factors[kBands];
  // clang-format on
};

/* Design of one band, before the coefficients are stored. */
struct BAND_DESIGN {
  // clang-format off
    FILTERFACTORS factors;   /* all zero when the band is out of range                       */
    double normalisation;    /* I/D, the band's gain factor; 1 when out of range              */
    bool in_range;           /* false: the band passes audio unchanged                        */
  // clang-format on
};

/* active = primed = 0. */
void Reset(EQUALIZER* equalizer);

/* active = 0; every band state takes x2 = y2 = samples[count-2] (count > 1) and
 * x1 = y1 = samples[count-1] (count >= 1); primed = 1, so the next activation keeps them. */
void ResetWithAudio(EQUALIZER* equalizer, const float* samples, int64_t count);

/* gains: ten dB values. All exactly 0: active = 0. Otherwise UpdateKeepingZeros.
 * Returns OK, INVALID_ARGUMENT (sample_rate <= 0) or GAINS_NOT_FINITE; a refusal changes nothing. */
int Update(EQUALIZER* equalizer, const float* gains, int64_t sample_rate);

/* Designs the ten bands for the requested gains (no change when already active with exactly
 * these gains). An inactive equaliser becomes active with overall gain 1 and clears its band
 * states unless primed; an active one keeps its states. Same results as Update. */
int UpdateKeepingZeros(EQUALIZER* equalizer, const float* gains, int64_t sample_rate);

/* count samples from in to out through scratch (all count floats; out may equal in). Inactive
 * or count <= 3: a plain copy. Otherwise out = in x overall gain, then every in-range band in
 * order. A band state that is no longer finite (non-finite audio went through) is cleared
 * before the band runs, so one bad block does not poison later ones. */
void Process(EQUALIZER* equalizer, float* out, float* scratch, const float* in, int64_t count);

/* As Process, but every count >= 1 is filtered (count <= 0: nothing), and a band outside the
 * usable range keeps the last two samples that passed it, whatever the count: any split of a
 * block into parts gives the same output as the whole block, bit for bit. */
void ProcessPart(EQUALIZER* equalizer, float* out, float* scratch, const float* in, int64_t count);

/* One band over a block, direct form I in float; state carries across blocks. out != in. */
void ApplyFilter(STATE* state, float* out, const float* in, int64_t count, const FILTERFACTORS* factors);

/* out = in, and out = in x gain (float). out may equal in. */
void CopyAudio(float* out, const float* in, int64_t count);
void MultiplyAudio(float* out, const float* in, int64_t count, float gain);

/* The network: ten requested gains (dB) to ten design gains (dB), all in double. */
void CorrectGains(const float* requested_gains, double* design_gains);

/* Peaking band `band` (0..9) designed with design_gain_db at sample_rate (Hz, > 0). */
BAND_DESIGN DesignBand(int band, double design_gain_db, int64_t sample_rate);

}  // namespace quillorant_equalizer_neural_processor

/* ==== Network table ========================================================================= */

namespace quillorant_equalizer_neural_10bands44p1k {

/* 470 doubles, in this order. Inputs map to x = 2 (gain - min) / (max - min) - 1; hidden unit j
 * is tanh(W1[j] . x + b1[j]); output m is z = W2[m] . hidden + b2[m], mapped back to dB as
 * min + (max - min) (z + 1) / 2. */
struct PARAMETERS {
  // clang-format off
    double input_minimum[10];   /* dB */
    double input_maximum[10];   /* dB */
    double output_minimum[10];  /* dB */
    double output_maximum[10];  /* dB */
    double w1[20][10];          /* hidden unit j, band k */
    double w2[10][20];          /* band m, hidden unit j */
    double b1[20];
    double b2[10];
  // clang-format on
};
static_assert(sizeof(PARAMETERS) == 470 * sizeof(double), "the table is 470 packed doubles");

/* The fitted table (generated by tools/eq_fit, read-only). */
extern const PARAMETERS constantparameters;

/* Writes the table's address into *table. */
void Get(const PARAMETERS** table);

}  // namespace quillorant_equalizer_neural_10bands44p1k

/* The handle made by Grab. */
struct quillorant_equalizer_handle {
  quillorant_equalizer_settings settings;
  quillorant_equalizer_neural_processor::EQUALIZER* equalizers; /* settings.channels of them */
  float* scratch;                                               /* settings.block_size       */
};

#endif /* __cplusplus */

#endif /* QUILLORANT_EQUALIZER_H */
