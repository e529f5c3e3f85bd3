// One prepared HRTF set and hash serve several work areas at once: the
// plug-in's instances rendering on four threads side by side give the same
// blocks as rendering one after the other, and the set and hash are not
// written (their bytes are the same before and after).
#include "test_render_support.h"
#include "zqengine_bank_format.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

using engine_test::RenderRig;
using hrtf_test::PreparedHash;
using hrtf_test::PreparedSet;

// CRC-32 over every byte the set and its hash hold behind their pointers.
uint32_t checksum(const zqengine_hrtf_data& set, const zqengine_hrtf_hash& hash, int32_t partitions) {
  // The per-measurement arrays below each hold this many entries.
  const int32_t c = set.hrir_count;
  const size_t hrir_bytes = sizeof(float) * static_cast<size_t>(set.hrir_length);
  // Regions are folded into one running CRC in a fixed order, so two calls over unchanged bytes
  // give the same value.
  uint32_t crc = 0;
  auto add = [&crc](const void* data, size_t bytes) { crc = zqengine_crc32_update(crc, data, bytes); };
  // The direction table has candidates_per_cell int16 entries for each of the
  // ZQENGINE_DIRECTION_CELLS cells.
  const size_t table_entries = size_t{ZQENGINE_DIRECTION_CELLS} * static_cast<size_t>(set.candidates_per_cell);
  add(set.direction_table, table_entries * sizeof(int16_t));
  add(set.elevations, sizeof(double) * static_cast<size_t>(c));
  add(set.azimuths, sizeof(double) * static_cast<size_t>(c));
  add(set.onsets_left, sizeof(float) * static_cast<size_t>(c));
  add(set.onsets_right, sizeof(float) * static_cast<size_t>(c));
  // Three doubles per measurement.
  add(set.direction_vectors, 3 * sizeof(double) * static_cast<size_t>(c));
  for (int32_t k = 0; k < c; ++k) {
    add(set.hrirs_left[k], hrir_bytes);
    add(set.hrirs_right[k], hrir_bytes);
    add(set.heads_left[k], sizeof(float) * static_cast<size_t>(set.head_taps));
    add(set.heads_right[k], sizeof(float) * static_cast<size_t>(set.head_taps));
    // Each measurement's hash has one entry per partition, each 4 × block_size floats long.
    for (int32_t j = 0; j < partitions; ++j) {
      add(hash.spectra[k][j], 4 * sizeof(float) * static_cast<size_t>(hash.block_size));
    }
  }
  return crc;
}

// A whole render: the blocks of each ear, appended in order.
struct output {
  std::vector<float> left, right;
};

// An instance rendering `blocks` blocks of noise, the moving ones circling
// the head.
output render(const zqengine_config& cfg, zqengine_hrtf_data* set, const zqengine_hrtf_hash* hash, bool moving,
              int32_t blocks, unsigned seed) {
  // Only the rig's work area is per instance; the set is shared.
  RenderRig rig(cfg, set);
  EXPECT_EQ(rig.status, ZQENGINE_OK);
  // A fixed jitter seed makes the same instance render the same way on both passes, so their
  // outputs can be compared exactly.
  rig.work.jitter_seed = 787307245;
  EXPECT_EQ(rig.setup(), ZQENGINE_OK);
  const int32_t n = cfg.block_size;
  const std::vector<float> input = engine_test::noise(static_cast<size_t>(n) * blocks, seed, 0.5f);
  std::vector<float> l(n), r(n);
  output out;
  for (int32_t b = 0; b < blocks; ++b) {
    // The source is on a 2 m circle at 0.03 rad per block: at b = 0 it is at (0, -2, 0), and 120
    // blocks cover 3.6 rad.
    if (moving) rig.set_source(2.0 * std::sin(0.03 * b), -2.0 * std::cos(0.03 * b), 0.0);
    EXPECT_EQ(rig.block(input.data() + static_cast<size_t>(b) * n, l.data(), r.data(), hash), ZQENGINE_OK);
    out.left.insert(out.left.end(), l.begin(), l.end());
    out.right.insert(out.right.end(), r.begin(), r.end());
  }
  return out;
}

TEST(SharedSet, ServesWorkAreasOnSeveralThreadsAtOnceAndIsNotWritten) {
  const int32_t rate = 48000, n = plugin_configs::frame_length(rate), blocks = 120;
  PreparedSet set(hrtf_test::real_bank(), rate, 1);
  ASSERT_EQ(set.status(), ZQENGINE_OK);
  PreparedHash hash(set.get(), n);
  ASSERT_EQ(hash.status(), ZQENGINE_OK);
  // Integer division truncates, with a floor of 1: an HRIR of 512 taps at n = 256 gives 2, and one
  // shorter than n gives 1.
  const int32_t partitions = std::max(1, set->hrir_length / n);
  // Taken before any rendering, so it reflects the set and hash as prepared.
  const uint32_t before = checksum(*set, *hash.get(), partitions);

  struct instance {
    zqengine_config cfg;
    bool moving;
  };
  // The second and fourth rows share a configuration but get different noise seeds.
  const instance instances[] = {
      {plugin_configs::default_room_instance(rate, false), false},
      {plugin_configs::default_room_instance(rate, true), true},
      {plugin_configs::direct_instance(rate), true},
      {plugin_configs::default_room_instance(rate, true), true},
  };
  // side_by_side is sized up front, so each thread writes only its own slot and the vector never
  // reallocates while the threads run.
  std::vector<output> one_after_another, side_by_side(std::size(instances));
  for (size_t i = 0; i < std::size(instances); ++i) {
    // The seed i + 1 matches the one used on the threaded pass.
    one_after_another.push_back(
        render(instances[i].cfg, set.get(), hash.get(), instances[i].moving, blocks, static_cast<unsigned>(i + 1)));
  }
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(instances); ++i) {
    // i is captured by value, so each thread keeps its own index.
    threads.emplace_back([&, i] {
      side_by_side[i] =
          render(instances[i].cfg, set.get(), hash.get(), instances[i].moving, blocks, static_cast<unsigned>(i + 1));
    });
  }
  // All threads must finish before the results are read.
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < std::size(instances); ++i) {
    EXPECT_EQ(side_by_side[i].left, one_after_another[i].left) << "instance " << i;
    EXPECT_EQ(side_by_side[i].right, one_after_another[i].right) << "instance " << i;
  }
  // The bytes are unchanged after both passes.
  EXPECT_EQ(checksum(*set, *hash.get(), partitions), before);
}

#endif  // SONARITH_HRTF_BANK_PATH

}  // namespace
