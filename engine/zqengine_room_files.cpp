// Room files of planar-face rooms: the room hash file ("PPSLvqm0", CRC-32
// trailer) from which a visibility chain is loaded, and the visibility-chain
// file "0000.vcn" to which one is saved. Byte layout in
// zqengine_planar_faces.h.
//
// Both run outside rendering (they do file I/O and print their messages).
// The loader takes outside bytes: every table is checked against the file's
// size and every face index against the face count before anything is
// read from it, and nothing is written until the whole file has passed.
#include "zqengine_planar_faces.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first eight bytes of a room hash file; the loader compares them byte for byte and the writer
// copies them in unchanged, so the two always agree.
const char kRoomHashMagic[8] = {'P', 'P', 'S', 'L', 'v', 'q', 'm', '0'};
const char kChainFileName[] = "0000.vcn";
const char kFolderBelowDataHome[] = "/zqengine/room-hashes";
// Room for a folder and file name with the separator; join_path refuses anything longer rather
// than cutting it short.
constexpr size_t kPathCapacity = 4096;
constexpr size_t kLongestName = 255;
// Header fields' offsets.
constexpr size_t kPoseModeAt = 8, kOrderBoundAt = 9, kLengthAt = 10, kFaceCountAt = 12, kEntryCountAt = 14;
// The source and listener points each take kPointBytes: three little-endian doubles, x then y then
// z.
constexpr size_t kSourceAt = 16, kListenerAt = 40;
constexpr size_t kPointBytes = 24;
// In each 16-bit face-table word, the top bit marks an obstructing face and the low 15 bits hold
// that face's vertex count.
constexpr uint32_t kObstructingBit = 0x8000u, kVertexCountMask = 0x7fffu;
// The chain file's order bound field is a byte, and so is each entry's order.
constexpr int32_t kHighestSavableTopOrder = 191;
constexpr int32_t kHighestFileOrder = 255;
constexpr uint32_t kMaxFileCount = 65535;  // 16-bit face, entry and length fields

// --- little-endian fields ----------------------------------------------------

uint32_t get_u16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// Two little-endian 16-bit halves, low half first.
uint32_t get_u32(const uint8_t* p) { return get_u16(p) | get_u16(p + 2) << 16; }

// Byte 0 is the lowest byte of the IEEE bit pattern, whatever the host's byte order; the pattern
// is then copied into a double unchanged.
double get_f64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void get_point(const uint8_t* p, double point[3]) {
  for (int axis = 0; axis < 3; ++axis) point[axis] = get_f64(p + 8 * axis);
}

