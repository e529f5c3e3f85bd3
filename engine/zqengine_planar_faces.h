// Planar-face rooms: the search records, the small geometry functions, the
// visibility-chain search and the room files. Engine-internal; not part of
// the public interface.
//
// A room of planar faces (zqengine_config.faces) reflects the source face by
// face into a tree of image sources; an image is kept when its path to the
// listener really passes through the faces it reflected in and no
// obstructing face blocks it. The kept images form the work area's
// visible_images list, which the per-image step of the response build
// (_add_one_ir) turns into the response.
//
// Points and records are heap records (std::malloc, released with std::free
// or the release functions below). The search allocates and frees its tree
// and chain on every build; nothing here prints on a rendering path (the
// parallel-plane caution is counted with _diag_count). The room files are
// read and written outside rendering and print their messages at once.
#ifndef ZQENGINE_PLANAR_FACES_H
#define ZQENGINE_PLANAR_FACES_H

#include "zqengine_internal.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One element of an image's path: the face it reflected in.
struct zqengine_face_path {
  const zqengine_face* face;
  zqengine_face_path* next;
};

// Image tree node, engine-owned, freed level by level as the search returns.
struct zqengine_image_node {
  int32_t order;                 // reflections of this image; 0 at the root (the source)
  int32_t visible;               // 1 when its path to the listener is valid
  zqengine_vecpnt* image;        // the image point (owned by the node)
  const zqengine_face* face;     // face it was mirrored in; null at the root
  zqengine_image_node* sibling;  // next child of the same parent
  zqengine_image_node* child;    // first child
  zqengine_image_node* parent;   // null at the root
};

// Result entry, engine-owned, hung on the work area as visible_images.
struct zqengine_chain_entry {
  int32_t order;               // number of faces in path
  zqengine_vecpnt* image;      // copy of the image point (owned by the entry)
  zqengine_face_path* path;    // faces met, first reflection to last (owned)
  zqengine_chain_entry* next;  // next entry or null
};

// Limits of a usable face list: counts that the room files can carry (16-bit
// face count, 15-bit vertex count). A longer list or vertex ring (a cycle,
// for instance) makes the room unusable rather than looping.
constexpr int32_t ZQ_MAX_FACES = 65535;
constexpr int32_t ZQ_MAX_FACE_VERTICES = 32767;
// Path face indices in the room files are single bytes, and readers that
// take them as signed bytes can name only the first 128 faces: the saver
// refuses larger lists.
constexpr int32_t ZQ_MAX_FILE_PATH_FACES = 128;

// ---------------------------------------------------------------------------
// Face lists (zqengine_faces.cpp)
// ---------------------------------------------------------------------------
// Vertices in a face's list, counting at most ZQ_MAX_FACE_VERTICES + 1.
int32_t _face_vertex_count(const zqengine_face* face);
// Faces in a list, counting at most ZQ_MAX_FACES + 1.
int32_t _face_list_length(const zqengine_face* faces);
// 1 when every face of the list can take part in a search: a finite unit
// normal (as _zqengine_assign_normal leaves it), a finite plane offset, 3 to
// ZQ_MAX_FACE_VERTICES vertices, and at most ZQ_MAX_FACES faces; else 0.
// An empty list is not usable.
int32_t _face_list_usable(const zqengine_face* faces);

// ---------------------------------------------------------------------------
// Geometry (zqengine_face_geometry.cpp). The _pbr_ forms take their operands
// by pointer and return a new heap record (null when an operand is null or
// memory runs out); the _pbv_ forms take them by value and write into the
// caller's record. Vector results carry the AND of their operands' flags
// (a copy, a scaled vector: the operand's flag) and a null next.
// ---------------------------------------------------------------------------
double _pbr_scalar_product(const zqengine_vecpnt* a, const zqengine_vecpnt* b);  // a . b (0 for null)
double _pbv_scalar_product(zqengine_vecpnt a, zqengine_vecpnt b);
double _pbr_vector_length(const zqengine_vecpnt* a);  // |a| (0 for null)
double _pbv_vector_length(zqengine_vecpnt a);
zqengine_vecpnt* _pbr_copy_vecpnt(const zqengine_vecpnt* a);
// a x b, divided by its length when normalise is non-zero (a zero vector
// stays zero).
zqengine_vecpnt* _pbr_cross_product(const zqengine_vecpnt* a, const zqengine_vecpnt* b, int32_t normalise);
void _pbv_cross_product(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b, int32_t normalise);
zqengine_vecpnt* _pbr_vector_xsum(const zqengine_vecpnt* a, const zqengine_vecpnt* b);  // a + b
void _pbv_vector_xsum(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b);
zqengine_vecpnt* _pbr_vector_diff(const zqengine_vecpnt* a, const zqengine_vecpnt* b);  // b - a
void _pbv_vector_diff(zqengine_vecpnt* out, zqengine_vecpnt a, zqengine_vecpnt b);
zqengine_vecpnt* _pbr_vector_mult(const zqengine_vecpnt* a, double s);  // s a
void _pbv_vector_mult(zqengine_vecpnt* out, zqengine_vecpnt a, double s);

