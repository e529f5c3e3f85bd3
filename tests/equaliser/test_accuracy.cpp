// The network-corrected cascade meets the requested gains at the band centres (44.1 kHz).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cascade_measure.h"
#include "equaliser/quillorant_equalizer.h"

namespace {

using equaliser_test::Gains;
namespace qnp = quillorant_equalizer_neural_processor;

// The accuracy report draws its random requests from this same seed, count of 200 and ±12 dB
// limit, so this test checks exactly the requests the report prints.
constexpr uint64_t kRandomSeed = 20240610;

// One toggle curve for the parameterised test; curve points at the shared constant, so every case
// measures the same Gains object the report uses.
struct BoostCase {
  const char* name;
  const Gains* curve;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const BoostCase& c, std::ostream* os) { *os << c.name; }

class BoostCurves : public ::testing::TestWithParam<BoostCase> {};

TEST_P(BoostCurves, AreMetWithinHalfADecibelAt44k1) {
  // MeasureAccuracy takes a list of requests, so the single curve is wrapped in braces as a
  // one-element vector.
  const equaliser_test::Accuracy a = equaliser_test::MeasureAccuracy({*GetParam().curve}, 44100);
  RecordProperty("largest_error_db", std::to_string(a.largest_error_db));
  // The toggles' curves must come within 0.5 dB at every band centre; random requests below get a
  // looser 1 dB.
  EXPECT_LE(a.largest_error_db, 0.5);
}

// The name generator makes each test name end in the case name, for example
// Toggles/BoostCurves.AreMetWithinHalfADecibelAt44k1/treble.
INSTANTIATE_TEST_SUITE_P(Toggles, BoostCurves,
                         ::testing::Values(BoostCase{"treble", &equaliser_test::kTrebleBoost},
                                           BoostCase{"bass", &equaliser_test::kBassBoost},
                                           BoostCase{"both", &equaliser_test::kBothBoosts}),
                         [](const ::testing::TestParamInfo<BoostCase>& info) { return info.param.name; });

TEST(RandomRequests, AreMetWithinOneDecibelAt44k1) {
  const equaliser_test::Accuracy a =
      equaliser_test::MeasureAccuracy(equaliser_test::RandomRequests(kRandomSeed, 200, 12.0f), 44100);
  RecordProperty("largest_error_db", std::to_string(a.largest_error_db));
  RecordProperty("rms_error_db", std::to_string(a.rms_error_db));
  EXPECT_LE(a.largest_error_db, 1.0);
  EXPECT_LE(a.rms_error_db, 0.3);
}

// The analytic measure used above agrees with sines run through the filters themselves.
TEST(Measurement, AgreesWithSinesThroughProcess) {
  qnp::EQUALIZER equalizer;
  // ASSERT rather than EXPECT, because the measurements below mean nothing if the update was
  // refused.
  ASSERT_EQ(qnp::Update(&equalizer, equaliser_test::kBothBoosts.data(), 44100), QUILLORANT_EQUALIZER_OK);
  for (int band = 0; band < 10; ++band) {
    const double f = equaliser_test::BandCentreHz(band);
    const double analytic = equaliser_test::CascadeGainDb(equalizer, f, 44100);
    const double measured = equaliser_test::SineGainThroughProcess(&equalizer, f, 44100, 256);
    // The first check ties the analytic cascade to the running float filters within 0.01 dB; the
    // second ties the sine through Process to the request itself within 0.5 dB.
    EXPECT_NEAR(measured, analytic, 0.01) << "band " << band;
    EXPECT_NEAR(measured, equaliser_test::kBothBoosts[band], 0.5) << "band " << band;
  }
}

}  // namespace
