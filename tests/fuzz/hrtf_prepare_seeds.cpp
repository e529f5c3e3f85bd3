// Seed inputs of the HRTF set preparation harness, made with the bank
// writer library: tiny valid banks at several rates and with a pool, a few
// deliberately broken ones, and bare containers for the harness's container
// mode.
#include "fuzz_seeds.h"
#include "hrtf_bank_writer.h"
#include "hrtf_prepare_fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using hrtf_bank::BankOptions;
using hrtf_bank::EntryFaults;
using hrtf_bank::HrirSet;

// Seeds that ask for a rate missing from kFuzzRates abort seed generation instead of getting some
// other control byte.
int rate_index(int32_t rate) {
  for (int i = 0; i < 16; ++i)
    if (kFuzzRates[i] == rate) return i;
  std::fprintf(stderr, "no fuzz rate index for %d\n", rate);
  std::abort();
}

// count directions, length taps, D candidates; an impulse with a short tail
// per ear at an onset that differs per direction.
HrirSet tiny_set(int32_t rate, int32_t count, int32_t length, int32_t candidates) {
  HrirSet set;
  set.sample_rate = rate;
  set.hrir_length = length;
  set.candidates_per_cell = candidates;
  set.sample_gain = 0.5f;
  for (int32_t k = 0; k < count; ++k) {
    // Directions spread evenly: count 3 gives azimuths 0, 120 and 240 and elevations -40, about
    // 3.3 and about 46.7.
    set.elevations.push_back(-40.0 + 130.0 * k / count);
    set.azimuths.push_back(360.0 * k / count);
  }
  // Interleaved left and right samples, count × length frames.
  set.samples.assign(static_cast<size_t>(count * length * 2), 0);
  for (int32_t k = 0; k < count; ++k) {
    int16_t* pairs = set.samples.data() + static_cast<size_t>(k * length * 2);
    // Four taps from sample 12 + k, each a quarter of the last: left 24000, 6000, 1500, 375, right
    // -12000, -3000, -750 and on; taps past the HRIR's end are left out.
    for (int32_t i = 0; i < 4 && 12 + k + i < length; ++i) {
      pairs[2 * (12 + k + i)] = static_cast<int16_t>(24000 >> (2 * i));
      pairs[2 * (12 + k + i) + 1] = static_cast<int16_t>(-12000 >> (2 * i));
    }
  }
  // Entry i holds (cell + i) mod count, with cell = i / candidates, so every index is in range;
  // with one candidate and count 3 entries run 0, 2, 1, 0.
  set.direction_table.resize(static_cast<size_t>(360 * 180 * candidates));
  for (size_t i = 0; i < set.direction_table.size(); ++i)
    set.direction_table[i] =
        static_cast<int16_t>((i / static_cast<size_t>(candidates) + i) % static_cast<size_t>(count));
  return set;
}

std::vector<HrirSet> six_rates() {
  std::vector<HrirSet> sets;
  for (int32_t rate : {16000, 22050, 24000, 32000, 44100, 48000})
    sets.push_back(tiny_set(rate, 2, 96 * rate / 48000, 1));
  return sets;
}

std::vector<uint8_t> bank_of(const std::vector<HrirSet>& sets, const BankOptions& options) {
  std::string error;
  std::vector<uint8_t> bank = hrtf_bank::build_bank(sets, options, error);
  // An empty result from the writer means failure, and seed generation stops there.
  if (bank.empty()) {
    std::fprintf(stderr, "seed bank: %s\n", error.c_str());
    std::abort();
  }
  return bank;
}

std::vector<uint8_t> one_entry(const HrirSet& set, std::function<void(EntryFaults&)> fault = {}) {
  BankOptions options;
  // One fault record for the one entry; the callback edits it before the bank is built.
  options.faults.resize(1);
  if (fault) fault(options.faults[0]);
  return bank_of({set}, options);
}

// An inner container; without_table drops the direction table (the harness
// appends a generated one).
std::vector<uint8_t> container_of(const HrirSet& set, bool without_table,
                                  std::function<void(EntryFaults&)> fault = {}) {
  EntryFaults faults;
  if (fault) fault(faults);
  std::string error;
  std::vector<uint8_t> container = hrtf_bank::build_hrtf_set(set, faults, error);
  if (container.empty()) {
    std::fprintf(stderr, "seed container: %s\n", error.c_str());
    std::abort();
  }
  // Cutting the table's bytes from the end makes the body stop where its header puts the table,
  // which the harness's container mode answers with a generated table.
  if (without_table) container.resize(container.size() - set.direction_table.size() * 2);
  return container;
}

