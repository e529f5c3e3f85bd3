// The configuration checks, one table per check: finite values (nvalid),
// ranges and clamping (sanity), source inside the shoebox (xrange), match
// with the work area (walign), and the hard-wall flag and geometry copy.
#include "engine_test_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine_test::valid_config;
using mutation = std::function<void(zqengine_config&)>;

// One table row holds a description printed on failure, a change applied to a fresh
// valid_config(), and the status the checks must return.
struct config_case {
  std::string what;
  mutation change;
  int32_t expected;
};

// These non-finite values are written into each checked double field.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Runs the checks through an entry point that stops after them.
int32_t query_status(zqengine_config& cfg) {
  // The record is tagged as prepared, so the query gets past its HRTF argument and the status
  // reflects the configuration; the size it reports is ignored.
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf();
  uint32_t size = 0;
  return _zqengine_query_work_area_mempool_size(&cfg, &hrtf, &size);
}

// Each row starts from a fresh valid configuration, so a row's status depends on its own change
// alone.
void run_table(const std::vector<config_case>& table) {
  for (const auto& row : table) {
    zqengine_config cfg = valid_config();
    row.change(cfg);
    EXPECT_STATUS(query_status(cfg), row.expected) << row.what;
  }
}

TEST(EngineConfigCheck, ValidConfigurationPasses) {
  zqengine_config cfg = valid_config();
  // Checked both directly and through the query, so a refusal in the other tests can be attributed
  // to the configuration rather than to the query's other arguments.
  EXPECT_STATUS(_check_configuration(&cfg), ZQENGINE_OK);
  EXPECT_STATUS(query_status(cfg), ZQENGINE_OK);
}

TEST(EngineConfigCheck, NonFiniteCheckedFieldsAreRefused) {
  using field = double zqengine_config::*;
  // Pointers to members let one lambda shape write any of these scalars.
  const std::pair<const char*, field> scalars[] = {
      {"source_orientation", &zqengine_config::source_orientation},
      {"distance_softening", &zqengine_config::distance_softening},
      {"min_distance", &zqengine_config::min_distance},
      {"max_distance", &zqengine_config::max_distance},
      {"support_gain", &zqengine_config::support_gain},
      {"direct_gain", &zqengine_config::direct_gain},
      {"delay_jitter", &zqengine_config::delay_jitter},
      {"wall_mixing", &zqengine_config::wall_mixing},
      {"reserved_ratio", &zqengine_config::reserved_ratio},
  };
  std::vector<config_case> table;
  // Every field is tried with NaN, +infinity and -infinity, each as its own row.
  for (double bad : {kNaN, kInf, -kInf}) {
    const std::string value = std::to_string(bad);
    for (const auto& scalar : scalars) {
      field member = scalar.second;
      table.push_back({std::string(scalar.first) + " = " + value,
                       [member, bad](zqengine_config& c) { c.*member = bad; }, ZQENGINE_ERR_NAN});
    }
    // The geometry record is treated as 21 consecutive doubles, so each of its values, room size
    // and source position included, is tried.
    for (int i = 0; i < 21; ++i) {
      table.push_back({"geometry double " + std::to_string(i) + " = " + value,
                       [i, bad](zqengine_config& c) { reinterpret_cast<double*>(&c.geometry)[i] = bad; },
                       ZQENGINE_ERR_NAN});
    }
    // Tries the first, second and last order gain indices; 127 is the highest index these tables
    // write.
    for (int order : {0, 1, 127}) {
      table.push_back({"order_gain[" + std::to_string(order) + "] = " + value,
                       [order, bad](zqengine_config& c) { c.order_gain[order] = bad; }, ZQENGINE_ERR_NAN});
    }
  }
  // A NaN coefficient is refused, whereas +infinity in the same kind of field passes and is
  // clamped into range.
  table.push_back(
      {"wall coefficient NaN", [](zqengine_config& c) { c.wall_reflectance[3][47] = kNaN; }, ZQENGINE_ERR_NAN});
  // Fields the checks leave alone.
  table.push_back({"reserved_double NaN", [](zqengine_config& c) { c.reserved_double = kNaN; }, ZQENGINE_OK});
  // tail_shelf_gain and tail_shelf_frequency are outside the finiteness check, so NaN or infinity
  // here still returns OK.
  table.push_back({"tail_shelf_gain NaN", [](zqengine_config& c) { c.tail_shelf_gain = kNaN; }, ZQENGINE_OK});
  table.push_back(
      {"tail_shelf_frequency infinite", [](zqengine_config& c) { c.tail_shelf_frequency = kInf; }, ZQENGINE_OK});
  table.push_back(
      {"wall coefficient +inf clamps", [](zqengine_config& c) { c.wall_reflectance[0][0] = kInf; }, ZQENGINE_OK});
  run_table(table);
}

