// sonarith-bank-writer: makes the plug-in's HRTF bank from the MIT KEMAR
// measurements (Gardner and Martin, MIT Media Lab, 1994) in a SOFA file.
//
//   sonarith-bank-writer <input.sofa> <output bank>
//
// Reads the raw responses with libmysofa (no resampling, no minimum phase),
// builds and checks the bank's sets, writes the bank, reads it back and
// compares. Any failed check ends with a message and exit status 1, and no
// output file is left behind.
#include "hrtf_bank_builder.h"
#include "hrtf_bank_writer.h"

#include <mysofa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using hrtf_bank::ResponseSet;

struct SofaCloser {
  void operator()(MYSOFA_HRTF* hrtf) const { mysofa_free(hrtf); }
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "sonarith-bank-writer: %s\n", message.c_str());
  return false;
}

bool attribute_is(MYSOFA_ATTRIBUTE* attributes, const char* name, const char* expected) {
  char* value = mysofa_getAttribute(attributes, const_cast<char*>(name));
  return value != nullptr && std::strcmp(value, expected) == 0;
}

// Loads the measurements and turns them into the bank's conventions:
// receiver 0 is the left ear, azimuths become clockwise.
bool load_measurements(const char* path, ResponseSet& set) {
  int error = 0;
  std::unique_ptr<MYSOFA_HRTF, SofaCloser> hrtf(mysofa_load(path, &error));
  if (!hrtf || error != MYSOFA_OK)
    return fail(std::string("cannot read SOFA file ") + path + " (libmysofa error " + std::to_string(error) + ")");
  MYSOFA_HRTF& h = *hrtf;
  if (h.R != 2 || h.E != 1 || h.C != 3 || h.M < 1 || h.N < 1)
    return fail("expected two receivers, one emitter and at least one measurement");
  if (h.DataIR.elements != h.M * h.R * h.N || h.SourcePosition.elements != h.M * 3 || h.ReceiverPosition.elements < 6 ||
      h.DataSamplingRate.elements < 1)
    return fail("array sizes do not match the dimensions");
  if (!attribute_is(h.SourcePosition.attributes, "Type", "spherical"))
    return fail("source positions are not spherical");
  // Listener coordinates: y points to the left, so the left ear has y > 0.
  if (!(h.ReceiverPosition.values[1] > 0.0f && h.ReceiverPosition.values[4] < 0.0f))
    return fail("receiver 0 is not the left ear");
  const float rate = h.DataSamplingRate.values[0];
  if (!(rate >= 8000.0f && rate <= 192000.0f) || rate != std::floor(rate)) return fail("unexpected sampling rate");
  for (unsigned i = 0; i < h.DataDelay.elements; ++i)
    if (h.DataDelay.values[i] != 0.0f) return fail("responses with separate delays are not supported");

  set.sample_rate = static_cast<int>(rate);
  set.length = static_cast<int>(h.N);
  set.left.resize(static_cast<size_t>(h.M) * h.N);
  set.right.resize(set.left.size());
  for (unsigned m = 0; m < h.M; ++m) {
    const float* position = h.SourcePosition.values + 3 * m;
    const double elevation = position[1];
    if (!(elevation >= -90.0 && elevation <= 90.0))
      return fail("elevation outside -90..90 in measurement " + std::to_string(m));
    set.azimuths.push_back(hrtf_bank::bank_azimuth_from_sofa(position[0]));
    set.elevations.push_back(elevation);
    const float* left = h.DataIR.values + (static_cast<size_t>(m) * 2 + 0) * h.N;
    const float* right = h.DataIR.values + (static_cast<size_t>(m) * 2 + 1) * h.N;
    std::copy(left, left + h.N, set.response(0, static_cast<int>(m)));
    std::copy(right, right + h.N, set.response(1, static_cast<int>(m)));
  }
  return true;
}

// A source on the right (bank azimuth 90, elevation 0) must reach the right
// ear louder and earlier: catches a wrong azimuth direction or ear order.
bool check_sides(const ResponseSet& set) {
  int right_side = -1;
  for (int k = 0; k < set.count(); ++k)
    if (set.elevations[static_cast<size_t>(k)] == 0.0 && set.azimuths[static_cast<size_t>(k)] == 90.0) right_side = k;
  if (right_side < 0) return fail("no measurement at azimuth 90, elevation 0");
  double energy[2] = {0, 0};
  int onset[2];
  for (int ear = 0; ear < 2; ++ear) {
    const float* x = set.response(ear, right_side);
    for (int i = 0; i < set.length; ++i) energy[ear] += static_cast<double>(x[i]) * x[i];
    onset[ear] = hrtf_bank::onset_index(x, set.length, 0);
  }
  if (!(energy[1] > energy[0] && onset[1] < onset[0]))
    return fail("a source at azimuth 90 is not louder and earlier in the right ear");
  std::printf("sides: azimuth 90 reaches the right ear %.1f dB louder and %d samples earlier\n",
              10.0 * std::log10(energy[1] / energy[0]), onset[0] - onset[1]);
  return true;
}

