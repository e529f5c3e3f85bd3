// Planar-face rooms: the face and occluder checks, the small geometry
// functions, the visibility search over a box and over single panels, and
// the response of a box of six faces against the shoebox road.
#include "test_planar_faces_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace engine_test {
namespace {

using planar_room::Corner;
using planar_room::PlanarRoom;

// Quiet NaN planted in one coordinate so both the face check and the occluder check must report
// ZQENGINE_ERR_NAN rather than fault on geometry.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- face and occluder checks --------------------------------------------------

zqengine_occluder occluder_of(const std::vector<Corner>& corners) {
  // Zero-initialised, so edge_width and the normal start at 0. vertex_count takes the full corner
  // count even past ZQENGINE_OCCLUDER_MAX_VERTICES, while the copy stops at that bound. An
  // oversized list therefore reaches the check with its true count and without writing past the
  // coordinate arrays.
  zqengine_occluder occ{};
  occ.vertex_count = static_cast<int32_t>(corners.size());
  occ.active = 1;
  for (size_t i = 0; i < corners.size() && i < ZQENGINE_OCCLUDER_MAX_VERTICES; ++i) {
    occ.vertex_x[i] = corners[i][0];
    occ.vertex_y[i] = corners[i][1];
    occ.vertex_z[i] = corners[i][2];
  }
  return occ;
}

// Wound anticlockwise when seen from +z. The checks give it the normal (0, 0, -1), as the second
// test asserts.
const std::vector<Corner> kUnitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Each case runs the same corners through add_face and through _zqengine_check_occluder, and the
// two statuses can differ. A negative edge width only concerns the occluder, and seventeen corners
// pass as a face but not as an occluder.
TEST(FaceChecks, FacesAndOccludersGiveTheirStatusForEachFault) {
  struct Case {
    const char* name;
    std::vector<Corner> corners;
    int32_t face_status;
    int32_t occluder_status;
    double edge_width;
  };
  // Seventeen points on the unit circle in z = 0 are coplanar and convex, so the only fault left
  // for the occluder check is the count.
  std::vector<Corner> seventeen;
  for (int i = 0; i < 17; ++i) {
    const double angle = 2.0 * M_PI * i / 17;
    seventeen.push_back({std::cos(angle), std::sin(angle), 0.0});
  }
  const std::vector<Case> cases = {
      {"unit square", kUnitSquare, ZQENGINE_OK, ZQENGINE_OK, 0.0},
      {"off-plane vertex",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1e-3}},
       ZQENGINE_ERR_FACE_VERTICES,
       ZQENGINE_ERR_OCCLUDER_NOT_PLANAR,
       0.0},
      {"collinear first three",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
       ZQENGINE_ERR_FACE_VERTICES,
       ZQENGINE_ERR_OCCLUDER_DEGENERATE,
       0.0},
      {"negative edge width", kUnitSquare, ZQENGINE_OK, ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH, -0.01},
      {"two vertices", {{0, 0, 0}, {1, 0, 0}}, ZQENGINE_ERR_FACE_VERTICES, ZQENGINE_ERR_OCCLUDER_VERTICES, 0.0},
      {"seventeen vertices", seventeen, ZQENGINE_OK, ZQENGINE_ERR_OCCLUDER_VERTICES, 0.0},
      {"NaN coordinate", {{0, 0, 0}, {1, 0, 0}, {1, kNaN, 0}, {0, 1, 0}}, ZQENGINE_ERR_NAN, ZQENGINE_ERR_NAN, 0.0},
  };
  // A fresh room per case keeps an earlier refused or accepted face from affecting the next
  // status.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanarRoom room;
    EXPECT_STATUS(room.add_face(c.corners), c.face_status);
    zqengine_occluder occ = occluder_of(c.corners);
    // Set after occluder_of, which always leaves edge_width at zero.
    occ.edge_width = c.edge_width;
    EXPECT_STATUS(_zqengine_check_occluder(&occ), c.occluder_status);
  }
  EXPECT_STATUS(_zqengine_assign_normal(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_check_occluder(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
}

TEST(FaceChecks, UnitSquareNormalPointsDownAndTheOffsetFollowsTheFirstVertex) {
  PlanarRoom room;
  ASSERT_STATUS(room.add_face(kUnitSquare), ZQENGINE_OK);
  // The same square raised to z = 2 keeps the same normal, so only the plane offset tells the two
  // apart.
  ASSERT_STATUS(room.add_face({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}), ZQENGINE_OK);
  for (size_t i = 0; i < 2; ++i) {
    const zqengine_vecpnt& n = *room.face(i)->normal;
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_DOUBLE_EQ(n.y, 0.0);
    EXPECT_DOUBLE_EQ(n.z, -1.0);
    EXPECT_EQ(n.flag, 1);
  }
  // The offset is the normal dotted with the first vertex: (0, 0, -1)·(0, 0, 0) = 0, and (0, 0,
  // -1)·(0, 0, 2) = -2.
  EXPECT_DOUBLE_EQ(room.face(0)->plane_offset, 0.0);
  EXPECT_DOUBLE_EQ(room.face(1)->plane_offset, -2.0);

  zqengine_occluder occ = occluder_of(kUnitSquare);
  ASSERT_STATUS(_zqengine_check_occluder(&occ), ZQENGINE_OK);
  EXPECT_DOUBLE_EQ(occ.normal[2], -1.0);
}

TEST(FaceChecks, RefusedFaceIsUntouchedAndACheckedFaceKeepsItsNormalRecord) {
  zqengine_vecpnt corners[4] = {
      {0, 0, 0, 1, nullptr}, {1, 0, 0, 1, nullptr}, {1, 1, 0, 1, nullptr}, {0, 1, 0.5, 1, nullptr}};
  // Links corners 0 to 3 into one list; the fourth keeps nullptr, which ends it.
  for (int i = 0; i < 3; ++i) corners[i].next = &corners[i + 1];
  // Sevens and flag 0 make any write into the caller's record visible.
  zqengine_vecpnt caller_normal{7, 7, 7, 0, nullptr};
  zqengine_face face{};
  face.vertices = corners;
  face.normal = &caller_normal;
  face.plane_offset = 42.0;
  // Off-plane fourth vertex: refused before anything is written.
  EXPECT_STATUS(_zqengine_assign_normal(&face), ZQENGINE_ERR_FACE_VERTICES);
  EXPECT_EQ(caller_normal.x, 7.0);
  EXPECT_EQ(face.plane_offset, 42.0);
  // Mended, the caller's record takes the normal (nothing allocated).
  corners[3].z = 0.0;
  EXPECT_STATUS(_zqengine_assign_normal(&face), ZQENGINE_OK);
  // The pointer is unchanged, so the normal was written into the record the caller supplied.
  EXPECT_EQ(face.normal, &caller_normal);
  EXPECT_DOUBLE_EQ(caller_normal.z, -1.0);
  EXPECT_EQ(caller_normal.flag, 1);
  // A face with no vertex list has fewer than three vertices.
  zqengine_face empty{};
  EXPECT_STATUS(_zqengine_assign_normal(&empty), ZQENGINE_ERR_FACE_VERTICES);
  EXPECT_EQ(empty.normal, nullptr);
}

// --- geometry ----------------------------------------------------------------

zqengine_vecpnt pt(double x, double y, double z, int32_t flag = 1) { return zqengine_vecpnt{x, y, z, flag, nullptr}; }

// Tolerance of 1e-12 for rounding. A result must also carry next == nullptr, so no operation may
// pass on an operand's list link.
void expect_point(const zqengine_vecpnt& p, double x, double y, double z, int32_t flag) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
  EXPECT_NEAR(p.z, z, 1e-12);
  EXPECT_EQ(p.flag, flag);
  EXPECT_EQ(p.next, nullptr);
}

TEST(FaceGeometry, ProductsSumsAndDifferencesInBothFormsAndFlagsAnded) {
  // b carries flag 0, so every result built from a and b must come out with flag 0. a.next is set
  // so a copied link would show up in the results.
  zqengine_vecpnt a = pt(1, 2, 3), b = pt(-2, 0.5, 4, 0), linked = pt(0, 0, 0);
  a.next = &linked;
  // 1·(-2) + 2·0.5 + 3·4 = 11 in both the pointer and the value form; the lengths are sqrt(1+4+9)
  // and sqrt(4+0.25+16).
  EXPECT_DOUBLE_EQ(_pbr_scalar_product(&a, &b), 11.0);
  EXPECT_DOUBLE_EQ(_pbv_scalar_product(a, b), 11.0);
  EXPECT_DOUBLE_EQ(_pbr_vector_length(&a), std::sqrt(14.0));
  EXPECT_DOUBLE_EQ(_pbv_vector_length(b), std::sqrt(20.25));
  // A null operand gives 0 rather than a fault.
  EXPECT_EQ(_pbr_scalar_product(nullptr, &b), 0.0);

  struct Case {
    const char* name;
    zqengine_vecpnt* by_reference;
    zqengine_vecpnt by_value;
    zqengine_vecpnt expected;
  };
  zqengine_vecpnt out[6];
  _pbv_cross_product(&out[0], a, b, 0);
  _pbv_cross_product(&out[1], a, b, 1);
  _pbv_vector_xsum(&out[2], a, b);
  _pbv_vector_diff(&out[3], a, b);
  _pbv_vector_mult(&out[4], a, -2.0);
  // a × b = (2·4 - 3·0.5, 3·(-2) - 1·4, 1·0.5 - 2·(-2)) = (6.5, -10, 4.5). The unit form divides
  // each component by this length.
  const double cross_length = std::sqrt(6.5 * 6.5 + 10.0 * 10.0 + 4.5 * 4.5);
  // Note the operand order of the difference: the result is b - a = (-3, -1.5, 1). Scaling uses
  // only a, so its flag stays 1.
  const Case cases[] = {
      {"cross", _pbr_cross_product(&a, &b, 0), out[0], pt(6.5, -10, 4.5, 0)},
      {"unit cross", _pbr_cross_product(&a, &b, 1), out[1],
       pt(6.5 / cross_length, -10 / cross_length, 4.5 / cross_length, 0)},
      {"sum", _pbr_vector_xsum(&a, &b), out[2], pt(-1, 2.5, 7, 0)},
      {"difference b - a", _pbr_vector_diff(&a, &b), out[3], pt(-3, -1.5, 1, 0)},
      {"scaled", _pbr_vector_mult(&a, -2.0), out[4], pt(-2, -4, -6, 1)},
      {"copy", _pbr_copy_vecpnt(&a), a, pt(1, 2, 3, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.by_reference, nullptr);
    expect_point(*c.by_reference, c.expected.x, c.expected.y, c.expected.z, c.expected.flag);
    // The copy case skips its by-value check because a still links to linked, and expect_point
    // requires a null next.
    if (c.by_reference != nullptr && std::string(c.name) != "copy") {
      expect_point(c.by_value, c.expected.x, c.expected.y, c.expected.z, c.expected.flag);
    }
    // Each pointer-form result is released with std::free, so the caller owns it.
    std::free(c.by_reference);
  }
  // A zero cross product stays zero when normalised.
  _pbv_cross_product(&out[5], a, a, 1);
  expect_point(out[5], 0, 0, 0, 1);
  EXPECT_EQ(_pbr_cross_product(nullptr, &a, 0), nullptr);
}

TEST(FaceGeometry, PointsReflectOnlyFromInFrontOfAFace) {
  PlanarRoom room;
  // The plane x = 2 with its normal along +x: points with x < 2 lie in front.
  const Corner along_x{1, 0, 0};
  // The last argument gives the direction the normal must take; the next two lines confirm the
  // normal is +x and the offset is (1, 0, 0)·(2, -1, -1) = 2.
  ASSERT_STATUS(room.add_face({{2, -1, -1}, {2, 1, -1}, {2, 1, 1}, {2, -1, 1}}, nullptr, 1, &along_x), ZQENGINE_OK);
  const zqengine_face* face = room.face(0);
  ASSERT_DOUBLE_EQ(face->normal->x, 1.0);
  ASSERT_DOUBLE_EQ(face->plane_offset, 2.0);
  // inside lies 1.5 in front of x = 2, so its image lies 1.5 beyond it at x = 3.5 with y and z
  // unchanged. A point on the plane or behind it gives no image.
  const zqengine_vecpnt inside = pt(0.5, 3, -4), on = pt(2, 0, 0), behind = pt(2.5, 0, 0);
  zqengine_vecpnt* image = _point_reflect_pplanar(&inside, face);
  ASSERT_NE(image, nullptr);
  expect_point(*image, 3.5, 3, -4, 1);
  std::free(image);
  EXPECT_EQ(_point_reflect_pplanar(&on, face), nullptr);
  EXPECT_EQ(_point_reflect_pplanar(&behind, face), nullptr);
  EXPECT_EQ(_point_reflect_pplanar(&inside, nullptr), nullptr);
}

TEST(FaceGeometry, LinePlaneCrossingAndTheParallelCaution) {
  PlanarRoom room;
  ASSERT_STATUS(room.add_face(kUnitSquare), ZQENGINE_OK);  // z = 0
  const zqengine_face* face = room.face(0);
  const zqengine_vecpnt origin = pt(0.5, 0.5, 2), down = pt(0, 0, -4), level = pt(1, 0, 0);
  // Starting at z = 2 with direction (0, 0, -4), the plane z = 0 is reached at alpha = 2/4 = 0.5,
  // which is the point (0.5, 0.5, 0).
  EXPECT_DOUBLE_EQ(_lpi_alpha(&origin, &down, face), 0.5);
  zqengine_vecpnt* crossing = _line_plane_intersection(&origin, &down, face);
  ASSERT_NE(crossing, nullptr);
  expect_point(*crossing, 0.5, 0.5, 0, 1);
  std::free(crossing);

  // The counter is a running total, so the test compares against the value taken just before the
  // parallel call.
  const uint64_t before = _diag_total(ZQDIAG_LPI_DEGENERATE);
  // A direction along the plane gives -1 and adds one to the degenerate-crossing counter.
  EXPECT_EQ(_lpi_alpha(&origin, &level, face), -1.0);
  EXPECT_EQ(_diag_total(ZQDIAG_LPI_DEGENERATE), before + 1);
  // A line along the plane never passes through the face.
  EXPECT_EQ(_test_visibility_thru_bbface(&origin, &origin, face), 0);
}

TEST(FaceGeometry, PointInsideIncludesEdgesAndCorners) {
  PlanarRoom room;
  ASSERT_STATUS(room.add_face(kUnitSquare), ZQENGINE_OK);
  // Same square wound the other way; the inside test must not depend on winding.
  ASSERT_STATUS(room.add_face({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}), ZQENGINE_OK);  // the other winding
  // Edges and corners count as inside; 1e-9 past an edge does not. A point off the plane is judged
  // by its projection onto the face.
  const std::vector<std::tuple<const char*, Corner, int>> cases = {
      {"centre", {0.5, 0.5, 0}, 1},
      {"edge", {1.0, 0.3, 0}, 1},
      {"corner", {0, 0, 0}, 1},
      {"just outside", {1.0 + 1e-9, 0.5, 0}, 0},
      {"beyond a corner", {1.5, 1.5, 0}, 0},
      {"above the centre", {0.5, 0.5, 3}, 1},  // judged by its projection
  };
  for (size_t f = 0; f < 2; ++f) {
    for (const auto& [name, p, inside] : cases) {
      SCOPED_TRACE(name);
      const zqengine_vecpnt point = pt(p[0], p[1], p[2]);
      EXPECT_EQ(_point_inside_the_bbface(&point, room.face(f)), inside);
    }
  }
}

TEST(FaceGeometry, PointWhereTwoEdgeLinesMeetOutsideIsNotInside) {
  // A trapezoid whose slanted sides, extended, meet at (2, 2): there two edge
  // products are zero and the bottom and top edges disagree. Comparing each
  // edge only with its neighbour would call that point inside.
  PlanarRoom room;
  ASSERT_STATUS(room.add_face({{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}}), ZQENGINE_OK);
  const zqengine_vecpnt apex = pt(2, 2, 0), inside = pt(2, 0.5, 0);
  // At (2, 2) the two slanted edges give zero and the bottom and top edges give opposite signs.
  // The test must compare every edge with every other, not only with its neighbour.
  EXPECT_EQ(_point_inside_the_bbface(&apex, room.face(0)), 0);
  EXPECT_EQ(_point_inside_the_bbface(&inside, room.face(0)), 1);
}

// A square panel across the y axis at y = at, 2 half_width wide, its normal
// along -y (facing -1) or +y (facing +1). Points on the side away from the
// normal lie in front of it and reflect in it.
void add_panel(PlanarRoom& room, double at, int32_t obstructing, double facing = -1.0, double half_width = 1.0) {
  const Corner normal{0, facing, 0};
  const double w = half_width;
  // The normal passed decides which side is in front, whatever the winding of the four corners.
  room.add_face({{-w, at, -w}, {w, at, -w}, {w, at, w}, {-w, at, w}}, nullptr, obstructing, &normal);
}

TEST(FaceGeometry, ObstructionCountsOnlyStrictlyBetweenTheBoundsAndNeverTheExcludedFaces) {
  PlanarRoom room;
  // All four panels keep the default normal along -y. The segment from a = (0, 2, 0) to b = (0, 0,
  // 0) meets y = 1 halfway.
  add_panel(room, 1.0, 1);  // the blocker
  add_panel(room, 0.5, 1);  // lower bound plane
  add_panel(room, 1.5, 1);  // upper bound plane
  add_panel(room, 1.0, 1);  // a second face in the blocker's plane
  const zqengine_face *blocker = room.face(0), *low = room.face(1), *high = room.face(2), *level = room.face(3);
  const zqengine_vecpnt b = pt(0, 0, 0), a = pt(0, 2, 0), short_end = pt(0, 0.8, 0);
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, nullptr, nullptr), 1);
  // short_end stops at y = 0.8, before the blocker's plane, so there is no crossing.
  EXPECT_EQ(_test_obstruction_by_bbface(&short_end, &b, blocker, nullptr, nullptr), 0);
  // Measured from b, the bounds lie at 0.25 (y = 0.5) and 0.75 (y = 1.5). The crossing at 0.5 lies
  // strictly between them and counts.
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, low, high), 1);
  // Naming the blocker itself as either bound excludes it from blocking.
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, blocker, nullptr), 0);
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, nullptr, blocker), 0);
  // A crossing exactly on a bound does not count (strict).
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, level, nullptr), 0);
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, nullptr, level), 0);
  // The lower bound beyond the crossing (0.75 against 0.5).
  EXPECT_EQ(_test_obstruction_by_bbface(&a, &b, blocker, high, nullptr), 0);
  // Outside the polygon: no block.
  const zqengine_vecpnt wide_b = pt(3, 0, 0), wide_a = pt(3, 2, 0);
  // At x = 3 the segment passes outside the panel, which spans x from -1 to 1.
  EXPECT_EQ(_test_obstruction_by_bbface(&wide_a, &wide_b, blocker, nullptr, nullptr), 0);
}

