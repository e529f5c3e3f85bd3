// Late-part services: the response end measure, the tail bank lookup and
// loading, and the tail shelf.
#include "test_work_area_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace engine_test {
namespace {

// Used only by gain_at below, for the phase of each term of its single-frequency transform.
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Response end
// ---------------------------------------------------------------------------

// Writes value into an ear's full response for t in [from, to), into the
// dynamic part below `split` and into the kept static part from it on, both
// stored time-reversed.
void write_span(zqengine_work_area& w, int ear, int32_t from, int32_t to, float value, int32_t split) {
  // Ear 0 selects the left buffers and any other value the right ones; the static part is written
  // into the support copy, not the response.
  float* dynamic_part = ear == 0 ? w.response_left : w.response_right;
  float* static_part = ear == 0 ? w.support_copy_left : w.support_copy_right;
  const int32_t l = w.response_length;
  // Index l - 1 - t stores time t reversed: with l = 16384, t = 100 lands at 16283. Times below
  // split go to the dynamic part and the rest to the static copy; from and to must stay within [0,
  // l), since nothing here checks them.
  for (int32_t t = from; t < to; ++t) (t < split ? dynamic_part : static_part)[l - 1 - t] = value;
}

// One row of the response-end table: up to four spans written in order, how many of them are used,
// and the expected response_end, either seconds at 48 kHz or an info code compared as a float.
struct EndCase {
  const char* what;
  int32_t length;
  struct span {
    int ear;
    int32_t from, to;
    float value;
  } spans[4];
  int span_count;
  float expected;
};

TEST(ResponseEnd, MeasuresWhereBothEarsDieAway) {
  const EndCase table[] = {
      // Left quiet from window 5220 on, right from 7268: (5220 + 7268) / 2 = 6244.
      {"hand-made decay", 16384, {{0, 100, 5220, 1.0f}, {1, 100, 7268, 0.5f}}, 2, 6244.0f / 48000.0f},
      // A reflection at 9000 closes the left run; the last run (9316 on)
      // counts although the response ends before it holds eight windows.
      {"loud reflection restarts the run",
       16384,
       {{0, 100, 5220, 1.0f}, {0, 9000, 9001, 1.0f}, {1, 100, 7268, 0.5f}},
       3,
       (9316.0f + 7268.0f) / 96000.0f},
      {"one ear silent", 16384, {{0, 100, 5220, 1.0f}}, 1, ZQENGINE_INFO_SILENT},
      {"one ear below 1e-7", 16384, {{0, 100, 5220, 1.0f}, {1, 100, 5220, 1e-8f}}, 2, ZQENGINE_INFO_SILENT},
      {"onset + 2048 reaches the end",
       4096,
       {{0, 2100, 4000, 1.0f}, {1, 100, 200, 1.0f}},
       2,
       ZQENGINE_INFO_NOT_MEASURABLE},
      {"onset + 3072 reaches the end",
       4096,
       {{0, 1500, 2000, 1.0f}, {1, 1500, 2000, 1.0f}},
       2,
       ZQENGINE_INFO_NOT_MEASURABLE},
      {"left never quiet", 16384, {{0, 100, 16384, 1.0f}, {1, 100, 5220, 1.0f}}, 2, ZQENGINE_INFO_NOT_MEASURABLE},
      {"right never quiet", 16384, {{0, 100, 5220, 1.0f}, {1, 100, 16384, 1.0f}}, 2, ZQENGINE_INFO_NOT_MEASURABLE},
  };
  // Each row builds a fresh work area, so spans written for one row never reach the next.
  for (const EndCase& row : table) {
    PreparedWorkArea prepared(room_config(256, row.length), 64);
    ASSERT_STATUS(prepared.status, ZQENGINE_OK) << row.what;
    for (int s = 0; s < row.span_count; ++s) {
      const auto& span = row.spans[s];
      // Split 1000 places each span's samples before t = 1000 in the dynamic part and the rest in
      // the static copy, so a span from 100 to 5220 spans both buffers and the measure must read
      // both.
      write_span(prepared.work, span.ear, span.from, span.to, span.value, 1000);
    }
    zqengine_info info{};
    // The rate turns the measured sample position into seconds: 6244 / 48000 is about 0.1301 s.
    _punctuate_reverb(&prepared.work, 48000, &info);
    EXPECT_FLOAT_EQ(info.response_end, row.expected) << row.what;
  }
}

TEST(ResponseEnd, DynamicAndStaticPartsAddUp) {
  // Each part alone is loud to the end; only their sum dies away at 5220.
  PreparedWorkArea prepared(room_config(256, 16384), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  for (int ear = 0; ear < 2; ++ear) {
    // Split 16384 puts the whole span in the dynamic part, so each ear holds 1.0 from 100 to the
    // end.
    write_span(w, ear, 100, 16384, 1.0f, 16384);  // dynamic part
    // Split 0 puts the whole span in the static copy; adding -1.0 from 5220 on leaves the sum loud
    // on [100, 5220) and zero after it.
    write_span(w, ear, 5220, 16384, -1.0f, 0);    // static part cancels it
  }
  zqengine_info info{};
  _punctuate_reverb(&w, 48000, &info);
  EXPECT_FLOAT_EQ(info.response_end, 5220.0f / 48000.0f);
}

TEST(ResponseEnd, WithoutASampleRateItIsNotMeasurable) {
  PreparedWorkArea prepared(room_config(256, 16384), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  for (int ear = 0; ear < 2; ++ear) write_span(prepared.work, ear, 100, 5220, 1.0f, 1000);
  zqengine_info info{};
  // A zero rate cannot turn samples into seconds, so the end is reported as not measurable.
  _punctuate_reverb(&prepared.work, 0, &info);
  EXPECT_EQ(info.response_end, ZQENGINE_INFO_NOT_MEASURABLE);
  // With no info to fill, the call only has to return; the test checks nothing else.
  _punctuate_reverb(&prepared.work, 48000, nullptr);  // nothing to write: no crash
}

// ---------------------------------------------------------------------------
// Tail bank
// ---------------------------------------------------------------------------

constexpr int32_t kTailBlock = 64, kTailLength = 256;  // P = 4

// Block 64 and length 256 give 256 / 64 = 4 partitions, matching the four-byte masks used below.
zqengine_config tail_config() { return room_config(kTailBlock, kTailLength); }

// Appends a record: the header with its mask, then (unless header_only) 2N
// complex values per present partition among the first P, each value
// seed + j + i / 1000.
void append_record(std::vector<uint8_t>& bank, zqengine_tail_record header, const std::vector<uint8_t>& mask,
                   float seed, bool header_only = false) {
  // The header arrives by value, so the mask is copied into this copy; the mask must not be longer
  // than partition_mask.
  std::memcpy(header.partition_mask, mask.data(), mask.size());
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&header);
  // The header goes in as raw bytes, padding included, which is how a bank is laid out for the
  // locator.
  bank.insert(bank.end(), bytes, bytes + sizeof header);
  if (header_only) return;
  const int32_t n = header.block_size;
  // A zero or negative block size yields no partitions, so spoiled headers never drive the writer
  // into a division by zero or a negative count.
  const int32_t partitions = n > 0 ? header.response_length / n : 0;
  // The cap stops a spoiled header from making the writer emit more spectra than a record can
  // hold.
  for (int32_t j = 0; j < partitions && j < ZQENGINE_TAIL_MAX_PARTITIONS; ++j) {
    // Absent partitions, and any beyond the mask's length, contribute no bytes: the bank stores
    // only present spectra back to back.
    if (mask.size() <= static_cast<size_t>(j) || mask[j] == 0) continue;
    // 4n floats are 2n complex values; with seed 2, partition 1 and i = 3 the float written is
    // 3.003.
    for (int32_t i = 0; i < 4 * n; ++i) {
      const float value = seed + static_cast<float>(j) + static_cast<float>(i) / 1000.0f;
      const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
      bank.insert(bank.end(), v, v + sizeof value);
    }
  }
}

// Views a complex frame as interleaved floats, real then imaginary; &frame[0][0] relies on
// zqengine_complex being a two-float array type.
float* floats_of(zqengine_complex* frame) { return &frame[0][0]; }

// Returns the byte offset of the record found, or -1 when none is found; a negative size means the
// whole bank, while an explicit size lets a test cut the bank short.
long located_offset(const zqengine_config& cfg, const std::vector<uint8_t>& bank, int32_t size = -1) {
  const uint8_t* record = _locate_tail(&cfg, bank.data(), size < 0 ? static_cast<int32_t>(bank.size()) : size);
  return record == nullptr ? -1 : static_cast<long>(record - bank.data());
}

TEST(TailBank, FindsTheFirstRecordMatchingTheRoom) {
  const zqengine_config cfg = tail_config();
  const std::vector<uint8_t> mask = {1, 0, 1, 1};
  std::vector<uint8_t> bank;
  // The first record differs only in top_order, so the locator must skip it and walk on past its
  // spectra.
  zqengine_tail_record other = tail_header_for(cfg);
  other.top_order = cfg.top_order + 1;
  append_record(bank, other, mask, 1.0f);
  const long first_match = static_cast<long>(bank.size());
  append_record(bank, tail_header_for(cfg), mask, 2.0f);
  append_record(bank, tail_header_for(cfg), mask, 3.0f);
  // Two records match; the expectation is the earlier one, at the offset just past the skipped
  // record.
  EXPECT_EQ(located_offset(cfg, bank), first_match);

  // Each row alters a copy of the configuration and checks it against a one-record bank: a match
  // is found at offset 0, and a mismatch yields -1.
  const struct {
    const char* what;
    void (*change)(zqengine_config&);
    bool matches;
  } table[] = {
      {"same room", [](zqengine_config&) {}, true},
      {"room 1 cm wider", [](zqengine_config& c) { c.geometry.room_size[0] += 0.01; }, false},
      {"room 1 cm longer", [](zqengine_config& c) { c.geometry.room_size[1] += 0.01; }, false},
      {"wall differs in the 10th digit", [](zqengine_config& c) { c.wall_reflectance[3][0] += 1e-10; }, true},
      {"wall differs in the 6th digit", [](zqengine_config& c) { c.wall_reflectance[3][0] += 1e-6; }, false},
      {"wall differs above band 0 only", [](zqengine_config& c) { c.wall_reflectance[3][5] = 0.9; }, true},
      {"NaN room", [](zqengine_config& c) { c.geometry.room_size[2] = std::nan(""); }, false},
      {"other split order", [](zqengine_config& c) { c.split_order += 1; }, false},
      {"other block size", [](zqengine_config& c) { c.block_size *= 2; }, false},
      {"other response length", [](zqengine_config& c) { c.response_length *= 2; }, false},
  };
  std::vector<uint8_t> single;
  append_record(single, tail_header_for(cfg), mask, 2.0f);
  for (const auto& row : table) {
    zqengine_config changed = cfg;
    row.change(changed);
    EXPECT_EQ(located_offset(changed, single), row.matches ? 0 : -1) << row.what;
  }
}

TEST(TailBank, RefusesMalformedRecordsWithoutWalkingPastThem) {
  const zqengine_config cfg = tail_config();
  const std::vector<uint8_t> mask = {1, 1, 0, 1};
  const struct {
    const char* what;
    void (*spoil)(zqengine_tail_record&);
  } spoilers[] = {
      {"zero block size", [](zqengine_tail_record& h) { h.block_size = 0; }},
      {"negative block size", [](zqengine_tail_record& h) { h.block_size = -64; }},
      {"zero length", [](zqengine_tail_record& h) { h.response_length = 0; }},
      {"length not whole blocks", [](zqengine_tail_record& h) { h.response_length = 200; }},
      {"193 partitions",
       [](zqengine_tail_record& h) {
         // Block 2 with length 386 declares 193 partitions, a count the locator is expected to
         // refuse.
         h.block_size = 2;
         h.response_length = 2 * 193;
       }},
      {"spectra past the bank's end",
       [](zqengine_tail_record& h) {
         // Two partitions of 2^24-sample blocks declare spectra far larger than the bank, so a
         // walk trusting the header would run past its end.
         h.block_size = 1 << 24;
         h.response_length = 1 << 25;
       }},
  };
  for (const auto& row : spoilers) {
    zqengine_tail_record bad = tail_header_for(cfg);
    row.spoil(bad);
    // A bad record first hides the matching one behind it.
    std::vector<uint8_t> bank;
    // Only the header is written, so the locator has to judge the record from the header alone.
    append_record(bank, bad, {1, 1, 1, 1}, 0.0f, /*header_only=*/true);
    // The 1024 zero bytes keep a miscounted skip inside the buffer; the -1 expected below shows
    // the walk stops at the bad record rather than searching on for the good one.
    bank.resize(bank.size() + 16 * kTailBlock, 0);  // room for a miscounted spectrum
    append_record(bank, tail_header_for(cfg), mask, 1.0f);
    EXPECT_EQ(located_offset(cfg, bank), -1) << row.what;
    // A match before it is still found.
    std::vector<uint8_t> good_first;
    append_record(good_first, tail_header_for(cfg), mask, 1.0f);
    append_record(good_first, bad, {1, 1, 1, 1}, 0.0f, /*header_only=*/true);
    // A matching record before the bad one is still returned, so the bad record only ends the walk
    // once it is reached.
    EXPECT_EQ(located_offset(cfg, good_first), 0) << row.what;
  }

  std::vector<uint8_t> bank;
  append_record(bank, tail_header_for(cfg), mask, 1.0f);
  const int32_t whole = static_cast<int32_t>(bank.size());
  // One byte short means the final spectrum is incomplete, and the record is refused even though
  // its header matches.
  EXPECT_EQ(located_offset(cfg, bank, whole - 1), -1) << "last spectrum cut short";
  EXPECT_EQ(located_offset(cfg, bank, 255), -1) << "header cut short";
  EXPECT_EQ(located_offset(cfg, bank, 0), -1) << "empty bank";
  // Negative sizes and a null bank both yield null.
  EXPECT_EQ(_locate_tail(&cfg, bank.data(), -5), nullptr) << "negative size";
  EXPECT_EQ(_locate_tail(&cfg, nullptr, whole), nullptr) << "no bank";
  // Records lie at any byte position: a bank one byte off alignment.
  std::vector<uint8_t> shifted(1, 0);
  shifted.insert(shifted.end(), bank.begin(), bank.end());
  // Reading from one byte past an allocation's start checks that the locator finds records at any
  // address, aligned or not.
  EXPECT_EQ(_locate_tail(&cfg, shifted.data() + 1, whole), shifted.data() + 1);
}

TEST(TailBank, RandomBanksAreWalkedInsideTheirBounds) {
  const zqengine_config cfg = tail_config();
  // A fixed seed keeps all 2000 rounds reproducible.
  std::mt19937 generator(43);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bank;
    const int records = 1 + static_cast<int>(generator() % 3);
    for (int r = 0; r < records; ++r) {
      zqengine_tail_record header = tail_header_for(cfg);
      // Mostly near-valid headers, so the walk gets past the first record.
      const uint32_t pick = generator();
      // About a quarter of headers get a random 32-bit block size, a fifth a length in [-1000,
      // 1999], and a seventh a room one metre off so it cannot match.
      if (pick % 4 == 0) header.block_size = static_cast<int32_t>(generator());  // mostly huge or negative
      if (pick % 5 == 0) header.response_length = static_cast<int32_t>(generator() % 3000) - 1000;
      if (pick % 7 == 0) header.room_size[0] += 1.0f;
      std::vector<uint8_t> mask(ZQENGINE_TAIL_MAX_PARTITIONS);
      // Each of the full ZQENGINE_TAIL_MAX_PARTITIONS mask entries is present with probability
      // about one in three.
      for (uint8_t& m : mask) m = static_cast<uint8_t>(generator() % 3 == 0);
      append_record(bank, header, mask, 0.5f);
    }
    // Sizes range up to 63 bytes past the bank, and the copy is clamped to the bank, so many
    // rounds cut records short mid-header or mid-spectrum.
    const int32_t size = static_cast<int32_t>(generator() % (bank.size() + 64));
    std::vector<uint8_t> exact(bank.begin(), bank.begin() + std::min<size_t>(size, bank.size()));
    // This asks for capacity equal to size, so that an address sanitizer can flag reads beyond the
    // given bytes.
    exact.shrink_to_fit();  // the sanitizer sees reads past the given bytes
    const uint8_t* found = _locate_tail(&cfg, exact.data(), static_cast<int32_t>(exact.size()));
    // Any record returned must match the block size and have its whole header inside the given
    // bytes.
    if (found != nullptr) {
      zqengine_tail_record header;
      std::memcpy(&header, found, sizeof header);
      ASSERT_EQ(header.block_size, cfg.block_size);
      ASSERT_GE(found, exact.data());
      ASSERT_LE(found + sizeof header, exact.data() + exact.size());
    }
  }
}

TEST(TailBank, LoadsThePresentSpectraAndClearsTheRest) {
  PreparedWorkArea prepared(tail_config(), 64);
  ASSERT_STATUS(prepared.status, ZQENGINE_OK);
  zqengine_work_area& w = prepared.work;
  std::vector<uint8_t> bank;
  append_record(bank, tail_header_for(prepared.cfg), {1, 0, 1, 0}, 10.0f);
  // Filling with 99 makes a partition the loader clears distinguishable from one it leaves
  // untouched.
  for (int32_t j = 0; j < 4; ++j) std::fill_n(floats_of(w.support_spectra[j]), 4 * kTailBlock, 99.0f);
  const uint8_t* record = _locate_tail(&prepared.cfg, bank.data(), static_cast<int32_t>(bank.size()));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(_load_tail_spectra(&w, record), 0);
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t i = 0; i < 4 * kTailBlock; ++i) {
      // Present partitions hold 10 + j + i / 1000, for example 12.005 at j = 2 and i = 5; absent
      // ones must be zero, not 99.
      const float expected = j % 2 == 0 ? 10.0f + j + i / 1000.0f : 0.0f;
      ASSERT_EQ(floats_of(w.support_spectra[j])[i], expected) << "partition " << j << " value " << i;
    }
  }
  // The mask is in stored order; presence in response time.
  const uint8_t expected_present[4] = {0, 1, 0, 1};
  // The expected presence is the stored mask read back to front: {1, 0, 1, 0} becomes {0, 1, 0,
  // 1}.
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(w.support_present[k], expected_present[k]) << k;

  // A record made for another block size is not taken.
  zqengine_config other = prepared.cfg;
  other.block_size = 2 * kTailBlock;
  std::vector<uint8_t> other_bank;
  append_record(other_bank, tail_header_for(other), {1, 1}, 5.0f);
  // A record built for block 128 is refused by the loader itself, with -1.
  EXPECT_EQ(_load_tail_spectra(&w, other_bank.data()), -1);
  // The refusal leaves the spectra from the earlier load in place: partition 0 still begins at
  // 10.0.
  EXPECT_EQ(floats_of(w.support_spectra[0])[0], 10.0f);
}