TEST(EngineConfigCheck, RangeRulesRefuseEachBound) {
  // R and OK abbreviate the two outcomes; where the table has both, a refused value sits next to
  // the nearest accepted one.
  const int32_t R = ZQENGINE_ERR_CONFIG_RANGE, OK = ZQENGINE_OK;
  const std::vector<config_case> table = {
      {"response_length 0", [](zqengine_config& c) { c.response_length = 0; }, R},
      {"response_length negative", [](zqengine_config& c) { c.response_length = -256; }, R},
      {"block_size 0", [](zqengine_config& c) { c.block_size = 0; }, R},
      {"block_size negative", [](zqengine_config& c) { c.block_size = -2; }, R},
      {"block_size 1 (odd)", [](zqengine_config& c) { c.block_size = 1; }, R},
      {"block_size 2", [](zqengine_config& c) { c.block_size = 2; }, OK},
      {"room width 0", [](zqengine_config& c) { c.geometry.room_size[0] = 0.0; }, R},
      {"room length negative", [](zqengine_config& c) { c.geometry.room_size[1] = -8.0; }, R},
      {"room height 0", [](zqengine_config& c) { c.geometry.room_size[2] = 0.0; }, R},
      {"split_order 0", [](zqengine_config& c) { c.split_order = 0; }, R},
      {"split_order 129",
       [](zqengine_config& c) {
         // max_order is raised to 128 at the same time, so only split_order's own upper bound can
         // fail.
         c.split_order = 129;
         c.max_order = 128;
       },
       R},
      {"split_order 128",
       [](zqengine_config& c) {
         // 128 is the largest accepted order.
         c.split_order = 128;
         c.max_order = 128;
       },
       OK},
      {"top_order 0", [](zqengine_config& c) { c.top_order = 0; }, R},
      {"top_order 129",
       [](zqengine_config& c) {
         c.top_order = 129;
         c.max_order = 128;
       },
       R},
      {"top_order 1", [](zqengine_config& c) { c.top_order = 1; }, OK},
      {"max_order 0",
       [](zqengine_config& c) {
         // Split and top orders drop to 1 so that their own range rules still hold.
         c.max_order = 0;
         c.split_order = c.top_order = 1;
       },
       R},
      {"max_order 129", [](zqengine_config& c) { c.max_order = 129; }, R},
      {"max_order below split_order", [](zqengine_config& c) { c.split_order = 9; }, R},
      {"max_order below top_order", [](zqengine_config& c) { c.top_order = 9; }, R},
      {"max_order equal to both", [](zqengine_config& c) { c.split_order = c.top_order = 8; }, OK},
      {"response_length not a block multiple", [](zqengine_config& c) { c.response_length = 4096 + 2; }, R},
      {"room_mode -1", [](zqengine_config& c) { c.room_mode = -1; }, R},
      {"room_mode 2", [](zqengine_config& c) { c.room_mode = 2; }, R},
      {"room_mode 0", [](zqengine_config& c) { c.room_mode = 0; }, OK},
      {"interpolate_direct -1", [](zqengine_config& c) { c.interpolate_direct = -1; }, R},
      {"interpolate_direct 2", [](zqengine_config& c) { c.interpolate_direct = 2; }, R},
      {"interpolate_direct 0", [](zqengine_config& c) { c.interpolate_direct = 0; }, OK},
      {"exhq_output -1", [](zqengine_config& c) { c.exhq_output = -1; }, R},
      {"exhq_output 3", [](zqengine_config& c) { c.exhq_output = 3; }, R},
      {"exhq_output 2", [](zqengine_config& c) { c.exhq_output = 2; }, OK},
      {"crossfade_length -1", [](zqengine_config& c) { c.crossfade_length = -1; }, R},
      {"crossfade_length block_size", [](zqengine_config& c) { c.crossfade_length = c.block_size; }, OK},
      {"crossfade_length block_size + 1", [](zqengine_config& c) { c.crossfade_length = c.block_size + 1; }, R},
      {"listener_pose_mode 0", [](zqengine_config& c) { c.listener_pose_mode = 0; }, OK},
      {"listener_pose_mode 1", [](zqengine_config& c) { c.listener_pose_mode = 1; }, R},
      {"listener_pose_mode 3", [](zqengine_config& c) { c.listener_pose_mode = 3; }, R},
      {"listener_pose_mode 4", [](zqengine_config& c) { c.listener_pose_mode = 4; }, R},
      {"listener_pose_mode -2", [](zqengine_config& c) { c.listener_pose_mode = -2; }, R},
      {"delay_jitter 1", [](zqengine_config& c) { c.delay_jitter = 1.0; }, OK},
      {"delay_jitter above 1", [](zqengine_config& c) { c.delay_jitter = 1.0001; }, R},
      {"delay_jitter below 0", [](zqengine_config& c) { c.delay_jitter = -1e-9; }, R},
      {"wall_mixing 1", [](zqengine_config& c) { c.wall_mixing = 1.0; }, OK},
      {"wall_mixing above 1", [](zqengine_config& c) { c.wall_mixing = 1.5; }, R},
      {"reserved_ratio below 0", [](zqengine_config& c) { c.reserved_ratio = -0.1; }, R},
      {"reserved_ratio above 1", [](zqengine_config& c) { c.reserved_ratio = 2.0; }, R},
  };
  // The bounds covered are these. block_size must be positive and even. response_length must be a
  // positive multiple of it; 4098 is not a multiple of 256. Orders must lie in 1..128, with
  // max_order at least the other two. crossfade_length must lie in 0..block_size. delay_jitter,
  // wall_mixing and reserved_ratio must lie within 0..1. Among the values tried,
  // listener_pose_mode accepts only 0 and 2.
  run_table(table);
}

