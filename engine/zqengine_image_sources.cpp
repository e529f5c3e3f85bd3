// Response construction: the direct path and the reflections of a shoebox
// room as image sources on a lattice, or the visible images of a
// planar-face room's search, each written into the work area's
// time-reversed binaural response as an HRIR pair delayed by its path,
// scaled by its distance, its order's gain and any occlusion, and filtered by
// the walls it met (and the source's directivity).
//
// Builds run on the audio thread for the dynamic part: nothing here
// allocates, locks or prints (the planar-face search it calls allocates its
// chain). Events are counted (_diag_count).
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kSpeedOfSound = ZQENGINE_SPEED_OF_SOUND;
constexpr double kJitterModulus = 2147483647.0;  // 2^31 - 1, the generator's modulus
// The distance law's denominator never falls below this length (metres), so
// a path of length 0 with no softening and no minimum distance stays finite.
constexpr double kShortestLawLength = 1e-3;

// Walls come in opposite pairs along one axis each: 0/1 x, 2/3 y, 4/5 z.
int32_t wall_axis(int32_t wall) { return wall / 2; }

double point_axis(const zqengine_vecpnt& p, int32_t axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

void set_point_axis(zqengine_vecpnt& p, int32_t axis, double value) {
  if (axis == 0) {
    p.x = value;
  } else if (axis == 1) {
    p.y = value;
  } else {
    p.z = value;
  }
}

zqengine_vecpnt make_point(double x, double y, double z) {
  zqengine_vecpnt p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.flag = 1;
  p.next = nullptr;
  return p;
}

// The facing used for directivity seen in the mirror of a wall: across x it
// is negated, across y it becomes 180 minus it, across z it stays.
double mirrored_heading(double heading, int32_t wall) {
  switch (wall_axis(wall)) {
    case 0:
      return -heading;
    case 1:
      return 180.0 - heading;
    default:
      return heading;
  }
}

// Walls flat across frequency and no directivity: one scalar carries the
// bands (bands[0]) and no FIR runs per image.
bool bands_are_scalar(const zqengine_config* cfg, const zqengine_work_area* work) {
  return work->all_walls_hard != 0 && cfg->source_directivity == 0;
}

// Lattice points are room coordinates in pose mode 2 and relative to
// listener_position in mode 0.
void lattice_origin(const zqengine_work_area* work, double origin[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    origin[axis] = work->listener_pose_mode == 0 ? work->current_geometry->listener_position[axis] : 0.0;
  }
}

bool all_zero(const double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (values[i] != 0.0) return false;
  }
  return true;
}

// Adds the image's HRIR pair times `gain` at whole-sample delay `delay`
// (time-reversed: element L-1-t holds time t), summing in double.
void write_pair(zqengine_work_area* work, int32_t hrir_length, int32_t delay, double gain) {
  const int32_t l = work->response_length;
  const int32_t count = hrir_length < l - delay ? hrir_length : l - delay;
  _add_scaled_reversed(work->response_left + (l - 1 - delay), work->hrir_left, count, gain);
  _add_scaled_reversed(work->response_right + (l - 1 - delay), work->hrir_right, count, gain);
}

// Forward-time partitions floor(n/N) .. floor((n + H)/N) that the image reaches.
void mark_partitions(zqengine_work_area* work, int32_t hrir_length, int32_t delay) {
  const int64_t n = work->block_size, p = work->response_partitions;
  const int64_t last = (static_cast<int64_t>(delay) + hrir_length) / n;
  for (int64_t k = delay / n; k <= last && k < p; ++k) work->touched_partitions[k] = 1;
}

}  // namespace

double _distance_gain(double distance_softening, double min_distance, double path_length) {
  const double length = min_distance > path_length ? min_distance : path_length;
  const double denominator = std::hypot(distance_softening, length);
  return 1.0 / (denominator > kShortestLawLength ? denominator : kShortestLawLength);
}

float _distance_fade(double direct_distance, double max_distance) {
  const double e = max_distance;
  if (direct_distance < 0.75 * e) return 1.0f;
  if (direct_distance >= e) return 0.0f;
  const float ratio = static_cast<float>((direct_distance - e) / (-0.25 * e));
  return ratio * ratio;
}

