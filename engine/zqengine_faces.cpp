// Planar faces and occluders: the caller-side check of face records and the
// planar-face rooms' images. The occluder check is in zqengine_occluders.cpp.
#include "zqengine_internal.h"

extern "C" int32_t _zqengine_assign_normal(zqengine_face* face) {
  if (face == nullptr) return ZQENGINE_ERR_NULL_ARGUMENT;
  return ZQENGINE_ERR_PROCESSING;  // face normals are not built by this build
}

// Visibility chains are not built by this build: a planar-face room adds no
// image, so its blocks report no direct path.
void _add_planar_face_images(const zqengine_config*, zqengine_work_area*, const zqengine_hrtf_data*,
                             const zqengine_hrtf_hash*, const double*, int32_t, int32_t) {}
