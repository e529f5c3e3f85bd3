// Status codes, constants, version and build texts, the instance word and the
// verify calls.
#include "engine_test_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {

// Pairs a label for failure messages with the value taken from the header and the value the
// contract fixes; long long holds both negative status codes and sizeof results without narrowing.
struct named_value {
  const char* name;
  long long value;
  long long expected;
};

// Checks each status code against its fixed number, checks that no two codes share a value, and
// checks that every error code lies in the band from -16640 down to -16674. Numbers inside the
// band that are not listed, such as -16644, belong to no code.
TEST(EngineStatus, CodesHaveTheirContractValues) {
  const named_value table[] = {
      {"ZQENGINE_OK", ZQENGINE_OK, 0},
      {"ZQENGINE_ERR_PROCESSING", ZQENGINE_ERR_PROCESSING, -16640},
      {"ZQENGINE_ERR_CONFIG_RANGE", ZQENGINE_ERR_CONFIG_RANGE, -16641},
      {"ZQENGINE_ERR_NO_MEMORY", ZQENGINE_ERR_NO_MEMORY, -16642},
      {"ZQENGINE_ERR_FFT_PLAN", ZQENGINE_ERR_FFT_PLAN, -16643},
      {"ZQENGINE_ERR_BANK_FORMAT", ZQENGINE_ERR_BANK_FORMAT, -16645},
      {"ZQENGINE_ERR_TOO_MANY_CANDIDATES", ZQENGINE_ERR_TOO_MANY_CANDIDATES, -16646},
      {"ZQENGINE_ERR_BAD_INSTANCE", ZQENGINE_ERR_BAD_INSTANCE, -16647},
      {"ZQENGINE_ERR_WORK_AREA_MISMATCH", ZQENGINE_ERR_WORK_AREA_MISMATCH, -16648},
      {"ZQENGINE_ERR_OUTSIDE_ROOM", ZQENGINE_ERR_OUTSIDE_ROOM, -16649},
      {"ZQENGINE_ERR_FACE_VERTICES", ZQENGINE_ERR_FACE_VERTICES, -16651},
      {"ZQENGINE_ERR_BAD_HRTF_DATA", ZQENGINE_ERR_BAD_HRTF_DATA, -16656},
      {"ZQENGINE_ERR_CORRUPT_DATA", ZQENGINE_ERR_CORRUPT_DATA, -16657},
      {"ZQENGINE_ERR_RATE_UNAVAILABLE", ZQENGINE_ERR_RATE_UNAVAILABLE, -16658},
      {"ZQENGINE_ERR_UNSUPPORTED_FORMAT", ZQENGINE_ERR_UNSUPPORTED_FORMAT, -16659},
      {"ZQENGINE_ERR_HRTF_NOT_READY", ZQENGINE_ERR_HRTF_NOT_READY, -16660},
      {"ZQENGINE_ERR_HASH_NOT_READY", ZQENGINE_ERR_HASH_NOT_READY, -16661},
      {"ZQENGINE_ERR_WORK_AREA_NOT_READY", ZQENGINE_ERR_WORK_AREA_NOT_READY, -16662},
      {"ZQENGINE_ERR_NAN", ZQENGINE_ERR_NAN, -16663},
      {"ZQENGINE_ERR_NULL_ARGUMENT", ZQENGINE_ERR_NULL_ARGUMENT, -16664},
      {"ZQENGINE_ERR_TOO_MANY_ENTRIES", ZQENGINE_ERR_TOO_MANY_ENTRIES, -16665},
      {"ZQENGINE_ERR_OCCLUDER_VERTICES", ZQENGINE_ERR_OCCLUDER_VERTICES, -16666},
      {"ZQENGINE_ERR_OCCLUDER_DEGENERATE", ZQENGINE_ERR_OCCLUDER_DEGENERATE, -16667},
      {"ZQENGINE_ERR_OCCLUDER_NOT_PLANAR", ZQENGINE_ERR_OCCLUDER_NOT_PLANAR, -16668},
      {"ZQENGINE_ERR_NOT_BLOCK_MULTIPLE", ZQENGINE_ERR_NOT_BLOCK_MULTIPLE, -16669},
      {"ZQENGINE_ERR_HASH_MISMATCH", ZQENGINE_ERR_HASH_MISMATCH, -16672},
      {"ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH", ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH, -16674},
  };
  // insert().second is false when the value is already in the set, so a code that repeats
  // another's number fails here and is reported under its own name.
  std::set<long long> seen;
  for (const auto& row : table) {
    EXPECT_EQ(row.value, row.expected) << row.name;
    EXPECT_TRUE(seen.insert(row.value).second) << row.name << " repeats a value";
    // ZQENGINE_OK is 0 and sits outside the error band, so it is exempt from the range check.
    if (row.value != 0) {
      EXPECT_LE(row.value, -16640) << row.name;
      EXPECT_GE(row.value, -16674) << row.name;
    }
  }
}