// --- visibility search ---------------------------------------------------------

// The box of six faces with the visibility search ready to run.
class BoxSearch : public ::testing::Test {
 protected:
  // Each test gets a new room and bench built from box_config(16384, false) with the six box faces
  // added.
  BoxSearch() : bench(with_box_faces(room, box_config(16384, false))) {}
  // Declared before bench, so the room is constructed before the initializer passes it to
  // with_box_faces. Swapping the two members would hand over an unconstructed room.
  PlanarRoom room;
  SearchBench bench;
};

TEST_F(BoxSearch, SixFirstAndEighteenSecondOrderImagesAreVisible) {
  const zqengine_config& cfg = bench.cfg;
  ASSERT_STATUS(bench.status, ZQENGINE_OK);
  // The upper order is exclusive: search(0, 5) returns orders 0 to 4. In a box the images of order
  // n number 4n² + 2, so for n = 2, 3 and 4 that gives 18, 38 and 66.
  const std::map<int, int> counts = bench.search(0, 5);
  EXPECT_EQ(counts, (std::map<int, int>{{0, 1}, {1, 6}, {2, 18}, {3, 38}, {4, 66}}));

  // The visible images are the shoebox lattice's images, each once, and
  // every path is as long as its order and ends in the face of the image.
  const double flat[6] = {1, 1, 1, 1, 1, 1};
  std::vector<ExpectedImage> expected =
      shoebox_images(cfg.geometry.room_size, cfg.geometry.source_position, flat, 0, 5);
  // The chain length equals the count of lattice images. Combined with each lattice image being
  // matched at most once, this rules out extra or missing entries.
  ASSERT_EQ(static_cast<int>(expected.size()), _visibility_chain_length(&bench.work));
  std::set<int> matched;
  for (const zqengine_chain_entry* e = bench.work.visible_images; e != nullptr; e = e->next) {
    int length = 0;
    for (const zqengine_face_path* step = e->path; step != nullptr; step = step->next) ++length;
    EXPECT_EQ(length, e->order);
    for (size_t k = 0; k < expected.size(); ++k) {
      const double image[3] = {e->image->x, e->image->y, e->image->z};
      // An entry matches only an expected image of the same order lying within 1e-9 of it.
      if (expected[k].order == e->order && distance_between(image, expected[k].position) < 1e-9) {
        EXPECT_TRUE(matched.insert(static_cast<int>(k)).second) << "image found twice";
      }
    }
  }
  EXPECT_EQ(matched.size(), expected.size());
}

