// Small vector geometry of planar-face rooms: products and sums of point
// records, the mirror image of a point in a face, where a line meets a
// face's plane, whether a point lies inside a face's polygon, and whether a
// face lets a path through or blocks it.
//
// These run inside response builds (the audio thread for the dynamic part):
// they print nothing; a line parallel to a plane counts the caution event.
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstdlib>

namespace {

// Smallest normal component of a direction that still meets a plane.
constexpr double kLeastCrossing = 1e-7;
// A point on an edge has a zero edge product up to rounding; this much of
// the product of the two distances still counts as zero.
constexpr double kEdgeTolerance = 1e-12;

zqengine_vecpnt point_of(double x, double y, double z, int32_t flag) {
  zqengine_vecpnt p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.flag = flag;
  p.next = nullptr;
  return p;
}

zqengine_vecpnt* new_point(const zqengine_vecpnt& value) {
  auto* p = static_cast<zqengine_vecpnt*>(std::malloc(sizeof(zqengine_vecpnt)));
  if (p != nullptr) *p = value;
  return p;
}

double dot(const zqengine_vecpnt& a, const zqengine_vecpnt& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

zqengine_vecpnt cross(const zqengine_vecpnt& a, const zqengine_vecpnt& b) {
  return point_of(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, a.flag & b.flag);
}

zqengine_vecpnt difference(const zqengine_vecpnt& a, const zqengine_vecpnt& b) {  // b - a
  return point_of(b.x - a.x, b.y - a.y, b.z - a.z, a.flag & b.flag);
}

// Crossing parameter of the line origin + alpha direction with the face's
// plane; false (alpha -1, caution counted) when the line runs parallel to it.
bool crossing_parameter(const zqengine_vecpnt& origin, const zqengine_vecpnt& direction, const zqengine_face& face,
                        double* alpha) {
  const double along = dot(*face.normal, direction);
  if (!(std::fabs(along) >= kLeastCrossing)) {
    _diag_count(ZQDIAG_LPI_DEGENERATE);
    *alpha = -1.0;
    return false;
  }
  *alpha = (face.plane_offset - dot(*face.normal, origin)) / along;
  return true;
}

bool has_plane(const zqengine_face* face) { return face != nullptr && face->normal != nullptr; }

zqengine_vecpnt along_line(const zqengine_vecpnt& origin, const zqengine_vecpnt& direction, double alpha) {
  return point_of(origin.x + alpha * direction.x, origin.y + alpha * direction.y, origin.z + alpha * direction.z,
                  origin.flag & direction.flag);
}

}  // namespace

double _pbr_scalar_product(const zqengine_vecpnt* a, const zqengine_vecpnt* b) {
  return a != nullptr && b != nullptr ? dot(*a, *b) : 0.0;
}
double _pbv_scalar_product(zqengine_vecpnt a, zqengine_vecpnt b) { return dot(a, b); }

double _pbr_vector_length(const zqengine_vecpnt* a) { return a != nullptr ? std::sqrt(dot(*a, *a)) : 0.0; }
double _pbv_vector_length(zqengine_vecpnt a) { return std::sqrt(dot(a, a)); }

zqengine_vecpnt* _pbr_copy_vecpnt(const zqengine_vecpnt* a) {
  if (a == nullptr) return nullptr;
  return new_point(point_of(a->x, a->y, a->z, a->flag));
}

void _pbv_cross_product(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b, int32_t normalise) {
  if (out == nullptr) return;
  zqengine_vecpnt c = cross(a, b);
  const double length = std::sqrt(dot(c, c));
  if (normalise != 0 && length > 0.0) {
    c.x /= length;
    c.y /= length;
    c.z /= length;
  }
  *out = c;
}
zqengine_vecpnt* _pbr_cross_product(const zqengine_vecpnt* a, const zqengine_vecpnt* b, int32_t normalise) {
  if (a == nullptr || b == nullptr) return nullptr;
  zqengine_vecpnt c;
  _pbv_cross_product(&c, *a, *b, normalise);
  return new_point(c);
}

void _pbv_vector_xsum(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b) {
  if (out != nullptr) *out = point_of(a.x + b.x, a.y + b.y, a.z + b.z, a.flag & b.flag);
}
zqengine_vecpnt* _pbr_vector_xsum(const zqengine_vecpnt* a, const zqengine_vecpnt* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  zqengine_vecpnt sum;
  _pbv_vector_xsum(&sum, *a, *b);
  return new_point(sum);
}

void _pbv_vector_diff(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b) {
  if (out != nullptr) *out = difference(a, b);
}
zqengine_vecpnt* _pbr_vector_diff(const zqengine_vecpnt* a, const zqengine_vecpnt* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  return new_point(difference(*a, *b));
}

void _pbv_vector_mult(zqengine_vecpnt* out, zqengine_vecpnt a, double s) {
  if (out != nullptr) *out = point_of(s * a.x, s * a.y, s * a.z, a.flag);
}
zqengine_vecpnt* _pbr_vector_mult(const zqengine_vecpnt* a, double s) {
  if (a == nullptr) return nullptr;
  zqengine_vecpnt product;
  _pbv_vector_mult(&product, *a, s);
  return new_point(product);
}

zqengine_vecpnt* _point_reflect_pplanar(const zqengine_vecpnt* point, const zqengine_face* face) {
  if (point == nullptr || !has_plane(face)) return nullptr;
  const zqengine_vecpnt& n = *face->normal;
  const double gap = face->plane_offset - dot(n, *point);
  // Only a point strictly in front of the face has an image in it (a NaN
  // gap has none either).
  if (!(gap > 0.0)) return nullptr;
  return new_point(
      point_of(point->x + 2.0 * gap * n.x, point->y + 2.0 * gap * n.y, point->z + 2.0 * gap * n.z, point->flag));
}

double _lpi_alpha(const zqengine_vecpnt* origin, const zqengine_vecpnt* direction, const zqengine_face* face) {
  if (origin == nullptr || direction == nullptr || !has_plane(face)) return -1.0;
  double alpha = -1.0;
  crossing_parameter(*origin, *direction, *face, &alpha);
  return alpha;
}

zqengine_vecpnt* _line_plane_intersection(const zqengine_vecpnt* origin, const zqengine_vecpnt* direction,
                                          const zqengine_face* face) {
  if (origin == nullptr || direction == nullptr || !has_plane(face)) return nullptr;
  return new_point(along_line(*origin, *direction, _lpi_alpha(origin, direction, face)));
}

// For each edge from vertex k to k+1 (the last pairing with the first) the
// product (p - v[k+1]) x (p - v[k]) points along the normal one way for every
// edge when p is inside a convex polygon, and is zero for an edge p lies on.
// Every product is held against the face's normal rather than only against
// its neighbour's: a chain of neighbour comparisons lets a point outside
// through where two non-adjacent edge lines meet (two zero products that
// break the chain).
int32_t _point_inside_the_bbface(const zqengine_vecpnt* point, const zqengine_face* face) {
  if (point == nullptr || !has_plane(face) || face->vertices == nullptr) return 0;
  const zqengine_vecpnt& n = *face->normal;
  const zqengine_vecpnt* first = face->vertices;
  bool positive = false, negative = false;
  int32_t count = 0;
  for (const zqengine_vecpnt* v = first; v != nullptr; v = v->next) {
    if (++count > ZQ_MAX_FACE_VERTICES) return 0;  // a vertex ring with no end
    const zqengine_vecpnt* following = v->next != nullptr ? v->next : first;
    const zqengine_vecpnt to_next = difference(*following, *point), to_this = difference(*v, *point);
    const double side = dot(cross(to_next, to_this), n);
    const double tolerance = kEdgeTolerance * std::sqrt(dot(to_next, to_next) * dot(to_this, to_this));
    if (side > tolerance) positive = true;
    if (side < -tolerance) negative = true;
    if (std::isnan(side)) return 0;
  }
  if (count < 3) return 0;
  return positive && negative ? 0 : 1;
}

int32_t _test_visibility_thru_bbface(const zqengine_vecpnt* a, const zqengine_vecpnt* b, const zqengine_face* face) {
  if (a == nullptr || b == nullptr || !has_plane(face)) return 0;
  const zqengine_vecpnt direction = difference(*b, *a);
  double alpha = -1.0;
  // A line in or along the plane never passes through the face.
  if (!crossing_parameter(*b, direction, *face, &alpha)) return 0;
  const zqengine_vecpnt crossing = along_line(*b, direction, alpha);
  return _point_inside_the_bbface(&crossing, face);
}

int32_t _test_obstruction_by_bbface(const zqengine_vecpnt* a, const zqengine_vecpnt* b, const zqengine_face* face,
                                    const zqengine_face* exclude1, const zqengine_face* exclude2) {
  if (a == nullptr || b == nullptr || !has_plane(face) || face == exclude1 || face == exclude2) return 0;
  const zqengine_vecpnt direction = difference(*b, *a);
  double lambda = -1.0, lower = 0.0, upper = 1.0;
  crossing_parameter(*b, direction, *face, &lambda);
  // Only the stretch between the two reflection points counts.
  if (has_plane(exclude1)) crossing_parameter(*b, direction, *exclude1, &lower);
  if (has_plane(exclude2)) crossing_parameter(*b, direction, *exclude2, &upper);
  if (!(lower < lambda && lambda < upper)) return 0;
  const zqengine_vecpnt crossing = along_line(*b, direction, lambda);
  return _point_inside_the_bbface(&crossing, face);
}

int32_t _test_path_obstruction(const zqengine_config* cfg, const zqengine_vecpnt* a, const zqengine_vecpnt* b,
                               const zqengine_face* exclude1, const zqengine_face* exclude2) {
  if (cfg == nullptr) return 0;
  int32_t count = 0;
  for (const zqengine_face* face = cfg->faces; face != nullptr; face = face->next) {
    if (++count > ZQ_MAX_FACES) break;
    if (face->obstructing != 0 && _test_obstruction_by_bbface(a, b, face, exclude1, exclude2) != 0) return 1;
  }
  return 0;
}