TEST(TailBank, EmptyMaskRendersExactlyLikeNoLatePart) {
  PreparedWorkArea from_bank(tail_config(), 64), without(tail_config(), 64);
  ASSERT_STATUS(from_bank.status, ZQENGINE_OK);
  ASSERT_STATUS(without.status, ZQENGINE_OK);
  // Leftovers of an earlier late part must not survive the empty record.
  place_static_part(from_bank.work, noise(kTailLength, 3), noise(kTailLength, 4));
  std::vector<uint8_t> bank;
  append_record(bank, tail_header_for(from_bank.cfg), {0, 0, 0, 0}, 1.0f);
  // With every mask byte zero, append_record writes no spectra, so the record is exactly the
  // header's size.
  ASSERT_EQ(bank.size(), static_cast<size_t>(ZQENGINE_TAIL_RECORD_HEADER_BYTES));
  const uint8_t* record = _locate_tail(&from_bank.cfg, bank.data(), static_cast<int32_t>(bank.size()));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(_load_tail_spectra(&from_bank.work, record), 0);
  const std::vector<float> silence(kTailLength, 0.0f);
  place_static_part(without.work, silence, silence);

  const std::vector<float> input = noise(8 * kTailBlock, 5);
  // One spectrum frame is 2N complex values.
  const size_t frame_bytes = 2 * kTailBlock * sizeof(zqengine_complex);
  std::vector<float> left_a(kTailBlock), right_a(kTailBlock), left_b(kTailBlock), right_b(kTailBlock);
  // Both work areas receive the same block each step, so any difference comes only from their
  // static parts.
  for (size_t start = 0; start < input.size(); start += kTailBlock) {
    for (PreparedWorkArea* p : {&from_bank, &without}) {
      ASSERT_STATUS(_zqengine_submit_idata(&p->cfg, &p->work, input.data() + start), ZQENGINE_OK);
      ASSERT_STATUS(_zqengine_produce_support(&p->cfg, &p->work), ZQENGINE_OK);
    }
    // memcmp demands bit-identical spectra, not merely close ones.
    ASSERT_EQ(std::memcmp(from_bank.work.scratch_spectra[5], without.work.scratch_spectra[5], frame_bytes), 0);
    static_block_output(from_bank.work, left_a.data(), right_a.data());
    static_block_output(without.work, left_b.data(), right_b.data());
    ASSERT_EQ(left_a, left_b);
    ASSERT_EQ(right_a, right_b);
  }
}

