// Helpers of the HRTF set and hash tests: small banks made with the bank
// writer library, a zero-filled set record with the plug-in's model values,
// and holders that clean prepared objects up.
#ifndef TEST_HRTF_SUPPORT_H
#define TEST_HRTF_SUPPORT_H

#include "hrtf_bank_writer.h"
#include "zqengine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hrtf_test {

// A small set with recognisable content. Direction k: elevation and azimuth
// spread over the sphere (elevation of direction 0 = marker, so that tests
// can tell entries apart); left impulse 20000 at sample 12 + k % 5 with a
// decaying tail, right impulse -16000 at 14 + k % 3; direction-table entry
// (cell, c) = (cell + c) % count.
hrtf_bank::HrirSet small_set(int32_t sample_rate, int32_t count, int32_t length, int32_t candidates = 2,
                             double marker = 0.0);

// The six entries of the plug-in's bank rates (16000 ... 48000), each a
// small set whose direction 0 has elevation = rate / 1000 and whose stored
// length is length_at_48k scaled by rate / 48000.
std::vector<hrtf_bank::HrirSet> six_rate_sets(int32_t count, int32_t length_at_48k);

// build_bank that fails the test (empty result) on a writer error.
std::vector<uint8_t> make_bank(const std::vector<hrtf_bank::HrirSet>& sets, const hrtf_bank::BankOptions& options = {});
// One entry with the given faults.
std::vector<uint8_t> make_bank(const hrtf_bank::HrirSet& set, const hrtf_bank::EntryFaults& faults = {});

// Zero-filled set record with the plug-in's six head-and-torso values.
zqengine_hrtf_data model_record();

// Stored sample value as the engine converts it: int16 x gain x 2^-15.
float stored_value(int16_t sample, float gain);

// Prepares on construction (status()) and cleans up on destruction when
// prepared.
class PreparedSet {
 public:
  PreparedSet(const std::vector<uint8_t>& bank, int32_t rate, int32_t allow_nearest, void* pool = nullptr);
  ~PreparedSet();
  PreparedSet(const PreparedSet&) = delete;
  PreparedSet& operator=(const PreparedSet&) = delete;
  int32_t status() const { return status_; }
  zqengine_hrtf_data* get() { return &data_; }
  const zqengine_hrtf_data& operator*() const { return data_; }
  const zqengine_hrtf_data* operator->() const { return &data_; }

 private:
  zqengine_hrtf_data data_;
  int32_t status_;
};

class PreparedHash {
 public:
  PreparedHash(const zqengine_hrtf_data* hrtf, int32_t block_size, void* pool = nullptr);
  ~PreparedHash();
  PreparedHash(const PreparedHash&) = delete;
  PreparedHash& operator=(const PreparedHash&) = delete;
  int32_t status() const { return status_; }
  zqengine_hrtf_hash* get() { return &hash_; }
  const zqengine_hrtf_hash* operator->() const { return &hash_; }

 private:
  zqengine_hrtf_hash hash_;
  int32_t status_;
};

// The bank the build generates from the KEMAR measurements (empty when the
// build made none).
std::vector<uint8_t> real_bank();

}  // namespace hrtf_test

#endif  // TEST_HRTF_SUPPORT_H
