// Counted diagnostics: rendering paths count events without I/O; a flush
// outside rendering prints each pending line once.
#include "zqengine_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns whatever a flush prints. Calling it also clears lines left pending by earlier tests.
std::string flushed() {
  testing::internal::CaptureStdout();
  _diag_flush();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(EngineDiagnosticCounts, CountingPrintsNothingAndAFlushPrintsEachLineOnce) {
  flushed();  // start with nothing pending
  // Totals are cumulative across the whole test run, so checks compare against the value read
  // here.
  const uint64_t before = _diag_total(ZQDIAG_RH02);
  testing::internal::CaptureStdout();
  // Five counts of one event, together with a count of another, must stay silent until a flush.
  for (int i = 0; i < 5; ++i) _diag_count(ZQDIAG_RH02);
  _diag_count(ZQDIAG_DS00);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(_diag_total(ZQDIAG_RH02), before + 5);

  // A flush prints one line per event that has pending counts, however many times it was counted.
  // The lines come in a fixed order, DS00 before RH02, not in the order they were counted.
  EXPECT_EQ(flushed(), "*** zqengine: internal error DS00\n*** zqengine: internal error RH02\n");
  EXPECT_EQ(flushed(), "");                         // printed once
  // A flush clears only what is pending. The running total is kept.
  EXPECT_EQ(_diag_total(ZQDIAG_RH02), before + 5);  // totals survive the flush
}

TEST(EngineDiagnosticCounts, LinesKeepTheirTexts) {
  struct Case {
    zqengine_diagnostic event;
    const char* line;
  } const cases[] = {
      {ZQDIAG_DS00, "*** zqengine: internal error DS00"},
      {ZQDIAG_SA00, "*** zqengine: internal error SA00"},
      {ZQDIAG_RH00, "*** zqengine: internal error RH00"},
      {ZQDIAG_RH01, "*** zqengine: internal error RH01"},
      {ZQDIAG_RH02, "*** zqengine: internal error RH02"},
      {ZQDIAG_LPI_DEGENERATE, "*** lpi-alpha-1: caution: collinear or degenerate case"},
      {ZQDIAG_NAN_ATTACK, "*** ACHTUNG: NaN ATTACK *** KCATTA NaN :GNUTHCA ***"},
  };
  flushed();
  for (const auto& c : cases) {
    EXPECT_STREQ(_diag_text(c.event), c.line);
    _diag_count(c.event);
    EXPECT_EQ(flushed(), std::string(c.line) + "\n");
  }
  // ZQDIAG_COUNT and values outside the enum have no text. Counting them changes no total and
  // leaves nothing to print.
  EXPECT_EQ(_diag_text(ZQDIAG_COUNT), nullptr);
  EXPECT_EQ(_diag_text(static_cast<zqengine_diagnostic>(-1)), nullptr);
  const uint64_t before = _diag_total(ZQDIAG_DS00);
  _diag_count(ZQDIAG_COUNT);  // ignored
  _diag_count(static_cast<zqengine_diagnostic>(99));
  EXPECT_EQ(flushed(), "");
  EXPECT_EQ(_diag_total(ZQDIAG_DS00), before);
  EXPECT_EQ(_diag_total(ZQDIAG_COUNT), 0u);
}

// Four threads each add 10000 counts, and the total must rise by exactly 40000, so no increment
// may be lost when threads race. The flush still prints a single line.
TEST(EngineDiagnosticCounts, CountsFromSeveralThreadsAreAllKept) {
  flushed();
  const uint64_t before = _diag_total(ZQDIAG_SA00);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) _diag_count(ZQDIAG_SA00);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(_diag_total(ZQDIAG_SA00), before + 40000);
  EXPECT_EQ(flushed(), "*** zqengine: internal error SA00\n");
}

}  // namespace