void print_flatness(const char* what, const hrtf_bank::FlatnessReport& f) {
  std::printf("%s: %.0f..%.0f Hz within %+.2f / %+.2f dB of %.2f dB\n", what, f.low_hz, f.high_hz, f.lowest_db,
              f.highest_db, f.mean_db);
}

void print_report(const hrtf_bank::BuildReport& report) {
  print_flatness("measured, averaged over directions", report.measured_flatness);
  print_flatness("equalised, averaged over directions", report.equalised_flatness);
  std::printf("measured energy in the first 256 taps: %.3f %% of all (worst response %.2f %%)\n",
              100.0 * report.measured_energy.total_kept, 100.0 * report.measured_energy.lowest_kept);
  const hrtf_bank::DirectionTableReport& t = report.table;
  if (t.ok)
    std::printf(
        "direction table: D = %d; %d cells proven by the distance bound, %d by the exact test, "
        "%d after subdividing; nearest candidate at most %.2f deg and third at most %.2f deg "
        "from any direction\n",
        hrtf_bank::kBankCandidatesPerCell, t.cells_bounded, t.cells_exact, t.cells_subdivided, t.worst_first_degrees,
        t.worst_third_degrees);
  for (const hrtf_bank::EntryReport& e : report.entries) {
    std::printf(
        "entry %5d Hz: S = %3d, delay %d, onsets %d..%d, gain %.4f, energy kept %.3f %% "
        "(worst %.2f %%), flat %.0f..%.0f Hz within %+.2f / %+.2f dB of %.2f dB\n",
        e.sample_rate, e.hrir_length, e.delay, e.earliest_onset, e.latest_onset, e.sample_gain,
        100.0 * e.energy.total_kept, 100.0 * e.energy.lowest_kept, e.flatness.low_hz, e.flatness.high_hz,
        e.flatness.lowest_db, e.flatness.highest_db, e.flatness.mean_db);
  }
}

// The bank read back entry by entry must give the sets that went in.
bool check_read_back(const std::vector<uint8_t>& bank, const std::vector<hrtf_bank::HrirSet>& sets) {
  for (size_t k = 0; k < sets.size(); ++k) {
    hrtf_bank::HrirSet read;
    const hrtf_bank::ReadStatus status =
        hrtf_bank::read_bank_entry(bank.data(), bank.size(), static_cast<int>(k), read);
    if (status != hrtf_bank::ReadStatus::ok)
      return fail("entry " + std::to_string(k) + " does not read back: " + hrtf_bank::read_status_text(status));
    const hrtf_bank::HrirSet& in = sets[k];
    if (read.sample_rate != in.sample_rate || read.hrir_length != in.hrir_length ||
        read.sample_gain != in.sample_gain || read.elevations != in.elevations || read.azimuths != in.azimuths ||
        read.samples != in.samples || read.direction_table != in.direction_table)
      return fail("entry " + std::to_string(k) + " reads back different from what was written");
  }
  return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Written beside the target and renamed, so that a failed run never
  // leaves a partial bank for the build to pick up. The process id keeps
  // two runs on one target from sharing the temporary file.
  const std::string temporary = path + ".partial." + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot rename " + temporary + " to " + path);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sonarith-bank-writer <input.sofa> <output bank>\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string output = argv[2];
  std::remove(output.c_str());

  ResponseSet measured;
  if (!load_measurements(argv[1], measured) || !check_sides(measured)) return 1;
  std::printf("measurements: %d directions, %d taps, %d Hz\n", measured.count(), measured.length, measured.sample_rate);

  std::vector<hrtf_bank::HrirSet> sets;
  hrtf_bank::BuildReport report;
  const bool built = hrtf_bank::build_bank_sets(measured, sets, report);
  print_report(report);
  if (!built) {
    fail(report.failure);
    return 1;
  }

  std::string error;
  const std::vector<uint8_t> bank = hrtf_bank::build_bank(sets, hrtf_bank::BankOptions{}, error);
  if (bank.empty()) {
    fail(error);
    return 1;
  }
  if (!check_read_back(bank, sets) || !write_file(output, bank)) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("wrote %s: %zu bytes, %zu entries, in %.1f s\n", output.c_str(), bank.size(), sets.size(), seconds);
  return 0;
}