// ---------------------------------------------------------------------------
// Tail shelf
// ---------------------------------------------------------------------------

class TailShelf : public ::testing::Test {
 protected:
  // An 8192-sample response at block 256; the fixture's helpers below write exactly 8192 samples
  // per ear.
  TailShelf() : prepared(room_config(256, 8192), 64) {}
  void SetUp() override {
    ASSERT_STATUS(prepared.status, ZQENGINE_OK);
    // A fresh copy of the tagged set each test, so the sample rate that shelf() sets does not
    // carry over to other tests.
    hrtf = tagged_hrtf();
  }
  void impulse() {
    std::fill_n(prepared.work.response_left, 8192, 0.0f);
    std::fill_n(prepared.work.response_right, 8192, 0.0f);
    // A unit impulse at the first stored sample of each ear, all other samples zero.
    prepared.work.response_left[0] = 1.0f;
    prepared.work.response_right[0] = 1.0f;
  }
  // The gain is in decibels, the rate travels through the HRTF copy, and the filter works on the
  // response in place.
  void shelf(double gain, double frequency, int32_t rate = 48000) {
    prepared.cfg.tail_shelf_gain = gain;
    prepared.cfg.tail_shelf_frequency = frequency;
    hrtf.sample_rate = rate;
    _tail_shelff_apply(&prepared.cfg, &prepared.work, &hrtf);
  }
  std::vector<float> left() const { return {prepared.work.response_left, prepared.work.response_left + 8192}; }
  std::vector<float> right() const { return {prepared.work.response_right, prepared.work.response_right + 8192}; }

