// Occluders: the record check, the plane and projection a build gives each
// one, the factor by which they weaken a path segment, and their effect on
// the images of a response build.
#include "test_image_sources_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A square panel of side 2h facing along y (the listener's front), centred
// at (cx, y, cz), vertices counter-clockwise seen from the front.
zqengine_occluder panel(double y, double h, double transmission, double edge_width, double cx = 0.0, double cz = 0.0) {
  zqengine_occluder occ{};
  occ.vertex_count = 4;
  occ.active = 1;
  occ.transmission = transmission;
  occ.edge_width = edge_width;
  const double xs[4] = {cx - h, cx + h, cx + h, cx - h}, zs[4] = {cz - h, cz - h, cz + h, cz + h};
  for (int i = 0; i < 4; ++i) {
    occ.vertex_x[i] = xs[i];
    occ.vertex_y[i] = y;
    occ.vertex_z[i] = zs[i];
  }
  return occ;
}

void place(zqengine_occluder* list) {
  zqengine_geometry geometry{};
  _prepare_occluders_for_build(list, &geometry, 2);
}

// --- _zqengine_check_occluder -----------------------------------------------------

TEST(OccluderCheck, RefusesEachFaultWithItsStatusInOrder) {
  struct Case {
    const char* name;
    void (*spoil)(zqengine_occluder&);
    int32_t status;
  };
  const Case cases[] = {
      {"valid", [](zqengine_occluder&) {}, ZQENGINE_OK},
      {"negative edge width", [](zqengine_occluder& o) { o.edge_width = -0.01; }, ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH},
      {"NaN edge width", [](zqengine_occluder& o) { o.edge_width = kNaN; }, ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH},
      {"edge width before vertex count",
       [](zqengine_occluder& o) {
         o.edge_width = -1.0;
         o.vertex_count = 99;
       },
       ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH},
      {"two vertices", [](zqengine_occluder& o) { o.vertex_count = 2; }, ZQENGINE_ERR_OCCLUDER_VERTICES},
      {"seventeen vertices", [](zqengine_occluder& o) { o.vertex_count = 17; }, ZQENGINE_ERR_OCCLUDER_VERTICES},
      {"negative count", [](zqengine_occluder& o) { o.vertex_count = -4; }, ZQENGINE_ERR_OCCLUDER_VERTICES},
      {"NaN vertex", [](zqengine_occluder& o) { o.vertex_y[3] = kNaN; }, ZQENGINE_ERR_NAN},
      {"infinite vertex", [](zqengine_occluder& o) { o.vertex_z[0] = kInf; }, ZQENGINE_ERR_NAN},
      {"NaN transmission", [](zqengine_occluder& o) { o.transmission = kNaN; }, ZQENGINE_ERR_NAN},
      {"NaN past the count is not read", [](zqengine_occluder& o) { o.vertex_x[4] = kNaN; }, ZQENGINE_OK},
      {"collinear first three",
       [](zqengine_occluder& o) {
         o.vertex_x[2] = 3.0;
         o.vertex_z[2] = -1.0;
       },
       ZQENGINE_ERR_OCCLUDER_DEGENERATE},
      {"fourth vertex off the plane", [](zqengine_occluder& o) { o.vertex_y[3] = -1.0 + 1e-6; },
       ZQENGINE_ERR_OCCLUDER_NOT_PLANAR},
      {"fourth vertex within tolerance", [](zqengine_occluder& o) { o.vertex_y[3] = -1.0 + 1e-9; }, ZQENGINE_OK},
  };
  for (const auto& c : cases) {
    zqengine_occluder occ = panel(-1.0, 1.0, 0.5, 0.1);
    c.spoil(occ);
    EXPECT_STATUS(_zqengine_check_occluder(&occ), c.status) << c.name;
  }
  EXPECT_STATUS(_zqengine_check_occluder(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
}

TEST(OccluderCheck, StoresTheUnitNormalAndOffsetOnlyOnSuccess) {
  zqengine_occluder occ = panel(-1.5, 0.5, 0.5, 0.0);
  occ.active = 0;
  ASSERT_STATUS(_zqengine_check_occluder(&occ), ZQENGINE_OK);
  // (C - B) x (B - A) with A (-h,-h), B (h,-h), C (h,h) in x, z: along +y.
  EXPECT_DOUBLE_EQ(occ.normal[0], 0.0);
  EXPECT_DOUBLE_EQ(occ.normal[1], 1.0);
  EXPECT_DOUBLE_EQ(occ.normal[2], 0.0);
  EXPECT_DOUBLE_EQ(occ.plane_offset, -1.5);
  EXPECT_EQ(occ.active, 0);  // untouched
  EXPECT_EQ(occ.transmission, 0.5);

  zqengine_occluder bad = panel(-1.5, 0.5, 0.5, 0.0);
  bad.vertex_y[3] = -1.0;  // not planar
  bad.normal[0] = 7.0;
  bad.plane_offset = 9.0;
  ASSERT_STATUS(_zqengine_check_occluder(&bad), ZQENGINE_ERR_OCCLUDER_NOT_PLANAR);
  EXPECT_EQ(bad.normal[0], 7.0);
  EXPECT_EQ(bad.plane_offset, 9.0);
}

// --- Plane, projection and placement ----------------------------------------------------

TEST(OccluderPlane, ProjectionBasisIsOrthonormalForEveryFacingIncludingAlongY) {
  // A triangle whose normal is the given direction.
  const double normals[][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {0.6, 0.0, 0.8}, {0.48, 0.6, 0.64}};
  for (const auto& n : normals) {
    // Two vectors across n.
    double a[3] = {n[1] - n[2], n[2] - n[0], n[0] - n[1]};  // across n (n's components differ)
    const double la = std::hypot(a[0], a[1], a[2]);
    for (double& v : a) v /= la;
    const double b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
    zqengine_occluder occ{};
    occ.vertex_count = 3;
    occ.active = 1;
    // b = n x a, so (C - B) x (B - A) = a x b = n for A = 0, B = b, C = b + a.
    const double verts[3][3] = {{0, 0, 0}, {b[0], b[1], b[2]}, {b[0] + a[0], b[1] + a[1], b[2] + a[2]}};
    for (int i = 0; i < 3; ++i) {
      occ.vertex_x[i] = verts[i][0] + 2.0;
      occ.vertex_y[i] = verts[i][1] - 1.0;
      occ.vertex_z[i] = verts[i][2];
    }
    place(&occ);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(occ.normal[k], n[k], 1e-12);
    const double* axes[3] = {occ.axis_u, occ.axis_v, occ.axis_w};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double d = axes[i][0] * axes[j][0] + axes[i][1] * axes[j][1] + axes[i][2] * axes[j][2];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12) << "normal " << n[0] << " " << n[1] << " " << n[2];
      }
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(occ.axis_w[k], n[k], 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(occ.plane_w[i], occ.plane_offset, 1e-12);
  }
}

TEST(OccluderPlane, ModeZeroMovesVerticesIntoTheListenersFrame) {
  zqengine_occluder occ = panel(-2.0, 0.5, 0.0, 0.0);
  zqengine_geometry geometry{};
  geometry.listener_offset[1] = -1.0;
  geometry.pose_rotation[0] = M_PI / 2;
  geometry.pose_translation[2] = 0.25;
  _prepare_occluders_for_build(&occ, &geometry, 0);
  for (int i = 0; i < 4; ++i) {
    // R^T (v - offset) for a quarter turn about z: (x, y) -> (y, -x).
    const double x = occ.vertex_x[i], y = occ.vertex_y[i] + 1.0, z = occ.vertex_z[i];
    EXPECT_NEAR(occ.placed_x[i], y, 1e-12);
    EXPECT_NEAR(occ.placed_y[i], -x, 1e-12);
    EXPECT_NEAR(occ.placed_z[i], z + 0.25, 1e-12);
  }
  // Mode 2 leaves them where they are given.
  _prepare_occluders_for_build(&occ, &geometry, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(occ.placed_y[i], -2.0);
}

// --- Factor of a segment ------------------------------------------------------------------

TEST(OcclusionStrength, HardAndSoftEdgesInsideAndOutside) {
  // Panel at y = -1, 1 m square, transmission 0.2; segments from the source
  // side (y = -3) to the listener side (y = +1) at various x.
  struct Case {
    double edge_width, x;
    double factor;
  };
  const double tau = 0.2, w = 0.2;
  const Case cases[] = {
      {0.0, 0.0, tau},                                      // hard edge, through the middle
      {0.0, 0.49, tau},                                     // just inside
      {0.0, 0.51, 1.0},                                     // just outside
      {w, 0.0, tau},                                        // soft edge, deep inside
      {w, 0.4, (1 + tau) / 2 - (0.1 / w) * (1 - tau) / 2},  // inside, 0.1 from the edge
      {w, 0.6, 1 - (1 - tau) * (w - 0.1) / (2 * w)},        // outside, 0.1 from the edge
      {w, 0.8, 1.0},                                        // outside the edge zone
  };
  for (const auto& c : cases) {
    zqengine_occluder occ = panel(-1.0, 0.5, tau, c.edge_width);
    place(&occ);
    EXPECT_NEAR(_occlusion_strength(&occ, c.x, -3.0, 0.0, 0.0, 4.0, 0.0), c.factor, 1e-12)
        << "width " << c.edge_width << " x " << c.x;
  }
}

TEST(OcclusionStrength, SegmentsThatDoNotCrossThePlaneAreNotOccluded) {
  zqengine_occluder occ = panel(-1.0, 0.5, 0.0, 0.0);
  place(&occ);
  EXPECT_EQ(_occlusion_strength(&occ, 0.0, -3.0, 0.0, 0.0, 1.5, 0.0), 1.0);   // stops short of it
  EXPECT_EQ(_occlusion_strength(&occ, 0.0, 0.0, 0.0, 0.0, 3.0, 0.0), 1.0);    // starts past it
  EXPECT_EQ(_occlusion_strength(&occ, -3.0, -1.0, 0.0, 6.0, 0.0, 0.0), 1.0);  // edge-on, in its plane
  EXPECT_EQ(_occlusion_strength(&occ, 0.0, -3.0, 0.0, 0.0, 2.0, 0.0), 0.0);   // ends on it: crosses
  EXPECT_EQ(_occlusion_strength(nullptr, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 1.0);
}

TEST(OcclusionStrength, OccludersMultiplyAndThoseNotTakingPartAreSkipped) {
  zqengine_occluder first = panel(-2.0, 0.5, 0.5, 0.0), second = panel(-1.0, 0.5, 0.4, 0.0);
  first.next = &second;
  place(&first);
  EXPECT_NEAR(_occlusion_strength(&first, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 0.2, 1e-12);
  second.active = 0;
  EXPECT_NEAR(_occlusion_strength(&first, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 0.5, 1e-12);
  second.active = 1;
  second.vertex_count = 17;  // more vertices than the record holds
  EXPECT_NEAR(_occlusion_strength(&first, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 0.5, 1e-12);
  // Values that would turn the factor into NaN leave the occluder out too.
  second.vertex_count = 4;
  second.transmission = kNaN;
  EXPECT_NEAR(_occlusion_strength(&first, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 0.5, 1e-12);
  second.transmission = 0.4;
  second.edge_width = kNaN;
  EXPECT_NEAR(_occlusion_strength(&first, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 0.5, 1e-12);
}

TEST(OcclusionStrength, DegeneratePlacedPolygonNeverOccludes) {
  zqengine_occluder occ = panel(-1.0, 0.5, 0.0, 0.0);
  occ.vertex_x[2] = 1.5;  // A, B, C on one line
  occ.vertex_z[2] = -0.5;
  place(&occ);
  EXPECT_EQ(_occlusion_strength(&occ, 0.0, -3.0, 0.0, 0.0, 4.0, 0.0), 1.0);
}

TEST(OcclusionHelpers, PointToSegmentDistance) {
  struct Case {
    double ax, ay, bx, by, px, py, distance;
  };
  const Case cases[] = {
      {0, 0, 2, 0, 1, 1, 1.0},   // above the middle
      {0, 0, 2, 0, -3, 4, 5.0},  // beyond a
      {0, 0, 2, 0, 5, -4, 5.0},  // beyond b
      {1, 1, 1, 1, 4, 5, 5.0},   // a segment of length 0
      {0, 0, 2, 2, 2, 0, std::sqrt(2.0)},
  };
  for (const auto& c : cases) EXPECT_NEAR(_l2p_distance(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.distance, 1e-12);
}

TEST(OcclusionHelpers, EdgeZoneHalvesMeetOnTheEdge) {
  struct Case {
    int inside;
    double e, w, tau, factor;
  };
  const Case cases[] = {
      {1, 0.3, 0.0, 0.25, 0.25},  {0, 0.0, 0.0, 0.25, 1.0},    // hard
      {1, 0.5, 0.2, 0.25, 0.25},  {0, 0.5, 0.2, 0.25, 1.0},    // beyond the zone
      {1, 0.0, 0.2, 0.25, 0.625}, {0, 0.0, 0.2, 0.25, 0.625},  // on the edge
      {1, 0.2, 0.2, 0.25, 0.25},  {0, 0.2, 0.2, 0.25, 1.0},    // zone's far side
      {1, 0.1, 0.2, 0.0, 0.25},   {0, 0.1, 0.2, 0.0, 0.75},    // opaque, mid-zone
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(_xgaf(c.inside, c.e, c.w, c.tau), c.factor, 1e-15)
        << c.inside << " " << c.e << " " << c.w << " " << c.tau;
  }
}

// --- In a build -------------------------------------------------------------------------------

TEST(OccludersInABuild, PanelBetweenSourceAndListenerDimsTheDirectPathOnly) {
  // Panel 1.5 m in front of the listener, 1 m square: the direct path goes
  // through its middle; the floor image's path passes 2.6 m below it. An
  // opaque panel silences the direct path but its values are still reported.
  for (double transmission : {0.25, 0.0}) {
    zqengine_occluder occ = panel(-1.5, 0.5, transmission, 0.0);
    zqengine_config cfg = floor_only_config();
    cfg.occluders = &occ;
    BuildBench bench(cfg);
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    const auto left = bench.left();
    EXPECT_EQ(nonzero_samples(left).size(), transmission > 0.0 ? 2u : 1u);
    EXPECT_NEAR(left[480], transmission / 3.43, 1e-7);
    EXPECT_NEAR(left[967], 0.5 / std::hypot(3.43, 6.0), 1e-7);
    EXPECT_DOUBLE_EQ(bench.work.direct_distance_now, 3.43);
    // The build leaves the occluder placed with its plane.
    EXPECT_DOUBLE_EQ(occ.placed_y[0], -1.5);
    EXPECT_NEAR(std::fabs(occ.normal[1]), 1.0, 1e-15);
  }
}

TEST(OccludersInABuild, OccluderWithTooManyVerticesIsSkippedAndTheListStaysIntact) {
  // A 17-vertex occluder would run its per-vertex loops past the 16 slots
  // into the record's next pointer; it is left out, the next one still acts.
  zqengine_occluder broken = panel(-2.5, 0.5, 0.0, 0.0), working = panel(-1.5, 0.5, 0.5, 0.0);
  broken.vertex_count = 17;
  broken.next = &working;
  zqengine_config cfg = floor_only_config();
  cfg.occluders = &broken;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  EXPECT_EQ(broken.next, &working);
  const auto samples = nonzero_samples(bench.left());
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_NEAR(samples[0].value, 0.5 / 3.43, 1e-7);
  for (int i = 0; i < ZQENGINE_OCCLUDER_MAX_VERTICES; ++i) EXPECT_EQ(broken.placed_x[i], 0.0) << i;
}

TEST(OccludersInABuild, ModeZeroOccluderTurnsWithTheSource) {
  // A quarter turn in mode 0 carries the source to the listener's left; a
  // panel given on the left is carried the same way and stays in the path.
  zqengine_config cfg = floor_only_config();
  cfg.listener_pose_mode = 0;
  cfg.geometry.pose_rotation[0] = M_PI / 2;
  zqengine_occluder occ = panel(-1.5, 0.5, 0.5, 0.0);  // in front of the unturned listener
  cfg.occluders = &occ;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  EXPECT_NEAR(nonzero_samples(bench.left())[0].value, 0.5 / 3.43, 1e-7);
  EXPECT_NEAR(occ.placed_x[0], -1.5, 1e-12);
}

}  // namespace
}  // namespace engine_test