// Besides the counts, tags, flags and wall indices, the record sizes are checked because they fix
// the binary layout. For example, the geometry record must be exactly 21 eight-byte values, which
// is 168 bytes.
TEST(EngineConstants, HaveTheirContractValues) {
  const named_value table[] = {
      {"ZQENGINE_BANDS", ZQENGINE_BANDS, 48},
      {"ZQENGINE_MAX_ORDERS", ZQENGINE_MAX_ORDERS, 128},
      {"ZQENGINE_SPEED_OF_SOUND", ZQENGINE_SPEED_OF_SOUND, 343},
      {"ZQENGINE_MAX_BANK_ENTRIES", ZQENGINE_MAX_BANK_ENTRIES, 16},
      {"ZQENGINE_MAX_CANDIDATES", ZQENGINE_MAX_CANDIDATES, 15},
      {"ZQENGINE_TAG_HRTF_DATA", ZQENGINE_TAG_HRTF_DATA, 20021102},
      {"ZQENGINE_TAG_HRTF_HASH", ZQENGINE_TAG_HRTF_HASH, 20010827},
      {"ZQENGINE_TAG_WORK_AREA", ZQENGINE_TAG_WORK_AREA, 20121212},
      {"ZQENGINE_FLAG_KEEP_SUPPORT", ZQENGINE_FLAG_KEEP_SUPPORT, 1},
      {"ZQENGINE_FLAG_REPORT", ZQENGINE_FLAG_REPORT, 2},
      {"ZQENGINE_WALL_LEFT", ZQENGINE_WALL_LEFT, 0},
      {"ZQENGINE_WALL_RIGHT", ZQENGINE_WALL_RIGHT, 1},
      {"ZQENGINE_WALL_FRONT", ZQENGINE_WALL_FRONT, 2},
      {"ZQENGINE_WALL_BACK", ZQENGINE_WALL_BACK, 3},
      {"ZQENGINE_WALL_CEILING", ZQENGINE_WALL_CEILING, 4},
      {"ZQENGINE_WALL_FLOOR", ZQENGINE_WALL_FLOOR, 5},
      {"sizeof(zqengine_bank_header)", sizeof(zqengine_bank_header), 64},
      {"sizeof(zqengine_bank_entry)", sizeof(zqengine_bank_entry), 16},
      {"sizeof(zqengine_hrtf_container)", sizeof(zqengine_hrtf_container), 64},
      {"sizeof(zqengine_tail_record)", sizeof(zqengine_tail_record), 256},
      {"sizeof(zqengine_geometry)", sizeof(zqengine_geometry), 21 * 8},
      {"sizeof(zqengine_info)", sizeof(zqengine_info), 16},
  };
  for (const auto& row : table) EXPECT_EQ(row.value, row.expected) << row.name;
  // The marker values are compared exactly, which works because -2, -3, -4 and -5 are exactly
  // representable as floats.
  EXPECT_EQ(ZQENGINE_INFO_FREE_FIELD, -2.0f);
  EXPECT_EQ(ZQENGINE_INFO_NO_SUPPORT_COPY, -3.0f);
  EXPECT_EQ(ZQENGINE_INFO_NOT_MEASURABLE, -4.0f);
  EXPECT_EQ(ZQENGINE_INFO_SILENT, -5.0f);
}