TEST_F(BoxSearch, FirstOrderAndBoundLimitTheEntries) {
  EXPECT_EQ(bench.search(2, 3), (std::map<int, int>{{2, 18}}));
  EXPECT_EQ(bench.search(0, 1), (std::map<int, int>{{0, 1}}));
  // The newest search replaces the previous list.
  EXPECT_EQ(_visibility_chain_length(&bench.work), 1);
}

TEST_F(BoxSearch, ImagesBeyondTheLongestPathAreDroppedWithEverythingBelow) {
  // The first-order images lie 2.99, 3.57, 3.71, 3.79, 4.89 and 6.35 m from
  // the listener, the nearest second-order one 4.40 m and the nearest
  // third-order one 5.60 m.
  bench.work.max_path_length = 4.3;
  // At 4.3 m four first-order images remain (2.99, 3.57, 3.71 and 3.79 m) and no second-order one,
  // since the nearest lies at 4.40 m.
  EXPECT_EQ(bench.search(0, 4), (std::map<int, int>{{0, 1}, {1, 4}}));
  bench.work.max_path_length = 4.4;
  // Raising the limit to 4.4 admits the nearest second-order image but neither the 4.89 m
  // first-order image nor any third-order image.
  EXPECT_EQ(bench.search(0, 4), (std::map<int, int>{{0, 1}, {1, 4}, {2, 1}}));
  bench.work.max_path_length = 1000.0;
  EXPECT_EQ(bench.search(0, 4), (std::map<int, int>{{0, 1}, {1, 6}, {2, 18}, {3, 38}}));
}