TEST(EngineConfigCheck, WallCoefficientsAreClampedIntoTheCallersRecord) {
  zqengine_config cfg = valid_config();
  // Out-of-range and infinite coefficients go into four walls, with in-range values in the other
  // two as controls.
  cfg.wall_reflectance[0][0] = 1.5;
  cfg.wall_reflectance[1][10] = -0.2;
  cfg.wall_reflectance[2][20] = kInf;
  cfg.wall_reflectance[3][30] = -kInf;
  cfg.wall_reflectance[4][40] = 0.999;
  cfg.wall_reflectance[5][47] = 0.0;
  // The query writes the clamped values back into cfg, so the caller's own record changes.
  ASSERT_STATUS(query_status(cfg), ZQENGINE_OK);
  // 1.5 and +infinity clamp to 1.0, and -0.2 and -infinity clamp to 0.0; 0.999 and 0.0 are already
  // in range and stay as they are.
  EXPECT_EQ(cfg.wall_reflectance[0][0], 1.0);
  EXPECT_EQ(cfg.wall_reflectance[1][10], 0.0);
  EXPECT_EQ(cfg.wall_reflectance[2][20], 1.0);
  EXPECT_EQ(cfg.wall_reflectance[3][30], 0.0);
  EXPECT_EQ(cfg.wall_reflectance[4][40], 0.999);
  EXPECT_EQ(cfg.wall_reflectance[5][47], 0.0);
  // A neighbouring coefficient that was never touched keeps valid_config()'s 0.5.
  EXPECT_EQ(cfg.wall_reflectance[5][46], 0.5);
}