double _sudden_reflection(const zqengine_config* cfg, int32_t wall, int32_t band) {
  const double z = cfg->wall_mixing;
  double neighbours = 0.0;
  for (int32_t k = 0; k < ZQENGINE_WALL_COUNT; ++k) {
    if (wall_axis(k) != wall_axis(wall)) neighbours += cfg->wall_reflectance[k][band];
  }
  return (1.0 - z) * cfg->wall_reflectance[wall][band] + z / 4.0 * neighbours;
}

void _point_reflect_shoebox(zqengine_vecpnt* out, int32_t wall, zqengine_vecpnt image, zqengine_vecpnt room) {
  const int32_t axis = wall_axis(wall);
  const double half = 0.5 * point_axis(room, axis), coordinate = point_axis(image, axis);
  const bool plus_side = (wall & 1) != 0;
  const double gap = plus_side ? half - coordinate : half + coordinate;
  *out = image;
  out->next = nullptr;
  set_point_axis(*out, axis, plus_side ? coordinate + 2.0 * gap : coordinate - 2.0 * gap);
  out->flag = gap > 0.0 ? 1 : 0;
}

int32_t _add_to_lattice(int32_t bound, uint8_t* bits, zqengine_vecpnt image, zqengine_vecpnt room) {
  if (bits == nullptr || image.flag == 0 || bound <= 0) return 1;
  const double cells[3] = {std::floor(image.x / room.x + 0.5), std::floor(image.y / room.y + 0.5),
                           std::floor(image.z / room.z + 0.5)};
  const int64_t side = 2 * static_cast<int64_t>(bound) + 1;
  int64_t index = 0;
  for (double cell : cells) {
    // Tested as doubles before any conversion (NaN fails too).
    if (!(cell > -bound && cell < bound)) return 1;
    index = index * side + (bound + static_cast<int64_t>(cell));
  }
  if (!(index > 0 && index < side * side * side)) return 1;
  const uint8_t mask = static_cast<uint8_t>(1u << (index & 7));
  if ((bits[index >> 3] & mask) != 0) return 1;
  bits[index >> 3] |= mask;
  return 0;
}

int32_t _lattice_bytes_for_bound(int32_t bound) {
  const int64_t side = 2 * static_cast<int64_t>(bound) + 1;
  return static_cast<int32_t>(side * side * side / 8 + 1);
}