TEST(VisibilitySearch, SourceBehindAFaceHasNoImageInIt) {
  // Source at y = -1.3, listener at the origin; a 6 m panel in the plane
  // y = -2 beyond the source.
  for (const auto& [facing, expected] :
       {std::pair{1.0, std::map<int, int>{{0, 1}}}, std::pair{-1.0, std::map<int, int>{{0, 1}, {1, 1}}}}) {
    SCOPED_TRACE(facing > 0 ? "normal towards the source: source behind" : "normal away: source in front");
    zqengine_config cfg = box_config(16384, false);
    PlanarRoom room;
    // With facing +1 the normal is +y, so the side in front is y < -2 and the source at -1.3 lies
    // behind: no image. With facing -1 the source is in front and gives one image.
    add_panel(room, -2.0, 1, facing, 3.0);
    cfg.faces = room.head();
    SearchBench bench(cfg);
    EXPECT_EQ(bench.search(0, 3), expected);
  }
}

TEST(VisibilitySearch, DirectPathIsBlockedOnlyByAnObstructingFaceStrictlyBetween) {
  struct Case {
    const char* name;
    double panel_at;
    int32_t obstructing;
    bool direct_visible;
  };
  // Source at y = -1.3, listener at the origin.
  const Case cases[] = {
      {"obstructing panel between", -0.6, 1, false},
      {"non-obstructing panel between", -0.6, 0, true},
      {"obstructing panel behind the listener", 0.6, 1, true},
      {"obstructing panel behind the source", -1.8, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqengine_config cfg = box_config(16384, false);
    // Zeroing x and z puts the straight path on the y axis, through the centre of the 2 m panel.
    cfg.geometry.source_position[0] = 0.0;
    cfg.geometry.source_position[2] = 0.0;
    PlanarRoom room;
    add_panel(room, c.panel_at, c.obstructing);
    cfg.faces = room.head();
    SearchBench bench(cfg);
    const std::map<int, int> counts = bench.search(0, 1);
    EXPECT_EQ(counts.count(0), c.direct_visible ? 1u : 0u);
  }
}

TEST(VisibilitySearch, NonObstructingFaceReflectsButNeverBlocks) {
  // Source at y = -1.3, listener at the origin. Panel A at y = -0.6 lies
  // between them (source behind it, listener in front); panel B at y = 0.8
  // beyond the listener reflects the source back past A.
  for (const int32_t a_obstructs : {0, 1}) {
    SCOPED_TRACE(a_obstructs != 0 ? "A obstructing" : "A not obstructing");
    zqengine_config cfg = box_config(16384, false);
    cfg.geometry.source_position[0] = 0.0;
    cfg.geometry.source_position[2] = 0.0;
    PlanarRoom room;
    add_panel(room, -0.6, a_obstructs, -1.0);
    // B faces +y, so the source lies in front. Its image falls at 0.8 + (0.8 + 1.3) = 2.9, and
    // that image reflected in A at -0.6 falls at -0.6 - (2.9 + 0.6) = -4.1.
    add_panel(room, 0.8, 1, 1.0);
    cfg.faces = room.head();
    SearchBench bench(cfg);
    const std::map<int, int> counts = bench.search(0, 3);
    if (a_obstructs != 0) {
      // Every path leaves the source through A: all are hidden.
      EXPECT_TRUE(counts.empty());
      continue;
    }
    // Direct path, B's image at y = 2.9, and B then A (image at y = -4.1).
    EXPECT_EQ(counts, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
    for (const zqengine_chain_entry* e = bench.work.visible_images; e != nullptr; e = e->next) {
      if (e->order == 1) {
        EXPECT_EQ(e->path->face, room.face(1));
        EXPECT_NEAR(e->image->y, 2.9, 1e-12);
      }
      if (e->order == 2) {
        // The path lists B first and A second, in the order the reflections were applied to the
        // source.
        EXPECT_EQ(e->path->face, room.face(1));
        EXPECT_EQ(e->path->next->face, room.face(0));
        EXPECT_NEAR(e->image->y, -4.1, 1e-12);
      }
    }
  }
}

TEST(VisibilitySearch, StrengthIsTheProductOfThePathsFaces) {
  PlanarRoom room;
  double a[ZQENGINE_BANDS], b[ZQENGINE_BANDS];
  for (int i = 0; i < ZQENGINE_BANDS; ++i) {
    a[i] = 0.5 + 0.01 * i;
    b[i] = 0.9 - 0.01 * i;
  }
  room.add_face(kUnitSquare, a);
  room.add_face(kUnitSquare, b);
  // A path is built by hand: face 0 and then face 1.
  zqengine_face_path second{room.face(1), nullptr}, first{room.face(0), &second};
  zqengine_vecpnt image = pt(0, 0, 0);
  zqengine_chain_entry entry{2, &image, &first, nullptr};
  double bands[ZQENGINE_BANDS];
  _compute_strength(&entry, bands);
  // Each band is the product of the two faces' values, for example 0.5 · 0.9 = 0.45 in band 0.
  for (int i = 0; i < ZQENGINE_BANDS; ++i) EXPECT_DOUBLE_EQ(bands[i], a[i] * b[i]);
  entry.path = nullptr;
  _compute_strength(&entry, bands);
  // With no path the product is empty and every band is 1.
  for (double band : bands) EXPECT_EQ(band, 1.0);
}

// --- responses -------------------------------------------------------------------

double largest_difference(const std::vector<float>& x, const std::vector<float>& y) {
  double worst = 0.0;
  // Reads y at every index of x, so y must be at least as long as x.
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(x[i]) - y[i]));
  return worst;
}