TEST(EngineConfigCheck, NoClampingUnlessEveryRangeTestPasses) {
  const std::vector<config_case> table = {
      {"odd block size", [](zqengine_config& c) { c.block_size = 3; }, ZQENGINE_ERR_CONFIG_RANGE},
      {"wall_mixing out of range", [](zqengine_config& c) { c.wall_mixing = 2.0; }, ZQENGINE_ERR_CONFIG_RANGE},
      {"NaN coefficient elsewhere", [](zqengine_config& c) { c.wall_reflectance[5][5] = kNaN; }, ZQENGINE_ERR_NAN},
  };
  for (const auto& row : table) {
    zqengine_config cfg = valid_config();
    // These coefficients would be clamped if the configuration passed.
    cfg.wall_reflectance[0][0] = 1.5;
    cfg.wall_reflectance[1][1] = -0.2;
    row.change(cfg);
    // Each row fails some other check, and the out-of-range coefficients must come back unchanged,
    // showing that clamping happens only after every check has passed.
    EXPECT_STATUS(query_status(cfg), row.expected) << row.what;
    EXPECT_EQ(cfg.wall_reflectance[0][0], 1.5) << row.what;
    EXPECT_EQ(cfg.wall_reflectance[1][1], -0.2) << row.what;
  }
}

TEST(EngineConfigCheck, SourceMustLieInsideTheShoebox) {
  // Room 6 x 8 x 3: half sizes 3, 4 and 1.5.
  const double half[3] = {3.0, 4.0, 1.5};
  // Static so the lambdas can take its address without capturing it, and so it outlives the table.
  static zqengine_face face{};
  std::vector<config_case> table;
  for (int axis = 0; axis < 3; ++axis) {
    for (double side : {-1.0, 1.0}) {
      const std::string where = "axis " + std::to_string(axis) + (side < 0 ? " minus" : " plus");
      // Walls sit at plus or minus the half-extent; for example, axis 1 with side -1 puts the wall
      // at y = -4.
      const double wall = side * half[axis];
      table.push_back({where + " on the wall",
                       [axis, wall](zqengine_config& c) { c.geometry.source_position[axis] = wall; }, ZQENGINE_OK});
      // Even 1e-9 m past a wall counts as outside, so the bound is inclusive with no tolerance.
      table.push_back(
          {where + " 1e-9 beyond",
           [axis, wall, side](zqengine_config& c) { c.geometry.source_position[axis] = wall + side * 1e-9; },
           ZQENGINE_ERR_OUTSIDE_ROOM});
      // With a face list supplied, the shoebox test is not applied, so a source 100 times the
      // half-extent away still passes.
      table.push_back({where + " far outside with faces",
                       [axis, wall](zqengine_config& c) {
                         c.geometry.source_position[axis] = 100.0 * wall;
                         c.faces = &face;
                       },
                       ZQENGINE_OK});
    }
  }
  run_table(table);
}

// Like config_case, but the change may also alter the work area, and expected is the raw return of
// _s0_walign_check.
struct walign_case {
  const char* what;
  std::function<void(zqengine_config&, zqengine_work_area&)> change;
  int expected;
};

