// The listener's frame: where the paths of a response build end, and how
// room points are posed into the listener's frame (pose mode 0 moves the
// source and the occluders there). Shared by the image sources, the
// planar-face search, the occluders and the direct path.
//
// Runs inside response builds, on the audio thread for the dynamic part: no
// allocation, no I/O.
#include "zqengine_internal.h"

#include <cmath>

void _pose_rotate_transposed(const double angles[3], const double vector[3], double out[3]) {
  const double c0 = std::cos(angles[0]), s0 = std::sin(angles[0]);
  const double c1 = std::cos(angles[1]), s1 = std::sin(angles[1]);
  const double c2 = std::cos(angles[2]), s2 = std::sin(angles[2]);
  const double r[3][3] = {{c0 * c1, c0 * s1 * s2 - s0 * c2, c0 * s1 * c2 + s0 * s2},
                          {s0 * c1, s0 * s1 * s2 + c0 * c2, s0 * s1 * c2 - c0 * s2},
                          {-s1, c1 * s2, c1 * c2}};
  const double x = vector[0], y = vector[1], z = vector[2];
  for (int column = 0; column < 3; ++column) out[column] = r[0][column] * x + r[1][column] * y + r[2][column] * z;
}

void _listener_point(const zqengine_work_area* work, double point[3]) {
  const zqengine_geometry& g = *work->current_geometry;
  for (int axis = 0; axis < 3; ++axis) {
    point[axis] = g.listener_position[axis] + (work->listener_pose_mode == 2 ? g.listener_offset[axis] : 0.0);
  }
}

void _pose_into_listener_frame(const zqengine_geometry* geometry, const double point[3], double out[3]) {
  const double relative[3] = {point[0] - geometry->listener_offset[0], point[1] - geometry->listener_offset[1],
                              point[2] - geometry->listener_offset[2]};
  _pose_rotate_transposed(geometry->pose_rotation, relative, out);
  for (int axis = 0; axis < 3; ++axis) out[axis] += geometry->pose_translation[axis];
}
