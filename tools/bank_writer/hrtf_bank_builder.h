// hrtf_bank_builder.h - turns measured head-related impulse responses into
// the HRTF sets of the plug-in's bank, and checks the result.
//
// Steps, all on floats held in memory:
//   diffuse-field equalisation (average power over all directions, inverted
//   with a boost limit, minimum phase), resampling to every entry rate with
//   libresample, shortening with a fade-out, a common delay where onsets
//   would come too early, 16-bit quantisation, and the direction table.
// Every step has a check that the bank tool runs and reports; a failed check
// stops the build.
#pragma once

#include "hrtf_bank_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hrtf_bank {

// Responses of one rate as floats. Directions use the bank's convention:
// elevation positive upwards, azimuth 0..360 clockwise (90 = right).
struct ResponseSet {
  int sample_rate = 0;
  int length = 0;                  // samples per response
  std::vector<double> elevations;  // C degrees
  std::vector<double> azimuths;    // C degrees
  std::vector<float> left;         // [C][length]
  std::vector<float> right;        // [C][length]

  int count() const { return static_cast<int>(elevations.size()); }
  const float* response(int ear, int direction) const;
  float* response(int ear, int direction);
};

// SOFA azimuths run counter-clockwise (90 = left); the bank's clockwise.
double bank_azimuth_from_sofa(double sofa_azimuth);

// ---- Diffuse-field equalisation ------------------------------------------

struct DiffuseFieldOptions {
  int fft_size = 8192;
  double smoothing_octaves = 1.0 / 6.0;  // power smoothing before inversion
  double max_boost_db = 20.0;            // regularisation: boost limit over the band level
  double band_low_hz = 150.0;            // outside this band the correction is held constant
  double band_high_hz = 18000.0;
  double level_low_hz = 200.0;  // band whose mean level becomes 0 dB
  double level_high_hz = 12000.0;
};

// Minimum-phase filter (fft_size taps at the set's rate) that inverts the
// direction-averaged power spectrum of both ears.
std::vector<float> design_diffuse_field_filter(const ResponseSet& set, const DiffuseFieldOptions& options);

// Filters every response, keeping output_length samples.
ResponseSet apply_filter(const ResponseSet& set, const std::vector<float>& filter, int output_length);

// ---- Rate conversion, shortening, timing -----------------------------------

// Converts every response to rate with libresample (high quality, fixed
// factor), output length floor(length * rate / set rate). Empty set on failure.
ResponseSet resample_responses(const ResponseSet& set, int rate);

// Stored HRIR length for an entry rate: 256 taps at 44.1 and 48 kHz; lower
// rates keep at least the duration of 256 taps at 44.1 kHz, rounded up to a
// multiple of 16.
int stored_length_for_rate(int rate);

// Keeps the first length samples and fades the last length/16 (at least 4)
// out with a raised cosine.
void shorten_with_fade(ResponseSet& set, int length);

// Delays every response by samples (zeros in front, length unchanged).
void delay_responses(ResponseSet& set, int samples);

// The engine's onset rule, from the engine itself: first index with
// |x| >= 1 % of the peak, the search ending at length - head_taps (returned
// when nothing earlier qualifies); 0 for silence.
int onset_index(const float* x, int length, int head_taps);

// Head taps by working rate, from the engine itself.
int head_taps_for_rate(int rate);

// Earliest onset over both ears and all directions.
int earliest_onset(const ResponseSet& set);

// ---- Quantisation ------------------------------------------------------------

// 16-bit samples with a gain that maps the set's peak to 32767.
HrirSet quantise(const ResponseSet& set, int candidates_per_cell, std::vector<int16_t> direction_table);

// Back to floats (value = int16 * sample_gain * 2^-15).
ResponseSet dequantise(const HrirSet& set);

// ---- Checks -------------------------------------------------------------------