double peak(const std::vector<float>& x) {
  double largest = 0.0;
  for (float v : x) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  return largest;
}

TEST(PlanarFaceResponse, BoxOfSixFacesSoundsLikeTheShoeboxWithTheSameWalls) {
  struct Case {
    int32_t response_length;
    bool banded;
  };
  // 4096 samples at 48 kHz is under a second (29.3 m of path): an integer
  // path limit would drop every reflection. 1024 samples (7.3 m) cuts the
  // images off part-way through the second order.
  const Case cases[] = {{4096, false}, {4096, true}, {1024, true}, {16384, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "L " << c.response_length << (c.banded ? " banded" : " flat"));
    const zqengine_config shoebox_cfg = box_config(c.response_length, c.banded);
    PlanarRoom room;
    const zqengine_config faces_cfg = with_box_faces(room, shoebox_cfg);
    BuildBench shoebox(shoebox_cfg, directional_hrtf().get());
    BuildBench faces(faces_cfg, directional_hrtf().get());
    ASSERT_STATUS(shoebox.status, ZQENGINE_OK);
    ASSERT_STATUS(faces.status, ZQENGINE_OK);
    // Both the static part and the rebuilt part must match the shoebox.
    for (int32_t static_part : {0, 1}) {
      SCOPED_TRACE(static_part != 0 ? "static part" : "rebuilt part");
      ASSERT_STATUS(shoebox.build(static_part), ZQENGINE_OK);
      ASSERT_STATUS(faces.build(static_part), ZQENGINE_OK);
      for (const auto& [expected, got] : {std::pair{shoebox.left(), faces.left()}, {shoebox.right(), faces.right()}}) {
        // The tolerance scales with the shoebox channel's peak, so quiet responses are not held to
        // an absolute 1e-5.
        const double scale = peak(expected);
        ASSERT_GT(scale, 0.0);
        EXPECT_LE(largest_difference(expected, got), 1e-5 * scale);
        EXPECT_EQ(nonzero_samples(expected).size(), nonzero_samples(got).size());
      }
      EXPECT_EQ(shoebox.touched(), faces.touched());
      // After a build the face road holds no visible-image chain and no image tree.
      EXPECT_EQ(faces.work.visible_images, nullptr);
      EXPECT_EQ(faces.work.image_tree, nullptr);
    }
    EXPECT_DOUBLE_EQ(faces.work.direct_distance_now, shoebox.work.direct_distance_now);
    EXPECT_DOUBLE_EQ(faces.work.direct_azimuth_now, shoebox.work.direct_azimuth_now);
  }
}