// The name lookup must return each code's macro spelling. Any other value must come back as
// "unknown status": a positive value, the unused gap -16644, one past the band at -16675, and
// INT32_MIN.
TEST(EngineStatusNames, EveryCodeIsNamedAsTheHeaderSpellsIt) {
  struct Row {
    int32_t status;
    const char* name;
  };
  const Row rows[] = {
      {ZQENGINE_OK, "ZQENGINE_OK"},
      {-16640, "ZQENGINE_ERR_PROCESSING"},
      {-16641, "ZQENGINE_ERR_CONFIG_RANGE"},
      {-16642, "ZQENGINE_ERR_NO_MEMORY"},
      {-16643, "ZQENGINE_ERR_FFT_PLAN"},
      {-16645, "ZQENGINE_ERR_BANK_FORMAT"},
      {-16646, "ZQENGINE_ERR_TOO_MANY_CANDIDATES"},
      {-16647, "ZQENGINE_ERR_BAD_INSTANCE"},
      {-16648, "ZQENGINE_ERR_WORK_AREA_MISMATCH"},
      {-16649, "ZQENGINE_ERR_OUTSIDE_ROOM"},
      {-16651, "ZQENGINE_ERR_FACE_VERTICES"},
      {-16656, "ZQENGINE_ERR_BAD_HRTF_DATA"},
      {-16657, "ZQENGINE_ERR_CORRUPT_DATA"},
      {-16658, "ZQENGINE_ERR_RATE_UNAVAILABLE"},
      {-16659, "ZQENGINE_ERR_UNSUPPORTED_FORMAT"},
      {-16660, "ZQENGINE_ERR_HRTF_NOT_READY"},
      {-16661, "ZQENGINE_ERR_HASH_NOT_READY"},
      {-16662, "ZQENGINE_ERR_WORK_AREA_NOT_READY"},
      {-16663, "ZQENGINE_ERR_NAN"},
      {-16664, "ZQENGINE_ERR_NULL_ARGUMENT"},
      {-16665, "ZQENGINE_ERR_TOO_MANY_ENTRIES"},
      {-16666, "ZQENGINE_ERR_OCCLUDER_VERTICES"},
      {-16667, "ZQENGINE_ERR_OCCLUDER_DEGENERATE"},
      {-16668, "ZQENGINE_ERR_OCCLUDER_NOT_PLANAR"},
      {-16669, "ZQENGINE_ERR_NOT_BLOCK_MULTIPLE"},
      {-16672, "ZQENGINE_ERR_HASH_MISMATCH"},
      {-16674, "ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH"},
      // Codes the engine never returns.
      {1, "unknown status"},
      {-16644, "unknown status"},
      {-16675, "unknown status"},
      {INT32_MIN, "unknown status"},
  };
  // EXPECT_STREQ compares by content, so the lookup may return any pointer whose text matches.
  for (const auto& row : rows) EXPECT_STREQ(_zqengine_status_name(row.status), row.name) << row.status;
  // The support helper joins the name and the number in parentheses, e.g. -16663 becomes
  // "ZQENGINE_ERR_NAN (-16663)".
  EXPECT_EQ(engine_test::status_text(ZQENGINE_ERR_NAN), "ZQENGINE_ERR_NAN (-16663)");
}

TEST(EngineVersion, WritesVersionFiveThreeAndBuildNumber) {
  // The outputs start at -1 so that a call which reports OK without writing would be caught by the
  // checks below.
  int32_t major = -1, minor = -1, build = -1;
  ASSERT_STATUS(_zqengine_get_version(&major, &minor, &build), ZQENGINE_OK);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 3);
  EXPECT_EQ(build, 20220318);
}