  PreparedWorkArea prepared;
  zqengine_hrtf_data hrtf;
};

// The magnitude of the direct discrete Fourier transform at one frequency; each call costs one
// cosine and one sine per sample.
double gain_at(const std::vector<float>& response, double frequency, double rate) {
  double re = 0.0, im = 0.0;
  for (size_t n = 0; n < response.size(); ++n) {
    re += response[n] * std::cos(2.0 * kPi * frequency * n / rate);
    im -= response[n] * std::sin(2.0 * kPi * frequency * n / rate);
  }
  return std::hypot(re, im);
}

TEST_F(TailShelf, CutsTheHighsAndKeepsTheLows) {
  impulse();
  shelf(-12.0, 1000.0);
  for (const std::vector<float>& y : {left(), right()}) {
    double dc = 0.0, nyquist = 0.0;
    for (size_t n = 0; n < y.size(); ++n) {
      dc += y[n];
      // Summing samples with alternating signs gives the response at the Nyquist frequency.
      nyquist += n % 2 == 0 ? y[n] : -y[n];
    }
    EXPECT_NEAR(dc, 1.000, 5e-4);
    // 0.2512 is 10^(-12/20), the full -12 dB cut at the top of the band.
    EXPECT_NEAR(nyquist, 0.2512, 5e-4);
    // At the corner the cut is -6 dB, half the shelf's decibel gain.
    EXPECT_NEAR(gain_at(y, 1000.0, 48000.0), std::pow(10.0, -6.0 / 20.0), 2e-3);  // half the gain at the corner
  }
  // The filter runs in storage order: nothing before the impulse's position.
  impulse();
  prepared.work.response_left[0] = 0.0f;
  // Moving the impulse to index 100 shows the filter runs causally in storage order: indices 0 to
  // 99 stay zero and 101 carries its ringing.
  prepared.work.response_left[100] = 1.0f;
  shelf(-12.0, 1000.0);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(prepared.work.response_left[i], 0.0f) << i;
  EXPECT_NE(prepared.work.response_left[101], 0.0f);
}