void _clear_touched_response(zqengine_work_area* work) {
  const int32_t n = work->block_size, p = work->response_partitions;
  for (int32_t k = 0; k < p; ++k) {
    if (work->touched_partitions[k] == 0) continue;
    // Forward-time partition k is stored partition P-1-k.
    const size_t first = static_cast<size_t>(p - 1 - k) * static_cast<size_t>(n);
    std::memset(work->response_left + first, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(work->response_right + first, 0, sizeof(float) * static_cast<size_t>(n));
    work->touched_partitions[k] = 0;
  }
}

void _add_one_ir(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                 const zqengine_hrtf_hash* hash, int32_t order, const double* bands, double image_x, double image_y,
                 double image_z) {
  const zqengine_geometry& g = *work->current_geometry;
  const double image[3] = {image_x, image_y, image_z};
  double ear_point[3];
  _listener_point(work, ear_point);
  const double to_listener[3] = {ear_point[0] - image[0], ear_point[1] - image[1], ear_point[2] - image[2]};

  // Occlusion of the path and its direction in the listener's frame.
  const double occlusion =
      _occlusion_strength(cfg->occluders, image[0], image[1], image[2], to_listener[0], to_listener[1], to_listener[2]);
  double direction[3];
  if (work->listener_pose_mode == 0) {
    for (int axis = 0; axis < 3; ++axis) direction[axis] = image[axis];
  } else {
    const double from_listener[3] = {-to_listener[0], -to_listener[1], -to_listener[2]};
    _pose_rotate_transposed(g.pose_rotation, from_listener, direction);
    for (int axis = 0; axis < 3; ++axis) direction[axis] += g.pose_translation[axis];
  }
  const double distance = std::hypot(direction[0], direction[1], direction[2]);
  double azimuth = 0.0, elevation = 0.0;
  _engine_vector_angles(direction, &azimuth, &elevation);
  if (order == 0) {
    work->direct_distance_now = distance;
    work->direct_elevation_now = elevation;
    work->direct_azimuth_now = azimuth;
  }

  // Every image draws one jitter value, the direct path included, so the
  // images after it draw the same values whatever happens to this one.
  const int32_t drawn = _lehmer_random(&work->jitter_last, &work->jitter_state, work->jitter_table, 0);
  const double jitter =
      order > 0 && cfg->delay_jitter != 0.0 ? cfg->delay_jitter / 10.0 * (1.0 - 2.0 * drawn / kJitterModulus) : 0.0;
  const double delay = distance / kSpeedOfSound * hrtf->sample_rate * (1.0 - jitter);
  if (!(delay >= 0.0)) return;  // negative or not a number: dropped
  // From the response's end on nothing is written or marked.
  if (!(delay + 0.5 < static_cast<double>(work->response_length))) return;
  const int32_t whole_delay = static_cast<int32_t>(std::floor(delay + 0.5));
  const int32_t hrir_length = hrtf->hrir_length;

  double gain =
      cfg->order_gain[order] * occlusion * _distance_gain(cfg->distance_softening, cfg->min_distance, distance);
  const bool scalar = bands_are_scalar(cfg, work);
  double image_bands[ZQENGINE_BANDS];
  if (scalar) {
    gain *= bands[0];
  } else {
    std::memcpy(image_bands, bands, sizeof image_bands);
    if (cfg->source_directivity != 0) {
      // Azimuth of the horizontal way from the image to the listener point.
      double way_azimuth = 0.0, way_elevation = 0.0;
      _engine_vector_angles(to_listener, &way_azimuth, &way_elevation);
      for (int32_t i = 0; i < ZQENGINE_BANDS; ++i) {
        image_bands[i] *=
            _directional_strength(way_azimuth - work->source_heading, static_cast<double>(i) / ZQENGINE_BANDS);
      }
    }
  }

  // A silent image still counts: it has drawn its jitter value and marks its
  // partitions; only the HRIR lookup and the writing are saved.
  if (gain != 0.0 && (scalar || !all_zero(image_bands, ZQENGINE_BANDS))) {
    _retrieve_hrir(cfg, work, hrtf, hash, order, azimuth, elevation);
    if (!scalar) _bpfilter_hrir(work, hrir_length, image_bands);
    write_pair(work, hrir_length, whole_delay, gain);
  }
  mark_partitions(work, hrir_length, whole_delay);
}

void _add_one_virtual_source(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                             const zqengine_hrtf_hash* hash, const double* bands, int32_t order, zqengine_vecpnt image,
                             zqengine_vecpnt room, int32_t first_order, int32_t order_bound) {
  if (order >= order_bound) return;
  // An image that would arrive after the response ends, and everything
  // beyond it, is left out.
  const double reach = std::hypot(image.x, image.y, image.z);
  if (!(reach * hrtf->sample_rate < static_cast<double>(work->response_length) * kSpeedOfSound)) return;
  if (order >= first_order) _add_one_ir(cfg, work, hrtf, hash, order, bands, image.x, image.y, image.z);

  double origin[3];
  lattice_origin(work, origin);
  const zqengine_vecpnt in_room = make_point(image.x + origin[0], image.y + origin[1], image.z + origin[2]);
  const int32_t band_count = bands_are_scalar(cfg, work) ? 1 : ZQENGINE_BANDS;
  double child_bands[ZQENGINE_BANDS];
  for (int32_t wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    zqengine_vecpnt reflected;
    _point_reflect_shoebox(&reflected, wall, in_room, room);
    if (reflected.flag == 0) continue;
    if (_add_to_lattice(order_bound, work->lattice_bits, reflected, room) != 0) continue;
    for (int32_t i = 0; i < band_count; ++i) child_bands[i] = bands[i] * _sudden_reflection(cfg, wall, i);
    const zqengine_vecpnt child = make_point(reflected.x - origin[0], reflected.y - origin[1], reflected.z - origin[2]);
    const double heading = work->source_heading;
    work->source_heading = mirrored_heading(heading, wall);
    _add_one_virtual_source(cfg, work, hrtf, hash, child_bands, order + 1, child, room, first_order, order_bound);
    work->source_heading = heading;
  }
}

void _brir_visibility_chain(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                            const zqengine_hrtf_hash* hash) {
  double bands[ZQENGINE_BANDS];
  for (const zqengine_chain_entry* entry = work->visible_images; entry != nullptr; entry = entry->next) {
    // order_gain has ZQENGINE_MAX_ORDERS entries; searches and loads stay
    // below the configuration's top order, but a list from elsewhere might not.
    if (entry->order < 0 || entry->order >= ZQENGINE_MAX_ORDERS) continue;
    _compute_strength(entry, bands);
    _add_one_ir(cfg, work, hrtf, hash, entry->order, bands, entry->image->x, entry->image->y, entry->image->z);
  }
}

// A face list that a search cannot use (a face never checked, a cycle) adds
// nothing: the build then has no direct path, which rendering reports as
// ZQENGINE_ERR_PROCESSING. Memory running out mid-search likewise adds
// nothing rather than a part of the room.
void _add_planar_face_images(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                             const zqengine_hrtf_hash* hash, const double source_point[3], int32_t first_order,
                             int32_t order_bound) {
  if (_face_list_usable(cfg->faces) == 0) return;
  if (_mkup_visibility_chain(cfg, work, source_point, first_order, order_bound) == 0) {
    _brir_visibility_chain(cfg, work, hrtf, hash);
  }
  _free_visibility_chain(work);
}

void _make_hrir_with_reflections(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                                 const zqengine_hrtf_hash* hash, int32_t static_part) {
  if (cfg == nullptr || work == nullptr || hrtf == nullptr) return;
  if (work->room_mode != 1 || work->current_geometry == nullptr || work->response_left == nullptr ||
      work->lattice_bits == nullptr || hrtf->sample_rate <= 0) {
    return;
  }
  const int32_t first_order = static_part != 0 ? cfg->split_order : 0;
  const int32_t order_bound = static_part != 0 ? cfg->top_order : cfg->split_order;
  // The lattice holds (2 max_order + 1)^3 cells; the configuration checks
  // keep both orders within it.
  if (order_bound < 1 || order_bound > work->max_order) return;
  if (static_part == 0) work->direct_distance_now = -1.0;

  // Only the cells this bound can reach are used: only they are cleared.
  std::memset(work->lattice_bits, 0, static_cast<size_t>(_lattice_bytes_for_bound(order_bound)));
  work->jitter_state = work->jitter_seed;
  _lehmer_random(&work->jitter_last, &work->jitter_state, work->jitter_table, 1);
  work->source_heading = cfg->source_orientation;

  double bands[ZQENGINE_BANDS];
  for (double& band : bands) band = 1.0;

  const zqengine_geometry& g = *work->current_geometry;
  _prepare_occluders_for_build(cfg->occluders, &g, work->listener_pose_mode);
  double start[3];
  if (work->listener_pose_mode == 0) {
    _pose_into_listener_frame(&g, g.source_position, start);
  } else {
    for (int axis = 0; axis < 3; ++axis) start[axis] = g.source_position[axis];
  }

  if (cfg->faces != nullptr) {
    work->max_path_length = static_cast<double>(work->response_length) / hrtf->sample_rate * kSpeedOfSound;
    _add_planar_face_images(cfg, work, hrtf, hash, start, first_order, order_bound);
  } else {
    const zqengine_vecpnt room = make_point(g.room_size[0], g.room_size[1], g.room_size[2]);
    _add_one_virtual_source(cfg, work, hrtf, hash, bands, 0, make_point(start[0], start[1], start[2]), room,
                            first_order, order_bound);
  }
  work->source_heading = cfg->source_orientation;
}