struct FlatnessReport {
  double low_hz = 0, high_hz = 0;
  double mean_db = 0;    // mean level of the band
  double lowest_db = 0;  // extremes of the band, relative to its mean
  double highest_db = 0;
};

// Direction-averaged power spectrum of both ears on a fine grid, over
// [low_hz, high_hz]: its mean level and its extremes relative to that mean.
FlatnessReport measure_flatness(const ResponseSet& set, double low_hz, double high_hz);

// Upper edge of the flatness check at an entry rate: 12 kHz, or below the
// resampler's roll-off for the low rates.
double flatness_high_hz(int rate);

struct EnergyReport {
  double total_kept = 0;   // sum of kept energy / sum of full energy
  double lowest_kept = 0;  // worst single response
  double mean_kept = 0;
};

// Energy of each shortened response against the same response unshortened.
EnergyReport measure_energy_kept(const ResponseSet& shortened, const ResponseSet& full);

// ---- Direction table --------------------------------------------------------

// For every 1 x 1 degree cell, the D nearest measured directions by chordal
// distance from the cell centre, nearest first, ties to the lower index.
std::vector<int16_t> build_direction_table(const std::vector<double>& elevations, const std::vector<double>& azimuths,
                                           int candidates_per_cell);

struct DirectionTableReport {
  bool ok = false;
  std::string failure;             // first failed check, with its cell
  int cells_bounded = 0;           // cells proven by the distance bound alone
  int cells_exact = 0;             // cells that needed the exact half-space test
  int cells_subdivided = 0;        // cells proven only after subdividing
  double worst_third_degrees = 0;  // largest angle to the third candidate anywhere
  double worst_first_degrees = 0;  // largest angle to the nearest candidate anywhere
};

// Proves, for every cell, that the table lists D distinct valid indices,
// nearest first from the centre (ties to the lower index), that every
// direction inside the cell (edges included) finds its true nearest and true
// three nearest measured directions among them, and that three of them lie
// under 60 degrees (chordal distance 1) from it.
DirectionTableReport verify_direction_table(const std::vector<int16_t>& table, int candidates_per_cell,
                                            const std::vector<double>& elevations, const std::vector<double>& azimuths);

// ---- The whole bank ----------------------------------------------------------

// Entry rates of the bank, in the order the bank lists them.
const std::vector<int>& bank_entry_rates();

constexpr int kBankCandidatesPerCell = 8;
// Earliest onset allowed in every entry: the engine's sample-by-sample direct
// path reads up to 11 samples ahead of an onset.
constexpr int kEarliestOnset = 12;
// Largest deviation of the direction-averaged spectrum from its mean level.
constexpr double kFlatnessLimitDb = 3.0;
constexpr double kFlatnessLowHz = 200.0;
// Smallest share of the energy the stored length must keep (all responses
// of an entry together).
constexpr double kMinimumEnergyKept = 0.99;

struct EntryReport {
  int sample_rate = 0;
  int hrir_length = 0;
  int delay = 0;           // samples added in front so that onsets come late enough
  int earliest_onset = 0;  // engine's onset rule on the stored data
  int latest_onset = 0;
  float sample_gain = 0;
  FlatnessReport flatness;  // of the stored data
  EnergyReport energy;      // stored length against the equalised, resampled response
};

struct BuildReport {
  FlatnessReport measured_flatness;   // measured responses before equalisation
  FlatnessReport equalised_flatness;  // equalised, before shortening (measured rate)
  EnergyReport measured_energy;       // raw responses: first 256 taps against all
  std::vector<EntryReport> entries;
  DirectionTableReport table;
  std::string failure;  // empty when every check passed
};

// Builds the bank's sets from measured responses (any rate, bank directions)
// and runs every check. Returns false with report.failure set when a check
// fails; the sets are then incomplete.
bool build_bank_sets(const ResponseSet& measured, std::vector<HrirSet>& sets, BuildReport& report);

}  // namespace hrtf_bank