TEST_F(TailShelf, LeavesTheDataUntouchedWhenItMustNotRun) {
  // Each row must leave both ears bit-identical: a 0 dB gain changes nothing, non-finite values
  // are rejected, and 2000 dB exceeds float range.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double gain, frequency;
  } table[] = {
      // clang-format off
      {"gain 0", 0.0, 1000.0},          {"NaN gain", nan, 1000.0},   {"NaN frequency", -12.0, nan},
      {"infinite gain", inf, 1000.0},   {"infinite frequency", 6.0, inf},
      {"gain past float range", 2000.0, 1000.0},
      // clang-format on
  };
  // The same noise is restored before every row, so each row starts from identical data.
  const std::vector<float> original_left = noise(8192, 8), original_right = noise(8192, 9);
  for (const auto& row : table) {
    std::copy(original_left.begin(), original_left.end(), prepared.work.response_left);
    std::copy(original_right.begin(), original_right.end(), prepared.work.response_right);
    shelf(row.gain, row.frequency);
    EXPECT_EQ(std::memcmp(prepared.work.response_left, original_left.data(), 8192 * sizeof(float)), 0) << row.what;
    EXPECT_EQ(std::memcmp(prepared.work.response_right, original_right.data(), 8192 * sizeof(float)), 0) << row.what;
  }
}

// Corners outside the usable range are clamped, to 0.49 of the rate above and 1 Hz below; each row
// must match, bit for bit, a run made at the clamped corner directly.
TEST_F(TailShelf, CornerIsKeptWhereTheFilterIsStable) {
  const struct {
    const char* what;
    double frequency;
    int32_t rate;
    double clamped_to;
  } table[] = {
      {"30 kHz at 48 kHz", 30000.0, 48000, 0.49 * 48000},
      {"20 kHz at 32 kHz", 20000.0, 32000, 0.49 * 32000},
      {"exactly half the rate", 24000.0, 48000, 0.49 * 48000},
      {"0 Hz", 0.0, 48000, 1.0},
      {"negative", -500.0, 48000, 1.0},
  };
  for (const auto& row : table) {
    impulse();
    shelf(-12.0, row.frequency, row.rate);
    const std::vector<float> clamped_left = left();
    // Each clamped run must also be finite throughout.
    for (float v : clamped_left) ASSERT_TRUE(std::isfinite(v)) << row.what;
    impulse();
    shelf(-12.0, row.clamped_to, row.rate);
    EXPECT_EQ(clamped_left, left()) << row.what;
  }
}

}  // namespace
}  // namespace engine_test
