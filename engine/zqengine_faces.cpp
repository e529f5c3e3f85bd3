// Planar faces and occluders: the caller-side checks of their records.
#include "zqengine_internal.h"

extern "C" int32_t _zqengine_assign_normal(zqengine_face* face) {
  if (face == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  return ZQENGINE_ERR_PROCESSING;  // face normals are not built by this build
}

extern "C" int32_t _zqengine_check_occluder(zqengine_occluder* occ) {
  if (occ == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  return ZQENGINE_ERR_PROCESSING;  // occluder planes are not built by this build
}