// New image of point in face: point + 2 (plane_offset - normal . point)
// normal; null when the point may not reflect in it (normal . point >=
// plane_offset, on or behind the face), when face or point is null, or when
// memory runs out.
zqengine_vecpnt* _point_reflect_pplanar(const zqengine_vecpnt* point, const zqengine_face* face);
// alpha with origin + alpha direction on the face's plane; -1 (and the
// caution event counted) when |normal . direction| < 1e-7.
double _lpi_alpha(const zqengine_vecpnt* origin, const zqengine_vecpnt* direction, const zqengine_face* face);
// New point origin + alpha direction, alpha as _lpi_alpha (null as above).
zqengine_vecpnt* _line_plane_intersection(const zqengine_vecpnt* origin, const zqengine_vecpnt* direction,
                                          const zqengine_face* face);
// 1 when point lies inside the face's convex polygon, edges included
// (a point off the plane is judged by its projection on it), else 0.
int32_t _point_inside_the_bbface(const zqengine_vecpnt* point, const zqengine_face* face);
// 1 when the line from b through a meets the face's plane inside its
// polygon; 0 for a line parallel to the plane.
int32_t _test_visibility_thru_bbface(const zqengine_vecpnt* a, const zqengine_vecpnt* b, const zqengine_face* face);
// 1 when face blocks the segment from b (parameter 0) to a (parameter 1):
// never when face is null or is exclude1 or exclude2; otherwise when its
// plane's crossing parameter lies strictly between that of exclude1's plane
// (0 without exclude1) and that of exclude2's plane (1 without exclude2) and
// the crossing lies inside its polygon.
int32_t _test_obstruction_by_bbface(const zqengine_vecpnt* a, const zqengine_vecpnt* b, const zqengine_face* face,
                                    const zqengine_face* exclude1, const zqengine_face* exclude2);
// 1 when any obstructing face of cfg->faces blocks the segment.
int32_t _test_path_obstruction(const zqengine_config* cfg, const zqengine_vecpnt* a, const zqengine_vecpnt* b,
                               const zqengine_face* exclude1, const zqengine_face* exclude2);

// ---------------------------------------------------------------------------
// Visibility chains (zqengine_planar_faces.cpp)
// ---------------------------------------------------------------------------
// Builds visible_images (entries of order first_order..order_bound-1) for
// the source point, replacing any list already there; the tree keeps images
// closer to the listener than work->max_path_length. Returns 0, or -1 when
// memory ran out (visible_images then empty).
int32_t _mkup_visibility_chain(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                               int32_t first_order, int32_t order_bound);
// Grows the tree below node (depth first, freeing each child after its
// subtree) and puts the visible entries at the front of visible_images.
// Returns 0, or -1 when memory ran out.
int32_t _make_next_level_reflections(const zqengine_config* cfg, zqengine_work_area* work, zqengine_image_node* node,
                                     const zqengine_vecpnt* listener_point, int32_t first_order, int32_t order_bound);
// 1 when the path of node's image to the listener point is valid, else 0.
int32_t _test_node_visibility(const zqengine_config* cfg, const zqengine_image_node* node,
                              const zqengine_vecpnt* listener_point);
// Puts node's entry (copy of its image, its faces first to last) at the
// front of visible_images when its order is at least first_order. Returns
// 0, or -1 when memory ran out (nothing added).
int32_t _add_to_visibility_chain(zqengine_work_area* work, const zqengine_image_node* node, int32_t first_order);
// bands[i] = product of the entry's path faces' bands[i] (1 for no path).
void _compute_strength(const zqengine_chain_entry* entry, double bands[ZQENGINE_BANDS]);
// Releases the entries, their images and paths; visible_images becomes null.
void _free_visibility_chain(zqengine_work_area* work);
// Releases a node, its image and its whole subtree.
void _free_image_node(zqengine_image_node* node);
// Entries in visible_images.
int32_t _visibility_chain_length(const zqengine_work_area* work);

