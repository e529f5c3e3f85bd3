// Prints the cascade's accuracy at the band centres for the boost curves and 200 fixed-seed
// random requests (+-12 dB), at 44.1, 48 and 96 kHz. The network is fitted at 44.1 kHz.
#include <cstdio>

#include "cascade_measure.h"

int main() {
  using equaliser_test::MeasureAccuracy;
  const auto random = equaliser_test::RandomRequests(20240610, 200, 12.0f);
  std::printf("%-9s %-14s %-14s %-14s %-16s %-14s\n", "rate", "treble max dB", "bass max dB", "both max dB",
              "random max dB", "random rms dB");
  for (int64_t rate : {44100, 48000, 96000}) {
    const auto treble = MeasureAccuracy({equaliser_test::kTrebleBoost}, rate);
    const auto bass = MeasureAccuracy({equaliser_test::kBassBoost}, rate);
    const auto both = MeasureAccuracy({equaliser_test::kBothBoosts}, rate);
    const auto uniform = MeasureAccuracy(random, rate);
    std::printf("%-9lld %-14.3f %-14.3f %-14.3f %-16.3f %-14.3f\n", static_cast<long long>(rate),
                treble.largest_error_db, bass.largest_error_db, both.largest_error_db, uniform.largest_error_db,
                uniform.rms_error_db);
  }
  return 0;
}