TEST(EngineConfigCheck, ConfigurationMustMatchTheWorkArea) {
  // tagged_work_area() matches valid_config() (block 256, response 4096, exhq_output 0, room_mode
  // 1, max_order 8), so the empty change must return 0. Split and top orders may equal the work
  // area's max_order but not exceed it.
  const std::vector<walign_case> table = {
      {"matching", [](zqengine_config&, zqengine_work_area&) {}, 0},
      {"block size differs", [](zqengine_config&, zqengine_work_area& w) { w.block_size = 512; }, -1},
      {"response length differs", [](zqengine_config&, zqengine_work_area& w) { w.response_length = 8192; }, -1},
      {"exhq_output differs", [](zqengine_config& c, zqengine_work_area&) { c.exhq_output = 1; }, -1},
      {"room_mode differs", [](zqengine_config& c, zqengine_work_area&) { c.room_mode = 0; }, -1},
      {"split_order above the work area's max_order",
       [](zqengine_config& c, zqengine_work_area& w) { w.max_order = c.split_order - 1; }, -1},
      {"top_order above the work area's max_order",
       [](zqengine_config& c, zqengine_work_area& w) { w.max_order = c.top_order - 1; }, -1},
      {"orders equal to the work area's max_order",
       [](zqengine_config& c, zqengine_work_area& w) { w.max_order = c.top_order; }, 0},
      {"configuration max_order larger than the work area's",
       [](zqengine_config& c, zqengine_work_area& w) {
         // With valid_config()'s orders 2 and 4, the work area's max_order becomes 4. The
         // configuration's own max_order of 100 still passes its range rule and may exceed the
         // work area's.
         w.max_order = c.top_order;
         c.max_order = 100;
       },
       0},
  };
  for (const auto& row : table) {
    zqengine_config cfg = valid_config();
    zqengine_work_area work = engine_test::tagged_work_area();
    row.change(cfg, work);
    // _s0_walign_check reports 0 or -1; the wrapper turns -1 into ZQENGINE_ERR_WORK_AREA_MISMATCH
    // and 0 into OK.
    EXPECT_EQ(_s0_walign_check(&cfg, &work), row.expected) << row.what;
    EXPECT_STATUS(_check_configuration_for(&cfg, &work),
                  row.expected == 0 ? ZQENGINE_OK : ZQENGINE_ERR_WORK_AREA_MISMATCH)
        << row.what;
  }
}

TEST(EngineConfigCheck, HardWallsNeedFlatWallsButNotEqualWalls) {
  zqengine_config cfg = valid_config();
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    // Each wall is flat across its bands but differs from the others, taking 0.1, 0.2, ..., 0.6.
    for (double& coefficient : cfg.wall_reflectance[wall]) coefficient = 0.1 * (wall + 1);
  }
  zqengine_work_area work = engine_test::tagged_work_area();
  _s0_hardwall_setup(&cfg, &work);
  // Flat walls are enough; the walls need not equal each other.
  EXPECT_EQ(work.all_walls_hard, 1);
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    // The first, second, middle and last bands of each wall are bumped in turn.
    for (int band : {0, 1, 23, 47}) {
      zqengine_config uneven = cfg;
      uneven.wall_reflectance[wall][band] += 0.01;
      // Preset to 1 so that a 0 can only come from this call.
      work.all_walls_hard = 1;
      _s0_hardwall_setup(&uneven, &work);
      EXPECT_EQ(work.all_walls_hard, 0) << "wall " << wall << " band " << band;
      // Running the flat configuration again must restore 1, so the flag is recomputed on each
      // call and not only ever cleared.
      _s0_hardwall_setup(&cfg, &work);
      EXPECT_EQ(work.all_walls_hard, 1) << "wall " << wall << " band " << band;
    }
  }
}

TEST(EngineConfigCheck, InternalCopyTakesGeometryAndPoseMode) {
  zqengine_config cfg = valid_config();
  cfg.listener_pose_mode = 0;
  // The values -1.0, -0.75, ..., 4.0 differ at every index, so a shifted or partial copy would be
  // caught.
  for (int i = 0; i < 21; ++i) reinterpret_cast<double*>(&cfg.geometry)[i] = 0.25 * i - 1.0;
  zqengine_geometry current{};
  zqengine_work_area work = engine_test::tagged_work_area();
  // Starts different from the configuration's 0, so the copy is observable.
  work.listener_pose_mode = 2;
  // The geometry is copied into the storage this pointer names, so the pointer must be set before
  // the call.
  work.current_geometry = &current;
  _s0_internal_copy(&cfg, &work);
  EXPECT_EQ(work.listener_pose_mode, 0);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(reinterpret_cast<double*>(&current)[i], 0.25 * i - 1.0) << "geometry double " << i;
  }
}

}  // namespace
