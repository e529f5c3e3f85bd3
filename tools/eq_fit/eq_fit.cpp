// eq_fit: fits the equaliser's gain-correction network and writes its table as C++ source.
//
//   eq_fit --write <table.cpp>   fit and write the table
//   eq_fit --check <table.cpp>   fit and compare with the file; exit 0 only when identical
//
// Everything is single-threaded with fixed seeds and reproducible arithmetic, so the same
// source gives the same table bit for bit. A fit takes a few minutes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "equaliser/peaking_band_design.h"
#include "gain_targets.h"
#include "network_fit.h"
#include "reproducible_math.h"
#include "table_writer.h"

namespace {

constexpr uint64_t kTrainingSeed = 0x5eed0010ULL;
constexpr uint64_t kInitialSeed = 0x5eed0011ULL;
constexpr uint64_t kReportSeed = 0x5eed0012ULL;
constexpr int kIterations = 120;

using eq_fit::kBands;

// Largest and RMS error (dB) of the fitted cascade at the band centres, 44.1 kHz.
void ReportAccuracy(const char* name, const eq_fit::PARAMETERS& table, const std::vector<eq_fit::TrainingPair>& set) {
  double largest = 0.0, squares = 0.0;
  for (const auto& pair : set) {
    double design[kBands], gain[kBands];
    quillorant_equalizer_design::CorrectBandGains<eq_fit::ReproducibleMath>(table, pair.requested, design);
    eq_fit::CascadeGainAtCentres(design, gain);
    for (int k = 0; k < kBands; ++k) {
      const double e = std::fabs(gain[k] - pair.requested[k]);
      largest = e > largest ? e : largest;
      squares += e * e;
    }
  }
  std::fprintf(stderr, "eq_fit: %s: largest error %.4f dB, rms %.4f dB\n", name, largest,
               std::sqrt(squares / (static_cast<double>(set.size()) * kBands)));
}

int Usage() {
  std::fprintf(stderr, "usage: eq_fit --write <table.cpp> | --check <table.cpp>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const bool write = std::strcmp(argv[1], "--write") == 0;
  const bool check = std::strcmp(argv[1], "--check") == 0;
  if (!write && !check) return Usage();
  const std::string path = argv[2];

  const std::vector<eq_fit::TrainingPair> training = eq_fit::MakeTrainingSet(kTrainingSeed);
  std::fprintf(stderr, "eq_fit: %zu training pairs solved\n", training.size());
  eq_fit::PARAMETERS table;
  eq_fit::InitialiseTable(kInitialSeed, &table);
  eq_fit::FitTable(training, kIterations, &table);

  ReportAccuracy("random vectors", table, eq_fit::MakeUniformSet(kReportSeed, 200));
  std::vector<eq_fit::TrainingPair> boosts;
  for (const auto& curve : eq_fit::kBoostCurves) {
    eq_fit::TrainingPair pair{};
    for (int k = 0; k < kBands; ++k) pair.requested[k] = curve[k];
    boosts.push_back(pair);
  }
  ReportAccuracy("boost curves", table, boosts);

  const std::string source = eq_fit::TableSource(table);
  if (write) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.good()) {
      std::fprintf(stderr, "eq_fit: could not write %s\n", path.c_str());
      return 1;
    }
    std::fprintf(stderr, "eq_fit: wrote %s\n", path.c_str());
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream committed;
  committed << in.rdbuf();
  if (!in.good() || committed.str() != source) {
    std::fprintf(stderr, "eq_fit: %s differs from the fitted table\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "eq_fit: %s matches the fitted table bit for bit\n", path.c_str());
  return 0;
}