TEST(PlanarFaceResponse, LongestPathFollowsTheResponseLengthInFractionsOfASecond) {
  PlanarRoom room;
  BuildBench bench(with_box_faces(room, box_config(4096, false)));
  ASSERT_STATUS(bench.build(1), ZQENGINE_OK);
  // The limit is response length / 48000 · 343 = 4096 / 48000 · 343 ≈ 29.269 m. Rounding to whole
  // seconds would make it zero.
  EXPECT_DOUBLE_EQ(bench.work.max_path_length, 4096.0 / 48000.0 * 343.0);
  EXPECT_NEAR(bench.work.max_path_length, 29.269, 1e-3);
  EXPECT_FALSE(nonzero_samples(bench.left()).empty());
}

TEST(PlanarFaceResponse, FaceListTheSearchCannotUseAddsNothing) {
  PlanarRoom room;
  const zqengine_config cfg = with_box_faces(room, box_config(4096, false));
  struct Spoil {
    const char* name;
    void (*apply)(zqengine_face*);
    void (*undo)(zqengine_face*);
  };
  // Static because the capture-less lambdas below must convert to plain function pointers, and
  // only static storage lets them keep the removed normal or link between apply and undo.
  static zqengine_vecpnt* kept_normal = nullptr;
  static zqengine_face* kept_next = nullptr;
  const Spoil spoils[] = {
      {"a face never checked", [](zqengine_face* f) { kept_normal = f->normal, f->normal = nullptr; },
       [](zqengine_face* f) { f->normal = kept_normal; }},
      {"a normal that is not unit", [](zqengine_face* f) { f->normal->y *= 2.0; },
       [](zqengine_face* f) { f->normal->y /= 2.0; }},
      {"a face list that runs in a circle", [](zqengine_face* f) { kept_next = f->next, f->next = f; },
       [](zqengine_face* f) { f->next = kept_next; }},
  };
  for (const Spoil& spoil : spoils) {
    SCOPED_TRACE(spoil.name);
    BuildBench bench(cfg);
    // Face 3 is spoiled in the room that cfg's face list points into, so the build sees the
    // damaged list.
    spoil.apply(room.face(3));
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    // The build still returns OK, but with no direct path (distance -1) and an empty output.
    EXPECT_EQ(bench.work.direct_distance_now, -1.0);
    EXPECT_TRUE(nonzero_samples(bench.left()).empty());
    spoil.undo(room.face(3));
    // Once the face is restored, a second build on the same bench finds the direct path again.
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    EXPECT_GT(bench.work.direct_distance_now, 0.0);
  }
}

}  // namespace
}  // namespace engine_test
