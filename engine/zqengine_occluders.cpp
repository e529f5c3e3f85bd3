// Occluders: the caller-side check of an occluder record, the placement of
// the occluders for a response build (pose transform, plane, projection
// basis), and the broadband factor by which they weaken one path segment.
//
// The factor runs inside response builds (on the audio thread for the
// dynamic part): no allocation, no I/O.
#include "zqengine_internal.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
// Shortest unnormalised normal, largest distance of a vertex off the plane,
// smallest normal component of a segment that can cross the plane, and the
// least angle sum of a point inside the polygon.
constexpr double kShortestNormal = 1e-7;
constexpr double kPlaneTolerance = 1e-7;
constexpr double kLeastCrossing = 1e-7;
constexpr double kLeastWinding = 1e-7;
// Below this edge width the edge is hard.
constexpr double kHardEdge = 1e-7;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (C - B) x (B - A) of three vertices.
void triangle_normal(const double a[3], const double b[3], const double c[3], double normal[3]) {
  const double cb[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const double ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  normal[0] = cb[1] * ba[2] - cb[2] * ba[1];
  normal[1] = cb[2] * ba[0] - cb[0] * ba[2];
  normal[2] = cb[0] * ba[1] - cb[1] * ba[0];
}

void given_vertex(const zqengine_occluder* occ, int32_t i, double v[3]) {
  v[0] = occ->vertex_x[i];
  v[1] = occ->vertex_y[i];
  v[2] = occ->vertex_z[i];
}

void placed_vertex(const zqengine_occluder* occ, int32_t i, double v[3]) {
  v[0] = occ->placed_x[i];
  v[1] = occ->placed_y[i];
  v[2] = occ->placed_z[i];
}

// Unnormalised normal of the first three given or placed vertices, and the
// first vertex; returns the normal's length.
double first_three_normal(const zqengine_occluder* occ, bool placed, double normal[3], double first[3]) {
  void (*vertex)(const zqengine_occluder*, int32_t, double*) = placed ? placed_vertex : given_vertex;
  double b[3], c[3];
  vertex(occ, 0, first);
  vertex(occ, 1, b);
  vertex(occ, 2, c);
  triangle_normal(first, b, c, normal);
  return std::sqrt(dot(normal, normal));
}

bool all_finite(const double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

bool vertex_count_valid(int32_t count) {
  return count >= ZQENGINE_OCCLUDER_MIN_VERTICES && count <= ZQENGINE_OCCLUDER_MAX_VERTICES;
}

}  // namespace

// Validate, then touch: the normal and plane offset are written only when
// every test has passed.
extern "C" int32_t _zqengine_check_occluder(zqengine_occluder* occ) {
  if (occ == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  // A NaN width is no width at all: refused with the negative ones.
  if (!(occ->edge_width >= 0.0)) return ZQENGINE_ERR_OCCLUDER_EDGE_WIDTH;
  const int32_t count = occ->vertex_count;
  if (!vertex_count_valid(count)) return ZQENGINE_ERR_OCCLUDER_VERTICES;
  // Infinite coordinates give no plane either; a NaN transmission would turn
  // every path through the occluder into NaN.
  if (!all_finite(occ->vertex_x, count) || !all_finite(occ->vertex_y, count) || !all_finite(occ->vertex_z, count) ||
      !std::isfinite(occ->transmission)) {
    return ZQENGINE_ERR_NAN;
  }
  double a[3], normal[3];
  const double length = first_three_normal(occ, false, normal, a);
  if (!(length >= kShortestNormal)) return ZQENGINE_ERR_OCCLUDER_DEGENERATE;
  for (double& component : normal) component /= length;
  const double offset = dot(normal, a);
  for (int32_t i = 0; i < count; ++i) {
    double v[3];
    given_vertex(occ, i, v);
    if (!(std::fabs(dot(normal, v) - offset) < kPlaneTolerance)) return ZQENGINE_ERR_OCCLUDER_NOT_PLANAR;
  }
  for (int axis = 0; axis < 3; ++axis) occ->normal[axis] = normal[axis];
  occ->plane_offset = offset;
  return ZQENGINE_OK;
}

bool _occluder_takes_part(const zqengine_occluder* occ) {
  // A vertex count beyond the 16 slots would run the per-vertex loops past
  // the arrays (into the record's next pointer); such an occluder can never
  // pass _zqengine_check_occluder, so it is left out rather than read.
  return occ->active != 0 && vertex_count_valid(occ->vertex_count) && std::isfinite(occ->transmission) &&
         std::isfinite(occ->edge_width);
}

void _place_occluders(zqengine_occluder* occluders, const zqengine_geometry* geometry, int32_t listener_pose_mode) {
  for (zqengine_occluder* occ = occluders; occ != nullptr; occ = occ->next) {
    if (!_occluder_takes_part(occ)) continue;
    for (int32_t i = 0; i < occ->vertex_count; ++i) {
      double v[3];
      given_vertex(occ, i, v);
      // Into the listener's frame, as the source is moved in this mode.
      if (listener_pose_mode == 0) _pose_into_listener_frame(geometry, v, v);
      occ->placed_x[i] = v[0];
      occ->placed_y[i] = v[1];
      occ->placed_z[i] = v[2];
    }
  }
}

void _occluder_update_plane(zqengine_occluder* occ, int32_t with_projection) {
  double a[3], normal[3];
  // Collinear placed vertices give a NaN normal; the crossing test then
  // passes the occluder over.
  const double length = first_three_normal(occ, true, normal, a);
  for (int axis = 0; axis < 3; ++axis) occ->normal[axis] = normal[axis] / length;
  occ->plane_offset = dot(occ->normal, a);
  if (with_projection == 0) return;

  // Projection basis from the normal's direction in the model-frame
  // convention (x, up, front): u and v span the plane, w is the normal. A
  // normal with no horizontal part takes azimuth 0, so a panel facing along
  // the engine's y axis still has a basis.
  double azimuth = 0.0, elevation = 0.0, length_out = 0.0;
  _compute_view_angles(&azimuth, &elevation, &length_out, occ->normal);
  const double theta = azimuth * kDegrees, epsilon = elevation * kDegrees;
  const double st = std::sin(theta), ct = std::cos(theta), se = std::sin(epsilon), ce = std::cos(epsilon);
  const double u[3] = {ct, 0.0, -st}, v[3] = {-st * se, ce, -ct * se}, w[3] = {st * ce, se, ct * ce};
  for (int axis = 0; axis < 3; ++axis) {
    occ->axis_u[axis] = u[axis];
    occ->axis_v[axis] = v[axis];
    occ->axis_w[axis] = w[axis];
  }
  for (int32_t i = 0; i < occ->vertex_count; ++i) {
    double p[3];
    placed_vertex(occ, i, p);
    occ->plane_u[i] = dot(u, p);
    occ->plane_v[i] = dot(v, p);
    occ->plane_w[i] = dot(w, p);
  }
}

void _prepare_occluders_for_build(zqengine_occluder* occluders, const zqengine_geometry* geometry,
                                  int32_t listener_pose_mode) {
  _place_occluders(occluders, geometry, listener_pose_mode);
  for (zqengine_occluder* occ = occluders; occ != nullptr; occ = occ->next) {
    if (_occluder_takes_part(occ)) _occluder_update_plane(occ, 1);
  }
}

double _l2p_distance(double ax, double ay, double bx, double by, double px, double py) {
  const double dx = bx - ax, dy = by - ay;
  const double length_squared = dx * dx + dy * dy;
  double t = 0.0;
  if (length_squared > 0.0) {
    t = ((px - ax) * dx + (py - ay) * dy) / length_squared;
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
  }
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double _xgaf(int32_t inside, double edge_distance, double edge_width, double transmission) {
  const double w = edge_width, e = edge_distance, tau = transmission;
  if (w < kHardEdge) return inside != 0 ? tau : 1.0;
  if (inside == 0) return e > w ? 1.0 : 1.0 - (1.0 - tau) * (w - e) / (2.0 * w);
  return e > w ? tau : (1.0 + tau) / 2.0 - (e / w) * (1.0 - tau) / 2.0;
}

double _occlusion_strength(const zqengine_occluder* occluders, double start_x, double start_y, double start_z,
                           double dir_x, double dir_y, double dir_z) {
  const double s[3] = {start_x, start_y, start_z}, t[3] = {dir_x, dir_y, dir_z};
  double factor = 1.0;
  for (const zqengine_occluder* occ = occluders; occ != nullptr; occ = occ->next) {
    if (!_occluder_takes_part(occ)) continue;
    const double k = dot(occ->normal, t);
    // Parallel to the plane (or no plane): no crossing. Negated tests pass NaN over.
    if (!(std::fabs(k) >= kLeastCrossing)) continue;
    const double lambda = (occ->plane_offset - dot(occ->normal, s)) / k;
    if (!(lambda >= 0.0 && lambda <= 1.0)) continue;
    const double crossing[3] = {s[0] + lambda * t[0], s[1] + lambda * t[1], s[2] + lambda * t[2]};
    const double cu = dot(occ->axis_u, crossing), cv = dot(occ->axis_v, crossing);

    const int32_t count = occ->vertex_count;
    double winding = 0.0, nearest_edge = 4.0 * occ->edge_width;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t next = i + 1 < count ? i + 1 : 0;
      double turn = std::atan2(occ->plane_v[next] - cv, occ->plane_u[next] - cu) -
                    std::atan2(occ->plane_v[i] - cv, occ->plane_u[i] - cu);
      if (turn > kPi) turn -= 2.0 * kPi;
      if (turn < -kPi) turn += 2.0 * kPi;
      winding += turn;
      const double edge =
          _l2p_distance(occ->plane_u[i], occ->plane_v[i], occ->plane_u[next], occ->plane_v[next], cu, cv);
      if (edge < nearest_edge) nearest_edge = edge;
    }
    const int32_t inside = std::fabs(winding) > kLeastWinding ? 1 : 0;
    factor *= _xgaf(inside, nearest_edge, occ->edge_width, occ->transmission);
    if (factor == 0.0) break;
  }
  return factor;
}