// Each of the three pointers is nulled in turn. The call must report NULL_ARGUMENT and leave the
// other two outputs at their -7 sentinel, which shows the null check runs before any output is
// written.
TEST(EngineVersion, AnyNullPointerWritesNothing) {
  for (int missing = 0; missing < 3; ++missing) {
    int32_t values[3] = {-7, -7, -7};
    int32_t* pointers[3] = {&values[0], &values[1], &values[2]};
    pointers[missing] = nullptr;
    EXPECT_STATUS(_zqengine_get_version(pointers[0], pointers[1], pointers[2]), ZQENGINE_ERR_NULL_ARGUMENT)
        << "null argument " << missing;
    for (int32_t value : values) EXPECT_EQ(value, -7) << "null argument " << missing;
  }
}

// The buffer is prefilled with 'x' so that stray writes show up. The text is 31 characters plus
// its terminator, which is 32 bytes, so bytes 32 to 39 must still be 'x' afterwards.
TEST(EngineVersion, TimestampIsTheFixedBuildTextInThirtyTwoBytes) {
  char text[40];
  std::memset(text, 'x', sizeof text);
  ASSERT_STATUS(_zqengine_get_timestamp(text), ZQENGINE_OK);
  EXPECT_STREQ(text, "build date Mar 23 2022 15:53:22");
  EXPECT_EQ(std::strlen(text), 31u);
  for (size_t i = 32; i < sizeof text; ++i) EXPECT_EQ(text[i], 'x') << "byte " << i << " written";
  EXPECT_STATUS(_zqengine_get_timestamp(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
}

// The seeds include zero, a negative value and both extremes. For each one, init must give a
// nonzero word whose masked bits equal the pattern. Exit must clear the word to 0, so a second
// exit finds no pattern and is refused.
TEST(EngineInstance, InitThenExitSucceedsOnceForEverySeed) {
  const int32_t seeds[] = {0, 1, 42, -5, INT_MAX, INT_MIN};
  for (int32_t seed : seeds) {
    int32_t word = 0;
    ASSERT_STATUS(_zqengine_init(&word, seed), ZQENGINE_OK) << "seed " << seed;
    EXPECT_NE(word, 0) << "seed " << seed;
    EXPECT_EQ(static_cast<uint32_t>(word) & ZQ_INSTANCE_MASK, ZQ_INSTANCE_PATTERN) << "seed " << seed;
    EXPECT_STATUS(_zqengine_exit(&word), ZQENGINE_OK) << "seed " << seed;
    EXPECT_EQ(word, 0) << "seed " << seed;
    EXPECT_STATUS(_zqengine_exit(&word), ZQENGINE_ERR_BAD_INSTANCE) << "second exit, seed " << seed;
  }
}

// A nonzero pattern confined to the mask means an all-zero word can never pass the instance check.
// The word depends only on the seed: seed 1234 twice gives equal words, while 4321 gives a
// different one.
TEST(EngineInstance, PatternHasOneBitsAndSameSeedGivesSameWord) {
  EXPECT_NE(ZQ_INSTANCE_PATTERN, 0u);
  EXPECT_EQ(ZQ_INSTANCE_PATTERN & ~ZQ_INSTANCE_MASK, 0u);
  int32_t first = 0, second = 0, other = 0;
  ASSERT_STATUS(_zqengine_init(&first, 1234), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_init(&second, 1234), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_init(&other, 4321), ZQENGINE_OK);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

TEST(EngineInstance, ExitRefusesAWordWithAnyPatternBitFlipped) {
  int32_t valid = 0;
  ASSERT_STATUS(_zqengine_init(&valid, 99), ZQENGINE_OK);
  for (int bit = 0; bit < 32; ++bit) {
    // Only bits covered by the mask are flipped; the bits outside it are exercised separately
    // after the loop.
    if ((ZQ_INSTANCE_MASK & (1u << bit)) == 0) continue;
    // The XOR is done on uint32_t so that flipping bit 31 involves no signed arithmetic.
    int32_t word = static_cast<int32_t>(static_cast<uint32_t>(valid) ^ (1u << bit));
    const int32_t before = word;
    // Each single-bit corruption must be refused, and the refused word must come back unchanged.
    EXPECT_STATUS(_zqengine_exit(&word), ZQENGINE_ERR_BAD_INSTANCE) << "bit " << bit;
    EXPECT_EQ(word, before) << "bit " << bit;
  }
  // Bits outside the pattern are free.
  int32_t word = static_cast<int32_t>(static_cast<uint32_t>(valid) ^ 0x80000001u);
  // This accepts a word with bits 0 and 31 flipped, so it relies on both bits lying outside
  // ZQ_INSTANCE_MASK. Widening the mask to cover either bit makes this expectation fail.
  EXPECT_STATUS(_zqengine_exit(&word), ZQENGINE_OK);
  EXPECT_STATUS(_zqengine_init(nullptr, 1), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_exit(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
}

// One tag is written into all three object kinds, and each row gives the 0 or 1 answer expected
// from each verify call.
struct verify_case {
  const char* what;
  int32_t tag;
  int32_t expected_hrtf, expected_hash, expected_work;
};

// Each verify call returns 1 only when kind_tag equals its own kind's tag. A zero tag, another
// kind's tag, an arbitrary value or a null pointer all give 0.
TEST(EngineVerify, AnswersOneOnlyForTheObjectsOwnTag) {
  const verify_case table[] = {
      {"zero-filled", 0, 0, 0, 0},
      {"HRTF set tag", ZQENGINE_TAG_HRTF_DATA, 1, 0, 0},
      {"hash tag", ZQENGINE_TAG_HRTF_HASH, 0, 1, 0},
      {"work-area tag", ZQENGINE_TAG_WORK_AREA, 0, 0, 1},
      {"other value", 1, 0, 0, 0},
  };
  for (const auto& row : table) {
    zqengine_hrtf_data hrtf{};
    zqengine_hrtf_hash hash{};
    zqengine_work_area work{};
    // The chained assignment gives all three objects the same tag, so every row also checks that
    // each kind rejects the other kinds' tags.
    hrtf.kind_tag = hash.kind_tag = work.kind_tag = row.tag;
    EXPECT_EQ(_zqengine_verify_hrtf_data(&hrtf), row.expected_hrtf) << row.what;
    EXPECT_EQ(_zqengine_verify_hrtf_hash(&hash), row.expected_hash) << row.what;
    EXPECT_EQ(_zqengine_verify_work_area(&work), row.expected_work) << row.what;
  }
  EXPECT_EQ(_zqengine_verify_hrtf_data(nullptr), 0);
  EXPECT_EQ(_zqengine_verify_hrtf_hash(nullptr), 0);
  EXPECT_EQ(_zqengine_verify_work_area(nullptr), 0);
}

// The objects start out tagged, and each cleanup must clear the tag so that verify answers 0
// afterwards. Cleaning the work area also takes a configuration, which valid_config supplies.
TEST(EngineVerify, ObjectsAreUnverifiedAfterTheirCleanup) {
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf();
  zqengine_hrtf_hash hash{};
  hash.kind_tag = ZQENGINE_TAG_HRTF_HASH;
  zqengine_work_area work = engine_test::tagged_work_area();
  zqengine_config cfg = engine_test::valid_config();
  ASSERT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_cleanup_hrtf_hash(&hash), ZQENGINE_OK);
  // The work area is cleaned last, after the HRTF set and the hash; the test expects each cleanup
  // to report OK on its own.
  ASSERT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
  EXPECT_EQ(_zqengine_verify_hrtf_data(&hrtf), 0);
  EXPECT_EQ(_zqengine_verify_hrtf_hash(&hash), 0);
  EXPECT_EQ(_zqengine_verify_work_area(&work), 0);
}

}  // namespace
