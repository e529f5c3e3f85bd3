// A room of planar faces built in memory for tests and the room-file fuzz
// harness: convex polygons checked by _zqengine_assign_normal and linked in
// the order they were added, and the box of a shoebox room as six such
// faces in wall order (left, right, front, back, ceiling, floor) with
// outward normals and the walls' coefficients as band values.
#ifndef SONARITH_PLANAR_ROOM_H
#define SONARITH_PLANAR_ROOM_H

#include "zqengine.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace planar_room {

using Corner = std::array<double, 3>;

class PlanarRoom {
 public:
  PlanarRoom() = default;
  PlanarRoom(const PlanarRoom&) = delete;
  PlanarRoom& operator=(const PlanarRoom&) = delete;
  ~PlanarRoom() {
    for (auto& face : faces_) std::free(face->normal);
  }

  // Adds a polygon with these corners (in order) and band values (all 1 when
  // null). With `facing`, the corners are reversed when the normal would
  // point against it. Returns _zqengine_assign_normal's status; the face is
  // linked in either way.
  int32_t add_face(const std::vector<Corner>& corners, const double* bands = nullptr, int32_t obstructing = 1,
                   const Corner* facing = nullptr) {
    auto face = std::make_unique<zqengine_face>();
    *face = zqengine_face{};
    face->obstructing = obstructing;
    for (int i = 0; i < ZQENGINE_BANDS; ++i) face->bands[i] = bands != nullptr ? bands[i] : 1.0;
    auto vertices = std::make_unique<std::vector<zqengine_vecpnt>>(corners.size());
    fill_vertices(*vertices, corners);
    face->vertices = vertices->empty() ? nullptr : vertices->data();
    int32_t status = _zqengine_assign_normal(face.get());
    if (status == ZQENGINE_OK && facing != nullptr) {
      const zqengine_vecpnt& n = *face->normal;
      if (n.x * (*facing)[0] + n.y * (*facing)[1] + n.z * (*facing)[2] < 0.0) {
        std::vector<Corner> reversed(corners.rbegin(), corners.rend());
        fill_vertices(*vertices, reversed);
        status = _zqengine_assign_normal(face.get());
      }
    }
    if (!faces_.empty()) faces_.back()->next = face.get();
    faces_.push_back(std::move(face));
    vertex_lists_.push_back(std::move(vertices));
    return status;
  }

  zqengine_face* head() { return faces_.empty() ? nullptr : faces_.front().get(); }
  zqengine_face* face(size_t i) { return faces_[i].get(); }
  size_t size() const { return faces_.size(); }

 private:
  static void fill_vertices(std::vector<zqengine_vecpnt>& vertices, const std::vector<Corner>& corners) {
    for (size_t i = 0; i < corners.size(); ++i) {
      vertices[i] = zqengine_vecpnt{corners[i][0], corners[i][1], corners[i][2], 1, nullptr};
      if (i > 0) vertices[i - 1].next = &vertices[i];
    }
  }

  std::vector<std::unique_ptr<zqengine_face>> faces_;
  std::vector<std::unique_ptr<std::vector<zqengine_vecpnt>>> vertex_lists_;
};

// The six walls of a box of size (x, y, z) centred on the origin, in wall
// order, each face taking reflectance[wall] as its bands.
inline void add_box(PlanarRoom& room, const double size[3], const double (*reflectance)[ZQENGINE_BANDS],
                    int32_t obstructing = 1) {
  const double h[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    const int axis = wall / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
    const double side = (wall & 1) != 0 ? 1.0 : -1.0;
    Corner facing{0, 0, 0};
    facing[axis] = side;
    std::vector<Corner> corners(4);
    const double su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      corners[k][axis] = side * h[axis];
      corners[k][u] = su[k] * h[u];
      corners[k][v] = sv[k] * h[v];
    }
    room.add_face(corners, reflectance[wall], obstructing, &facing);
  }
}

}  // namespace planar_room

#endif  // SONARITH_PLANAR_ROOM_H
