// Planar faces: the caller-side check of face records and the tests a face
// list must pass before a search uses it. The occluder check is in
// zqengine_occluders.cpp; the search in zqengine_planar_faces.cpp; the
// planar-face rooms' part of a response build in zqengine_image_sources.cpp.
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstdlib>

namespace {

// Shortest unnormalised normal and largest distance of a vertex off the
// plane, as for occluders.
constexpr double kShortestNormal = 1e-7;
constexpr double kPlaneTolerance = 1e-7;
// How far from 1 a normal's length may be for the search to use it.
constexpr double kUnitTolerance = 1e-6;

bool finite_point(const zqengine_vecpnt& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

int32_t _face_vertex_count(const zqengine_face* face) {
  int32_t count = 0;
  if (face == nullptr) return 0;
  for (const zqengine_vecpnt* v = face->vertices; v != nullptr && count <= ZQ_MAX_FACE_VERTICES; v = v->next) ++count;
  return count;
}

int32_t _face_list_length(const zqengine_face* faces) {
  int32_t count = 0;
  for (const zqengine_face* face = faces; face != nullptr && count <= ZQ_MAX_FACES; face = face->next) ++count;
  return count;
}

int32_t _face_list_usable(const zqengine_face* faces) {
  const int32_t length = _face_list_length(faces);
  if (length < 1 || length > ZQ_MAX_FACES) return 0;
  for (const zqengine_face* face = faces; face != nullptr; face = face->next) {
    const zqengine_vecpnt* n = face->normal;
    if (n == nullptr || !finite_point(*n) || !std::isfinite(face->plane_offset)) return 0;
    if (!(std::fabs(std::sqrt(n->x * n->x + n->y * n->y + n->z * n->z) - 1.0) <= kUnitTolerance)) return 0;
    const int32_t vertices = _face_vertex_count(face);
    if (vertices < 3 || vertices > ZQ_MAX_FACE_VERTICES) return 0;
    for (const zqengine_vecpnt* v = face->vertices; v != nullptr; v = v->next) {
      if (!finite_point(*v)) return 0;
    }
  }
  return 1;
}

// Validate, then touch: the normal and plane offset are written only when
// every test has passed. Besides fewer than three vertices, vertices that
// make no flat polygon (the first three collinear, or one off their plane)
// are refused with ZQENGINE_ERR_FACE_VERTICES: such a face has no usable
// normal, and reflections in it would be meaningless.
extern "C" int32_t _zqengine_assign_normal(zqengine_face* face) {
  if (face == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  const int32_t count = _face_vertex_count(face);
  if (count < 3 || count > ZQ_MAX_FACE_VERTICES) return ZQENGINE_ERR_FACE_VERTICES;
  for (const zqengine_vecpnt* v = face->vertices; v != nullptr; v = v->next) {
    if (!finite_point(*v)) return ZQENGINE_ERR_NAN;
  }
  const zqengine_vecpnt& a = *face->vertices;
  const zqengine_vecpnt& b = *a.next;
  const zqengine_vecpnt& c = *b.next;
  zqengine_vecpnt cb, ba, normal;
  _pbv_vector_diff(&cb, b, c);  // C - B
  _pbv_vector_diff(&ba, a, b);  // B - A
  _pbv_cross_product(&normal, cb, ba, 0);
  const double length = _pbv_vector_length(normal);
  if (!(length >= kShortestNormal)) return ZQENGINE_ERR_FACE_VERTICES;
  _pbv_vector_mult(&normal, normal, 1.0 / length);
  normal.flag = a.flag & b.flag & c.flag;
  const double offset = _pbv_scalar_product(normal, a);
  for (const zqengine_vecpnt* v = face->vertices; v != nullptr; v = v->next) {
    if (!(std::fabs(_pbv_scalar_product(normal, *v) - offset) < kPlaneTolerance)) return ZQENGINE_ERR_FACE_VERTICES;
  }

  // A face that already has a normal record keeps it (no leak when a face is
  // checked again); otherwise the engine makes one, which the caller
  // releases with free().
  if (face->normal == nullptr) {
    face->normal = static_cast<zqengine_vecpnt*>(std::malloc(sizeof(zqengine_vecpnt)));
    if (face->normal == nullptr) return ZQENGINE_ERR_NO_MEMORY;
  }
  *face->normal = normal;
  face->plane_offset = offset;
  return ZQENGINE_OK;
}
