// Status assertions that name the statuses they compare: a failure reads
// "gave ZQENGINE_ERR_NAN (-16663), expected ZQENGINE_OK (0)" instead of two
// bare numbers. Every engine status assertion goes through these.
#ifndef ENGINE_STATUS_ASSERTIONS_H
#define ENGINE_STATUS_ASSERTIONS_H

#include "zqengine.h"

#include <gtest/gtest.h>

#include <string>

namespace engine_test {

// "ZQENGINE_ERR_NAN (-16663)"
inline std::string status_text(int32_t status) {
  // The engine's name for the status comes first, then the raw number in parentheses.
  return std::string(_zqengine_status_name(status)) + " (" + std::to_string(status) + ")";
}

// This is a predicate-formatter for EXPECT_PRED_FORMAT2: gtest passes the source text of both
// arguments first, then their values, so the failure message can quote the call's text beside both
// statuses.
inline ::testing::AssertionResult status_is(const char* actual_text, const char* expected_text, int32_t actual,
                                            int32_t expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_text << " gave " << status_text(actual) << ", expected "
                                       << expected_text << " = " << status_text(expected);
}

// The check passes whenever the status differs from the refused one; only an exact match fails.
inline ::testing::AssertionResult status_is_not(const char* actual_text, const char* refused_text, int32_t actual,
                                                int32_t refused) {
  if (actual != refused) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_text << " gave " << status_text(actual) << ", which " << refused_text
                                       << " rules out";
}

}  // namespace engine_test

// Each macro evaluates the call once through gtest's predicate-format machinery; on failure, the
// ASSERT forms return from the current function.
#define EXPECT_STATUS(call, expected) EXPECT_PRED_FORMAT2(::engine_test::status_is, call, expected)
#define ASSERT_STATUS(call, expected) ASSERT_PRED_FORMAT2(::engine_test::status_is, call, expected)
#define EXPECT_STATUS_NOT(call, refused) EXPECT_PRED_FORMAT2(::engine_test::status_is_not, call, refused)
#define ASSERT_STATUS_NOT(call, refused) ASSERT_PRED_FORMAT2(::engine_test::status_is_not, call, refused)

#endif  // ENGINE_STATUS_ASSERTIONS_H