// The inverse of get_u16: the low byte first, and any bits above 16 are dropped.
void put_u16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void put_f64(uint8_t* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void put_point(uint8_t* p, double x, double y, double z) {
  put_f64(p, x);
  put_f64(p + 8, y);
  put_f64(p + 16, z);
}

// Exact comparison with no tolerance. A NaN coordinate never matches, and +0 matches -0.
bool same_point(const double a[3], const double b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// --- loading -----------------------------------------------------------------

void free_entries(zqengine_chain_entry* entry) {
  // A work area on the stack serves only to carry the chain to _free_visibility_chain, which takes
  // a work area rather than an entry.
  zqengine_work_area holder;
  holder.visible_images = entry;
  _free_visibility_chain(&holder);
}

// Faces of the list by index (n of them); null when memory runs out.
const zqengine_face** face_table(const zqengine_face* faces, uint32_t n) {
  // Asks for at least one slot so the size is never zero; when n is zero the table stays empty.
  auto** table = static_cast<const zqengine_face**>(std::malloc(sizeof(zqengine_face*) * (n > 0 ? n : 1)));
  if (table == nullptr) return nullptr;
  uint32_t i = 0;
  // Faces go in list order. The loader has already checked that the list is exactly n long, so all
  // n slots get filled.
  for (const zqengine_face* face = faces; face != nullptr && i < n; face = face->next) table[i++] = face;
  return table;
}

// Entry k of the file as a chain entry (image point, path through the face
// table); null when memory runs out.
zqengine_chain_entry* entry_from_file(int32_t order, const uint8_t* image, const uint8_t* path,
                                      const zqengine_face** faces) {
  auto* entry = static_cast<zqengine_chain_entry*>(std::malloc(sizeof(zqengine_chain_entry)));
  if (entry == nullptr) return nullptr;
  entry->order = order;
  entry->path = nullptr;
  entry->next = nullptr;
  // If this allocation fails, only the entry itself exists yet, so a plain free is enough.
  entry->image = static_cast<zqengine_vecpnt*>(std::malloc(sizeof(zqengine_vecpnt)));
  if (entry->image == nullptr) {
    std::free(entry);
    return nullptr;
  }
  double point[3];
  get_point(image, point);
  entry->image->x = point[0];
  entry->image->y = point[1];
  entry->image->z = point[2];
  entry->image->flag = 1;
  entry->image->next = nullptr;
  // The path is built in file order through a tail pointer, so step k is the face at path[k].
  zqengine_face_path** tail = &entry->path;
  for (int32_t k = 0; k < order; ++k) {
    auto* step = static_cast<zqengine_face_path*>(std::malloc(sizeof(zqengine_face_path)));
    if (step == nullptr) {
      free_entries(entry);
      return nullptr;
    }
    // check_entries has already held every path byte below the face count, so this index stays
    // inside the table.
    step->face = faces[path[k]];
    step->next = nullptr;
    *tail = step;
    tail = &step->next;
  }
  return entry;
}

// The file's tables, found and checked against its content (the bytes
// before the CRC trailer).
struct room_hash_tables {
  uint32_t faces, entries;
  uint64_t face_table, order_table, vertex_table, image_table, path_table, end;
};

// Header against the configuration and the points; the tables' offsets
// against the content's size. False when the file is not for this room.
bool check_header(const zqengine_config* cfg, const double source_point[3], const uint8_t* bytes, uint64_t content,
                  room_hash_tables* t) {
  // Checks go from the cheapest up: size, magic, source point, pose mode, counts, order bound,
  // length. Only then are the table offsets computed.
  if (content < ZQ_ROOM_FILE_HEADER_BYTES) return false;
  if (std::memcmp(bytes, kRoomHashMagic, sizeof kRoomHashMagic) != 0) return false;
  double stored_source[3];
  get_point(bytes + kSourceAt, stored_source);
  if (!same_point(stored_source, source_point)) return false;
  if (static_cast<int32_t>(bytes[kPoseModeAt]) != cfg->listener_pose_mode) return false;
  t->faces = get_u16(bytes + kFaceCountAt);
  t->entries = get_u16(bytes + kEntryCountAt);
  if (static_cast<int32_t>(t->faces) != _face_list_length(cfg->faces)) return false;
  // The file must hold at least every order the configuration asks for; a higher bound still
  // passes.
  if (static_cast<int32_t>(bytes[kOrderBoundAt]) < cfg->top_order) return false;
  // The stored length is in units of ZQ_ROOM_FILE_LENGTH_UNIT. For example, a field of 10 covers a
  // response_length up to 10 units, and anything longer refuses the file.
  if (static_cast<int64_t>(get_u16(bytes + kLengthAt)) * ZQ_ROOM_FILE_LENGTH_UNIT < cfg->response_length) return false;
  t->face_table = ZQ_ROOM_FILE_HEADER_BYTES;
  // Two bytes per face, then one order byte per entry. Both tables must end by the content's end
  // before check_faces reads them.
  t->order_table = t->face_table + 2ull * t->faces;
  t->vertex_table = t->order_table + t->entries;
  return t->vertex_table <= content;
}

// Face table against the faces; the vertex table's size and values. Sets
// image_table.
bool check_faces(const zqengine_config* cfg, const uint8_t* bytes, uint64_t content, room_hash_tables* t) {
  uint64_t vertices = 0;
  const uint8_t* entry = bytes + t->face_table;
  for (const zqengine_face* face = cfg->faces; face != nullptr; face = face->next, entry += 2) {
    const uint32_t word = get_u16(entry);
    // Faces are compared in list order, which is also the writer's order; a vertex count that
    // differs means another room.
    if (static_cast<int32_t>(word & kVertexCountMask) != _face_vertex_count(face)) return false;
    // Only an obstructing face demands the bit; the bit set on a face that does not obstruct still
    // passes.
    if (face->obstructing != 0 && (word & kObstructingBit) == 0) return false;
    vertices += word & kVertexCountMask;
  }
  // The vertex table's size follows from the counts just read, and it is checked against the
  // content before any vertex is read.
  t->image_table = t->vertex_table + kPointBytes * vertices;
  if (t->image_table > content) return false;
  const uint8_t* stored = bytes + t->vertex_table;
  // Each stored vertex must equal the configured one exactly, face by face in list order.
  for (const zqengine_face* face = cfg->faces; face != nullptr; face = face->next) {
    for (const zqengine_vecpnt* v = face->vertices; v != nullptr; v = v->next, stored += kPointBytes) {
      const double given[3] = {v->x, v->y, v->z};
      double point[3];
      get_point(stored, point);
      if (!same_point(point, given)) return false;
    }
  }
  return true;
}

// Image points (finite) and paths (every index, read unsigned, below the
// face count). Sets path_table and end.
bool check_entries(const uint8_t* bytes, uint64_t content, room_hash_tables* t) {
  t->path_table = t->image_table + kPointBytes * t->entries;
  if (t->path_table > content) return false;
  uint64_t path_bytes = 0;
  // The path table holds as many bytes as the orders add up to. For example, orders 0, 1 and 2
  // make 3 path bytes.
  for (uint32_t k = 0; k < t->entries; ++k) path_bytes += bytes[t->order_table + k];
  t->end = t->path_table + path_bytes;
  if (t->end > content) return false;
  for (uint32_t k = 0; k < t->entries; ++k) {
    double point[3];
    get_point(bytes + t->image_table + kPointBytes * k, point);
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return false;
  }
  // Entries that the load will later skip for their order are checked here too.
  for (uint64_t i = t->path_table; i < t->end; ++i) {
    if (bytes[i] >= t->faces) return false;
  }
  return true;
}

// --- saving ------------------------------------------------------------------

int32_t refuse(const char* message) {
  // Prints the message and returns -1, so each refusal is a single return statement.
  _engine_diagnostic(message);
  return -1;
}

// Index of face in the table of n faces, or -1.
int32_t face_index(const zqengine_face* const* faces, int32_t n, const zqengine_face* face) {
  // Matches by pointer identity with a linear search, so each path step costs up to n comparisons.
  for (int32_t i = 0; i < n; ++i) {
    if (faces[i] == face) return i;
  }
  return -1;
}

bool write_whole(int fd, const uint8_t* data, size_t size) {
  // Partial writes resume where they stopped and EINTR retries. A write of zero bytes counts as a
  // failure, so the loop cannot spin forever.
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool read_whole(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    // Reaching the end of the file before size bytes are read is a failure, for example when the
    // file shrank after fstat.
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// folder/name into path; false when it does not fit.
bool join_path(char* path, size_t capacity, const char* folder, const char* name) {
  // snprintf returns the length it needed, so a length of capacity or more means the path was cut
  // short.
  const int length = std::snprintf(path, capacity, "%s/%s", folder, name);
  return length > 0 && static_cast<size_t>(length) < capacity;
}

// Creates a new temporary file beside the chain file (permissions 0644 less
// the umask, never an existing file); -1 when none can be made.
int create_temporary(const char* folder, char* path, size_t capacity) {
  // The process id and this shared atomic counter give each attempt a new name, even across
  // threads of one process.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[96];
    std::snprintf(name, sizeof name, ".%s.%ld.%u.tmp", kChainFileName, static_cast<long>(getpid()),
                  counter.fetch_add(1));
    if (!join_path(path, capacity, folder, name)) return -1;
    // With O_EXCL, open fails rather than opening a file that already exists.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a name collision retries; any other failure returns the negative descriptor at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int32_t _load_room_hash_bytes(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                              const double listener_point[3], const uint8_t* bytes, size_t size) {
  if (cfg == nullptr || work == nullptr || source_point == nullptr || listener_point == nullptr || bytes == nullptr) {
    return 0;
  }
  // A file too small to hold a header and a trailer, or too large, is refused before the CRC is
  // computed.
  if (size < ZQ_ROOM_FILE_HEADER_BYTES + ZQ_ROOM_FILE_CRC_BYTES || size > ZQ_ROOM_HASH_MAX_BYTES) return 0;
  const uint64_t content = size - ZQ_ROOM_FILE_CRC_BYTES;
  // The CRC covers every byte before the trailer and is stored little-endian right after them.
  if (_csi(bytes, static_cast<int32_t>(content)) != get_u32(bytes + content)) return 0;

  // The CRC only shows the file arrived as written, not that it is sound:
  // every table is held against the size before it is read.
  room_hash_tables t{};
  if (!check_header(cfg, source_point, bytes, content, &t)) return 0;
  if (!check_faces(cfg, bytes, content, &t)) return 0;
  if (!check_entries(bytes, content, &t)) return 0;

  // The face table exists only for this load and is freed whether or not the entries were built.
  const zqengine_face** faces = face_table(cfg->faces, t.faces);
  if (faces == nullptr) return 0;
  zqengine_chain_entry* loaded = nullptr;
  zqengine_chain_entry** tail = &loaded;
  const uint8_t* path = bytes + t.path_table;
  bool complete = true;
  // Entries are kept in file order; a failed allocation stops the loop, and everything built so
  // far is then freed.
  for (uint32_t k = 0; k < t.entries && complete; ++k) {
    const int32_t order = bytes[t.order_table + k];
    // Orders outside split_order..top_order-1 are not loaded, but their path bytes are still
    // stepped over, so later entries read the right path.
    if (order >= cfg->split_order && order < cfg->top_order) {
      zqengine_chain_entry* entry = entry_from_file(order, bytes + t.image_table + kPointBytes * k, path, faces);
      if (entry == nullptr) {
        complete = false;
      } else {
        *tail = entry;
        tail = &entry->next;
      }
    }
    path += order;
  }
  std::free(faces);
  if (!complete) {
    free_entries(loaded);
    return 0;
  }

  double stored_listener[3];
  get_point(bytes + kListenerAt, stored_listener);
  // A listener that differs only prints a caution; the chain is still taken.
  if (!same_point(stored_listener, listener_point)) {
    _engine_diagnostic("*** piecewise-planar room hash load: caution: listener position mismatch ***");
  }
  // Bytes between the last path and the trailer are only reported.
  if (t.end != content) {
    _engine_diagnostic("*** piecewise-planar room hash load: caution: content past EOF (ignored) ***");
  }
  // The old chain goes only after the whole file has passed and every entry was built, so a failed
  // load leaves the work area untouched.
  _free_visibility_chain(work);
  work->visible_images = loaded;
  return 1;
}

// Returns 0 with folder filled in, or -1. For example, HOME=/h gives
// /h/.local/share/zqengine/room-hashes.
int32_t _room_hash_folder(char* folder, size_t capacity) {
  if (folder == nullptr || capacity == 0) return -1;
  // XDG_DATA_HOME counts only as an absolute path; otherwise the default
  // below HOME.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  int length = -1;
  if (data_home != nullptr && data_home[0] == '/') {
    length = std::snprintf(folder, capacity, "%s%s", data_home, kFolderBelowDataHome);
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return -1;
    length = std::snprintf(folder, capacity, "%s/.local/share%s", home, kFolderBelowDataHome);
  }
  // A path cut short by capacity is refused, never used.
  return length > 0 && static_cast<size_t>(length) < capacity ? 0 : -1;
}

int32_t _room_hash_name_allowed(const char* name) {
  // Returns 1 for a usable name and 0 otherwise. Names with a separator or any "..", even inside a
  // longer name, are refused.
  if (name == nullptr || name[0] == '\0') return 0;
  if (std::strlen(name) > kLongestName) return 0;
  if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return 0;
  if (std::strstr(name, "..") != nullptr) return 0;
  return 1;
}

int32_t _load_room_hash_file(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                             const double listener_point[3], const char* folder, const char* name) {
  // Returns 1 when a chain was loaded, and 0 on any failure from the name to the content.
  if (folder == nullptr || _room_hash_name_allowed(name) == 0) return 0;
  char path[kPathCapacity];
  if (!join_path(path, sizeof path, folder, name)) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  uint8_t* bytes = nullptr;
  size_t size = 0;
  bool read_ok = false;
  // Only a regular, non-empty file within the size limit is read, and it is read whole before any
  // parsing.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) <= ZQ_ROOM_HASH_MAX_BYTES) {
    size = static_cast<size_t>(info.st_size);
    bytes = static_cast<uint8_t*>(std::malloc(size));
    read_ok = bytes != nullptr && read_whole(fd, bytes, size);
  }
  // The descriptor is closed before parsing, and bytes is freed on every path.
  close(fd);
  const int32_t loaded = read_ok ? _load_room_hash_bytes(cfg, work, source_point, listener_point, bytes, size) : 0;
  std::free(bytes);
  return loaded;
}

int32_t _xchn1try(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                  const double listener_point[3], const char* name) {
  // The name is refused before the folder is even looked up: no caller input
  // reaches a file outside the folder.
  if (_room_hash_name_allowed(name) == 0) return 0;
  // The folder comes from the environment each time, never from the caller.
  char folder[kPathCapacity];
  if (_room_hash_folder(folder, sizeof folder) != 0) return 0;
  return _load_room_hash_file(cfg, work, source_point, listener_point, folder, name);
}

int32_t _loadxchn() { return 0; }

int32_t _serialise_visibility_chain(const zqengine_config* cfg, const zqengine_work_area* work,
                                    const double source_point[3], uint8_t** bytes, size_t* size,
                                    zqengine_chain_layout* layout) {
  // Returns 0 with *bytes from calloc for the caller to free and *size set, or -1 after printing
  // why, with nothing allocated.
  if (cfg == nullptr || work == nullptr || source_point == nullptr || bytes == nullptr || size == nullptr) {
    return refuse("*** save chain: missing argument, aborting save");
  }
  if (cfg->top_order > kHighestSavableTopOrder || cfg->top_order < 0)
    return refuse("*** file format limination has just kicked in! (T)");
  const int32_t face_count = _face_list_length(cfg->faces);
  if (face_count == 0) return refuse("*** zero face count in save chain, aborting save");
  uint32_t entry_count = 0;
  // Counting stops just past kMaxFileCount, so a very long chain costs no more than the check
  // below needs.
  for (const zqengine_chain_entry* e = work->visible_images; e != nullptr && entry_count <= kMaxFileCount;
       e = e->next) {
    ++entry_count;
  }
  if (entry_count == 0) return refuse("*** zero vsrc count in save chain, aborting save");
  if (static_cast<uint32_t>(face_count) > kMaxFileCount)
    return refuse("*** file format limitations has just kicked in! (F)");
  if (entry_count > kMaxFileCount) return refuse("*** file format limitations has just kicked in! (S)");
  // Path indices are single bytes that readers may take as signed: a larger
  // list would be saved with wrong faces in its paths.
  if (face_count > ZQ_MAX_FILE_PATH_FACES) {
    return refuse("*** save chain: more than 128 faces, path face indices do not fit, aborting save");
  }
  const int32_t length_units = cfg->response_length / ZQ_ROOM_FILE_LENGTH_UNIT;
  if (length_units < 0 || static_cast<uint32_t>(length_units) > kMaxFileCount) {
    return refuse("*** file format limitations has just kicked in! (L)");
  }
  const zqengine_face* faces[ZQ_MAX_FILE_PATH_FACES];
  uint64_t vertex_count = 0;
  {
    int32_t i = 0;
    for (const zqengine_face* face = cfg->faces; face != nullptr; face = face->next) {
      faces[i++] = face;
      const int32_t vertices = _face_vertex_count(face);
      if (vertices > ZQ_MAX_FACE_VERTICES) {
        return refuse("*** save chain: a face has more than 32767 vertices, aborting save");
      }
      vertex_count += static_cast<uint64_t>(vertices);
    }
  }
  uint64_t path_bytes = 0;
  for (const zqengine_chain_entry* e = work->visible_images; e != nullptr; e = e->next) {
    int32_t length = 0;
    // Every step's face must be in the configured list, or its index could not be written. The
    // walk stops past kHighestFileOrder.
    for (const zqengine_face_path* step = e->path; step != nullptr && length <= kHighestFileOrder; step = step->next) {
      if (face_index(faces, face_count, step->face) < 0) return refuse("*** save chain: face search failure");
      ++length;
    }
    // The path length must equal the order, because the loader steps over exactly order bytes per
    // entry.
    if (length != e->order || e->order < 0 || e->order > kHighestFileOrder || e->image == nullptr) {
      return refuse("*** save chain: internal tree inconsistency detected");
    }
    path_bytes += static_cast<uint64_t>(e->order);
  }

  // These offsets follow the same rule check_header, check_faces and check_entries use to find the
  // tables.
  zqengine_chain_layout at;
  at.face_table = ZQ_ROOM_FILE_HEADER_BYTES;
  at.order_table = at.face_table + 2 * static_cast<size_t>(face_count);
  at.vertex_table = at.order_table + entry_count;
  at.image_table = at.vertex_table + kPointBytes * vertex_count;
  at.path_table = at.image_table + kPointBytes * entry_count;
  at.end = at.path_table + path_bytes;
  // calloc leaves every byte that is not written below at zero.
  auto* out = static_cast<uint8_t*>(std::calloc(at.end, 1));
  if (out == nullptr) return refuse("*** save chain: malloc failure");

  const int32_t pose_mode = cfg->listener_pose_mode;
  const zqengine_geometry& g = cfg->geometry;
  std::memcpy(out, kRoomHashMagic, sizeof kRoomHashMagic);
  out[kPoseModeAt] = static_cast<uint8_t>(pose_mode);
  out[kOrderBoundAt] = static_cast<uint8_t>(cfg->top_order);
  put_u16(out + kLengthAt, static_cast<uint32_t>(length_units));
  put_u16(out + kFaceCountAt, static_cast<uint32_t>(face_count));
  put_u16(out + kEntryCountAt, entry_count);
  put_point(out + kSourceAt, source_point[0], source_point[1], source_point[2]);
  double listener[3];
  // The listener is stored with its offset only in pose mode 2; in any other mode the position is
  // stored alone.
  for (int axis = 0; axis < 3; ++axis) {
    listener[axis] = g.listener_position[axis] + (pose_mode == 2 ? g.listener_offset[axis] : 0.0);
  }
  put_point(out + kListenerAt, listener[0], listener[1], listener[2]);

  uint8_t* vertex = out + at.vertex_table;
  for (int32_t i = 0; i < face_count; ++i) {
    // The same word check_faces reads: vertex count in the low bits, and the obstructing bit when
    // the face obstructs.
    const uint32_t word =
        static_cast<uint32_t>(_face_vertex_count(faces[i])) | (faces[i]->obstructing != 0 ? kObstructingBit : 0u);
    put_u16(out + at.face_table + 2 * static_cast<size_t>(i), word);
    for (const zqengine_vecpnt* v = faces[i]->vertices; v != nullptr; v = v->next, vertex += kPointBytes) {
      put_point(vertex, v->x, v->y, v->z);
    }
  }
  size_t k = 0;
  uint8_t* path = out + at.path_table;
  for (const zqengine_chain_entry* e = work->visible_images; e != nullptr; e = e->next, ++k) {
    // Orders, image points and paths are written in chain order, entry k at slot k of each table.
    out[at.order_table + k] = static_cast<uint8_t>(e->order);
    put_point(out + at.image_table + kPointBytes * k, e->image->x, e->image->y, e->image->z);
    for (const zqengine_face_path* step = e->path; step != nullptr; step = step->next) {
      *path++ = static_cast<uint8_t>(face_index(faces, face_count, step->face));
    }
  }
  *bytes = out;
  *size = at.end;
  if (layout != nullptr) *layout = at;
  return 0;
}

int32_t _write_visibility_chain_file(const zqengine_config* cfg, const zqengine_work_area* work,
                                     const double source_point[3], const char* folder) {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  zqengine_chain_layout at;
  // The whole file is built in memory before any file is touched, so a refused chain leaves
  // nothing on disk.
  if (_serialise_visibility_chain(cfg, work, source_point, &bytes, &size, &at) != 0) return -1;
  char final_path[kPathCapacity], temporary[kPathCapacity];
  if (folder == nullptr || !join_path(final_path, sizeof final_path, folder, kChainFileName)) {
    std::free(bytes);
    return refuse("*** save chain: unable to open output file");
  }
  // Written beside the old file and renamed over it only when complete, so a
  // failed save leaves the previous file as it was.
  const int fd = create_temporary(folder, temporary, sizeof temporary);
  if (fd < 0) {
    std::free(bytes);
    return refuse("*** save chain: unable to open output file");
  }
  struct section {
    size_t from, to;
    const char* failure;
  };
  const section sections[] = {
      {0, at.face_table, "*** save chain: unable to write output file (header)"},
      {at.face_table, at.order_table, "*** save chain: unable to write output file (FANP)"},
      {at.order_table, at.vertex_table, "*** save chain: unable to write output file (VALL)"},
      {at.vertex_table, at.image_table, "*** save chain: unable to write output file (FL1P)"},
      {at.image_table, at.path_table, "*** save chain: unable to write output file (VS1P)"},
      {at.path_table, at.end, "*** save chain: unable to write output file (FLEC)"},
  };
  const char* failure = nullptr;
  // Sections go in file order; the first one that fails stops the writing and names itself in the
  // message.
  for (const section& s : sections) {
    if (!write_whole(fd, bytes + s.from, s.to - s.from)) {
      failure = s.failure;
      break;
    }
  }
  std::free(bytes);
  // The data is synced before close and rename, so the renamed file is not left with unwritten
  // content.
  if (failure == nullptr && fsync(fd) != 0) failure = "*** save chain: unable to write output file (sync)";
  if (close(fd) != 0 && failure == nullptr) failure = "*** save chain: unable to write output file (close)";
  // Replacing happens only after a clean write, sync and close; the temporary lives in the same
  // folder as the target.
  if (failure == nullptr && rename(temporary, final_path) != 0)
    failure = "*** save chain: unable to replace output file";
  if (failure != nullptr) {
    // On any failure the temporary is removed, and the earlier chain file stays in place.
    unlink(temporary);
    return refuse(failure);
  }
  return 0;
}

int32_t _save_visibility_chain(const zqengine_config* cfg, const zqengine_work_area* work,
                               const double source_point[3]) {
  // Saves into the process's working folder.
  return _write_visibility_chain_file(cfg, work, source_point, ".");
}