// ---------------------------------------------------------------------------
// Room files (zqengine_room_files.cpp)
// ---------------------------------------------------------------------------
// Room hash file (magic "PPSLvqm0") and visibility-chain file ("0000.vcn"),
// little-endian, F faces, n entries, V = 64 + 2F + n + 24 (total vertices):
//   0   8   magic
//   8   1   listener_pose_mode
//   9   1   highest order bound covered
//   10  2   response length / 2048
//   12  2   F
//   14  2   n
//   16  24  source point (3 doubles)
//   40  24  listener point (3 doubles)
//   64  2F  per face: bit 15 obstructing, bits 0..14 vertex count
//   ..  n   per entry: its order
//   ..  24 per vertex, every face's vertices in list order
//   V   24n per entry: its image point
//   ..  sum of orders: per entry its path as face indices (one byte each)
// A room hash file adds the CRC-32 of everything before it (4 bytes).
constexpr size_t ZQ_ROOM_FILE_HEADER_BYTES = 64;
constexpr size_t ZQ_ROOM_FILE_CRC_BYTES = 4;
constexpr int32_t ZQ_ROOM_FILE_LENGTH_UNIT = 2048;
// Room hash files larger than this are not read.
constexpr size_t ZQ_ROOM_HASH_MAX_BYTES = 64u << 20;

// Loads a room hash file held in memory (size bytes, the CRC trailer
// included) into visible_images, as _xchn1try does once it has read the
// file. Every table is checked against the size and every path index
// (unsigned) against the face count before anything is written; prints the
// listener-mismatch and content-past-end cautions. Returns 1 when loaded,
// else 0 (visible_images untouched).
int32_t _load_room_hash_bytes(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                              const double listener_point[3], const uint8_t* bytes, size_t size);
// The per-user folder of room hash files: $XDG_DATA_HOME/zqengine/room-hashes
// when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/zqengine/
// room-hashes. Writes it zero-terminated into folder; returns 0, or -1 when
// neither variable gives a folder or it does not fit capacity bytes.
int32_t _room_hash_folder(char* folder, size_t capacity);
// 1 when name may be joined to the folder: non-empty, shorter than 256
// bytes, no path separator ('/' or '\'), no "..". Else 0.
int32_t _room_hash_name_allowed(const char* name);
// Reads folder/name whole (a regular file of at most ZQ_ROOM_HASH_MAX_BYTES)
// and loads it; 1 when loaded, else 0.
int32_t _load_room_hash_file(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                             const double listener_point[3], const char* folder, const char* name);
// Loads the room hash file `name` of the per-user folder; 1 when loaded,
// else 0. A refused name loads nothing.
int32_t _xchn1try(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                  const double listener_point[3], const char* name);
// Reserved entry for loading: does nothing and returns 0.
int32_t _loadxchn();

// The chain file's bytes for visible_images, in a new std::malloc block
// (*bytes, *size; the section offsets in *layout when it is not null).
// Returns 0, or -1 after printing the refusal's message (nothing allocated).
struct zqengine_chain_layout {
  size_t face_table, order_table, vertex_table, image_table, path_table, end;
};
int32_t _serialise_visibility_chain(const zqengine_config* cfg, const zqengine_work_area* work,
                                    const double source_point[3], uint8_t** bytes, size_t* size,
                                    zqengine_chain_layout* layout);
// Writes "0000.vcn" into folder through a temporary file renamed into place
// on success (removed on failure), so an earlier file is never left
// truncated. Returns 0, or -1 after printing a message.
int32_t _write_visibility_chain_file(const zqengine_config* cfg, const zqengine_work_area* work,
                                     const double source_point[3], const char* folder);
// Writes "0000.vcn" into the current directory (_write_visibility_chain_file
// with "."). Returns 0, or -1 after printing a message.
int32_t _save_visibility_chain(const zqengine_config* cfg, const zqengine_work_area* work,
                               const double source_point[3]);

#endif  // ZQENGINE_PLANAR_FACES_H