// The control byte comes first, then the body unchanged.
fuzz_seed seed(const char* name, uint8_t flags, int32_t rate, const std::vector<uint8_t>& body) {
  fuzz_seed s{name, std::vector<uint8_t>(body.size() + 1)};
  s.bytes[0] = fuzz_control(flags, rate_index(rate));
  std::copy(body.begin(), body.end(), s.bytes.begin() + 1);
  return s;
}

}  // namespace

std::vector<fuzz_seed> fuzz_seed_inputs() {
  // Three directions of 40 taps with one candidate; most seeds are built on this set.
  const HrirSet at_48k = tiny_set(48000, 3, 40, 1);
  const std::vector<uint8_t> valid = one_entry(at_48k);
  const std::vector<uint8_t> six = bank_of(six_rates(), {});
  const int64_t payload_size = static_cast<int64_t>(valid.size()) - 80;
  const uint8_t nearest = kFuzzAllowNearest, pool = kFuzzUsePool, container = kFuzzContainer,
                bad_entry = kFuzzBadTableEntry;
  // 24 seeds, above the ten that replay_seeds requires; every rate named here is in kFuzzRates.
  return {
      seed("valid_48k", 0, 48000, valid),
      seed("valid_48k_pool", pool, 48000, valid),
      seed("valid_48k_to_44k1", nearest, 44100, valid),
      seed("six_rates_96k", nearest, 96000, six),
      seed("six_rates_19025_tie", nearest, 19025, six),
      seed("six_rates_192k_pool", nearest | pool, 192000, six),
      seed("six_rates_8k", nearest, 8000, six),
      seed("plain_payload_44k1", 0, 44100,
           one_entry(tiny_set(44100, 2, 48, 2), [](EntryFaults& f) { f.compress = false; })),
      seed("cut_bzip2", 0, 48000, one_entry(at_48k, [&](EntryFaults& f) { f.payload_size_kept = payload_size / 2; })),
      seed("table_entry_c", 0, 48000,
           [] {
             HrirSet set = tiny_set(48000, 3, 40, 1);
             // Index 3 equals the set's count of 3, one past the last valid direction.
             set.direction_table[100] = 3;
             return one_entry(set);
           }()),
      seed("candidates_16", 0, 48000, one_entry(at_48k, [](EntryFaults& f) { f.candidates_per_cell = 16; })),
      seed("count_0", 0, 48000, one_entry(at_48k, [](EntryFaults& f) { f.hrir_count = 0; })),
      seed("offset_negative", 0, 48000, one_entry(at_48k, [](EntryFaults& f) { f.entry_payload_offset = -4; })),
      seed("check_value_other", 0, 48000, one_entry(at_48k, [](EntryFaults& f) { f.check_value = 77u; })),
      seed("crc_flipped", 0, 48000, one_entry(at_48k, [](EntryFaults& f) { f.flip_byte = 70; })),
      seed("entries_17", 0, 48000,
           [&] {
             BankOptions options;
             options.entry_count = 17;
             return bank_of({at_48k}, options);
           }()),
      seed("bare_container", 0, 48000, container_of(at_48k, false)),
      seed("container_48k", container, 48000, container_of(at_48k, true)),
      seed("container_48k_to_96k_pool", container | nearest | pool, 96000, container_of(at_48k, true)),
      seed("container_48k_bad_table_entry", container | bad_entry, 48000, container_of(at_48k, true)),
      seed("container_16k_to_8k", container | nearest, 8000, container_of(tiny_set(16000, 2, 32, 1), true)),
      seed("container_44k1_d3_to_192k", container | nearest, 192000, container_of(tiny_set(44100, 4, 48, 3), true)),
      seed("container_whole_48k", container, 48000, container_of(at_48k, false)),
      seed("container_samples_short", container, 48000,
           container_of(at_48k, true, [](EntryFaults& f) { f.hrir_length = 1000; })),
  };
}
