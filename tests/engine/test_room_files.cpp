// Room files of planar-face rooms: the visibility-chain file the saver
// writes (layout, size, stability, refusals and their messages, the earlier
// file kept on failure) and the room hash file the loader reads (round trip,
// every refusal, the cautions, names and the per-user folder).
#include "test_planar_faces_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace engine_test {
namespace {

namespace fs = std::filesystem;
using planar_room::PlanarRoom;

// --- helpers -----------------------------------------------------------------

class TemporaryFolder {
 public:
  // mkdtemp creates the folder and rewrites the XXXXXX in place, so the pattern must be a writable
  // local array. On failure path_ stays empty, which the fixture's SetUp asserts against before
  // any test runs.
  TemporaryFolder() {
    char pattern[] = "/tmp/zqengine-room-files-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) path_ = made;
  }
  // Uses the error_code overload so that a failed removal cannot throw out of the destructor. An
  // empty path, meaning mkdtemp failed, is skipped so nothing outside the temporary area is
  // touched.
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // Sorted so that tests can compare the listing with a fixed vector whatever order the directory
  // iterator yields. An empty result proves that no file, temporary or final, was left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path_)) result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  fs::path path_;
};

// Reads the whole file as raw bytes. A missing file yields an empty vector rather than an error,
// because the failed stream's iterator equals the end iterator at once.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the _csi checksum of all bytes so far, lowest byte first. A saved chain file plus these
// four bytes is what the room hash loader accepts.
void append_crc(std::vector<uint8_t>& bytes) {
  const uint32_t crc = _csi(bytes.data(), static_cast<int32_t>(bytes.size()));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// Writes only the low 16 bits, lowest byte first. For example, 6 faces gives 06 00 and an
// obstructing 4-vertex face gives 04 80.
void put_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies the double's bit pattern and emits it lowest byte first by shifting. The output is
// therefore the same on any host byte order, and NaN and infinity survive bit for bit.
void put_f64(std::vector<uint8_t>& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Overwrites the 8 bytes starting at at without resizing. The caller must keep at + 8 within the
// vector.
void put_f64_at(std::vector<uint8_t>& out, size_t at, double v) {
  std::vector<uint8_t> bytes;
  put_f64(bytes, v);
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The chain file written out independently of the engine, field by field.
std::vector<uint8_t> expected_chain_file(const zqengine_config& cfg, const zqengine_work_area& work,
                                         const double source[3], const double listener[3]) {
  // Faces and entries are gathered in list order. A face's position here is the index that the
  // path table stores, so the order must match the saver's own walk.
  std::vector<const zqengine_face*> faces;
  for (const zqengine_face* f = cfg.faces; f != nullptr; f = f->next) faces.push_back(f);
  std::vector<const zqengine_chain_entry*> entries;
  for (const zqengine_chain_entry* e = work.visible_images; e != nullptr; e = e->next) entries.push_back(e);
  // Header layout: 8 magic bytes, then pose mode (byte 8), top order (9), length in 2048-sample
  // units (10–11), face count (12–13), entry count (14–15), source (16–39) and listener (40–63).
  // These 64 bytes make up the header.
  std::vector<uint8_t> out = {'P', 'P', 'S', 'L', 'v', 'q', 'm', '0'};
  out.push_back(static_cast<uint8_t>(cfg.listener_pose_mode));
  out.push_back(static_cast<uint8_t>(cfg.top_order));
  // Integer division truncates, so 7168 samples are stored as 3 units.
  put_u16(out, static_cast<uint32_t>(cfg.response_length / 2048));
  put_u16(out, static_cast<uint32_t>(faces.size()));
  put_u16(out, static_cast<uint32_t>(entries.size()));
  for (int axis = 0; axis < 3; ++axis) put_f64(out, source[axis]);
  for (int axis = 0; axis < 3; ++axis) put_f64(out, listener[axis]);
  for (const zqengine_face* f : faces) {
    // Each face takes two bytes: its vertex count, with bit 15 set when the face obstructs. That
    // is why byte 65 holds the flag for the first face.
    put_u16(out, static_cast<uint32_t>(_face_vertex_count(f)) | (f->obstructing != 0 ? 0x8000u : 0u));
  }
  // One order byte per entry. With 25 entries, the vertex table starts at 64 + 12 + 25 = 101.
  for (const zqengine_chain_entry* e : entries) out.push_back(static_cast<uint8_t>(e->order));
  // The vertex table holds 24 bytes (x, y, z) per vertex, face after face. The box's 24 vertices
  // take 576 bytes.
  for (const zqengine_face* f : faces) {
    for (const zqengine_vecpnt* v = f->vertices; v != nullptr; v = v->next) {
      put_f64(out, v->x);
      put_f64(out, v->y);
      put_f64(out, v->z);
    }
  }
  for (const zqengine_chain_entry* e : entries) {
    put_f64(out, e->image->x);
    put_f64(out, e->image->y);
    put_f64(out, e->image->z);
  }
  // The path table holds one byte per step, so an entry of order k adds k bytes and an order-0
  // entry adds none. The byte is the face's index in the list built above.
  for (const zqengine_chain_entry* e : entries) {
    for (const zqengine_face_path* step = e->path; step != nullptr; step = step->next) {
      out.push_back(static_cast<uint8_t>(std::find(faces.begin(), faces.end(), step->face) - faces.begin()));
    }
  }
  return out;
}

// Runs a call and returns what it printed on standard output.
std::string printed_by(const std::function<void()>& call) {
  // stdout is flushed before the capture ends, so text still sitting in the C buffer is counted as
  // printed.
  testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The box room searched for orders 0..2 (25 entries), configured for
// loading orders split_order..top_order-1 = 1..2.
class ChainFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order: room_ before config_, since make_config reads room_,
  // and config_ before bench_, which takes it.
  ChainFixture() : config_(make_config()), bench_(config_) {}

  zqengine_config make_config() {
    // Orders from split_order up to, but not including, top_order are the ones a load takes, here
    // 1 and 2.
    zqengine_config cfg = with_box_faces(room_, box_config(4096, true));
    cfg.split_order = 1;
    cfg.top_order = 3;
    return cfg;
  }

  void SetUp() override {
    ASSERT_STATUS(bench_.status, ZQENGINE_OK);
    ASSERT_FALSE(folder_.path().empty());
    // The search yields 1 + 6 + 18 = 25 entries for orders 0..2. The file sizes asserted below
    // depend on these counts.
    ASSERT_EQ(bench_.search(0, 3), (std::map<int, int>{{0, 1}, {1, 6}, {2, 18}}));
  }

  // All accessors reach the bench's own configuration and work area. After construction, config_
  // is only the seed it was copied from.
  zqengine_config& cfg() { return bench_.cfg; }
  zqengine_work_area& work() { return bench_.work; }
  const double* source() { return bench_.cfg.geometry.source_position; }
  const double* listener() { return bench_.cfg.geometry.listener_position; }

  // The saved chain file with its CRC appended: a loadable room hash file.
  std::vector<uint8_t> room_hash_file() {
    // Saves into the temporary folder as 0000.vcn. The checksum appended next makes the saved
    // bytes a file the loader accepts.
    EXPECT_EQ(_write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()), 0);
    std::vector<uint8_t> bytes = read_file(folder_.path() / "0000.vcn");
    append_crc(bytes);
    return bytes;
  }

  // The entries of the searched list within the loading orders, in order.
  std::vector<const zqengine_chain_entry*> searched_entries_to_load() {
    std::vector<const zqengine_chain_entry*> result;
    for (const zqengine_chain_entry* e = work().visible_images; e != nullptr; e = e->next) {
      if (e->order >= cfg().split_order && e->order < cfg().top_order) result.push_back(e);
    }
    return result;
  }

  PlanarRoom room_;
  zqengine_config config_;
  SearchBench bench_;
  TemporaryFolder folder_;
};

// Compares order, exact image coordinates and each path step's face pointer. Loaded paths must
// therefore point into this configuration's own faces, both lists must end together, and a longer
// loaded list stops at ASSERT_LT.
void expect_same_entries(const std::vector<const zqengine_chain_entry*>& expected, const zqengine_chain_entry* got) {
  size_t k = 0;
  for (; got != nullptr; got = got->next, ++k) {
    ASSERT_LT(k, expected.size());
    const zqengine_chain_entry* e = expected[k];
    EXPECT_EQ(got->order, e->order);
    EXPECT_EQ(got->image->x, e->image->x);
    EXPECT_EQ(got->image->y, e->image->y);
    EXPECT_EQ(got->image->z, e->image->z);
    const zqengine_face_path *a = got->path, *b = e->path;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) EXPECT_EQ(a->face, b->face);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
  }
  EXPECT_EQ(k, expected.size());
}

// --- the saver ---------------------------------------------------------------

TEST_F(ChainFixture, SavedChainFileIsByteStableWithTheLayoutsSize) {
  ASSERT_EQ(_write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()), 0);
  const std::vector<uint8_t> saved = read_file(folder_.path() / "0000.vcn");
  // 64 header + 2 x 6 face table + 25 orders + 24 x 24 vertices + 24 x 25
  // images + 6 x 1 + 18 x 2 path bytes.
  EXPECT_EQ(saved.size(), 64u + 12u + 25u + 576u + 600u + 42u);
  EXPECT_EQ(saved.size(), 1319u);
  // The saved file is compared byte for byte with the independent field-by-field writer, so any
  // layout change shows up here.
  EXPECT_EQ(saved, expected_chain_file(cfg(), work(), source(), listener()));
  // Saving again writes the same bytes, and leaves no temporary file.
  ASSERT_EQ(_write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()), 0);
  EXPECT_EQ(read_file(folder_.path() / "0000.vcn"), saved);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"0000.vcn"});
  // The replaced file must stay writable by its owner, so that a later save can replace it again.
  EXPECT_EQ(fs::status(folder_.path() / "0000.vcn").permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(ChainFixture, HeaderCarriesThePoseTheLengthInUnitsAndTheListenerOfPoseModeTwo) {
  cfg().response_length = 6144 + 1024;  // 3.5 units: stored as 3
  cfg().geometry.listener_position[0] = 0.25;
  // With the default pose mode 2, the stored listener reads 0.25, -0.5, 0, so the offset enters
  // the stored point. Bytes 40–63 are checked against exactly those values.
  cfg().geometry.listener_offset[1] = -0.5;
  uint8_t* bytes = nullptr;
  size_t size = 0;
  zqengine_chain_layout layout{};
  ASSERT_EQ(_serialise_visibility_chain(&cfg(), &work(), source(), &bytes, &size, &layout), 0);
  EXPECT_EQ(bytes[8], 2);
  EXPECT_EQ(bytes[9], 3);
  EXPECT_EQ(bytes[10] | bytes[11] << 8, 3);
  std::vector<uint8_t> listener_bytes;
  put_f64(listener_bytes, 0.25);
  put_f64(listener_bytes, -0.5);
  put_f64(listener_bytes, 0.0);
  EXPECT_TRUE(std::equal(listener_bytes.begin(), listener_bytes.end(), bytes + 40));
  // 64 header bytes, plus 2 × 6 for the face table, plus 25 order bytes, gives 101.
  EXPECT_EQ(layout.vertex_table, 101u);
  EXPECT_EQ(layout.end, size);
  // The serialised buffer belongs to the caller and is released with free.
  std::free(bytes);
  // Pose mode 0: the offset is not part of the listener point.
  cfg().listener_pose_mode = 0;
  // A null layout pointer is accepted when only the bytes are wanted.
  ASSERT_EQ(_serialise_visibility_chain(&cfg(), &work(), source(), &bytes, &size, nullptr), 0);
  EXPECT_EQ(bytes[8], 0);
  std::vector<uint8_t> zero;
  put_f64(zero, 0.0);
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), bytes + 48));
  std::free(bytes);
}

TEST_F(ChainFixture, EachRefusalPrintsItsMessageAndWritesNothing) {
  // 129 triangles, each at its own height, give one face more than a single path byte can index as
  // asserted in the message.
  PlanarRoom many;
  for (int i = 0; i < 129; ++i) {
    many.add_face({{0, 0, double(i)}, {1, 0, double(i)}, {0, 1, double(i)}});
  }
  // A face outside the room's list, so the saver's search for its index fails.
  zqengine_face stranger{};
  zqengine_face_path stray{&stranger, nullptr};
  struct Case {
    const char* name;
    std::function<void(zqengine_config&, zqengine_work_area&)> spoil;
    std::string message;
  };
  // Captured by reference, so the restore step after each case can undo whatever the spoil changed
  // in the shared work list.
  zqengine_chain_entry* first = nullptr;
  zqengine_face_path* kept_path = nullptr;
  const Case cases[] = {
      {"top order 192", [](zqengine_config& c, zqengine_work_area&) { c.top_order = 192; },
       "*** file format limination has just kicked in! (T)"},
      {"no faces", [](zqengine_config& c, zqengine_work_area&) { c.faces = nullptr; },
       "*** zero face count in save chain, aborting save"},
      {"no entries",
       [&](zqengine_config&, zqengine_work_area& w) { first = w.visible_images, w.visible_images = nullptr; },
       "*** zero vsrc count in save chain, aborting save"},
      {"129 faces", [&](zqengine_config& c, zqengine_work_area&) { c.faces = many.head(); },
       "*** save chain: more than 128 faces, path face indices do not fit, aborting save"},
      {"length beyond 65535 units", [](zqengine_config& c, zqengine_work_area&) { c.response_length = 65536 * 2048; },
       "*** file format limitations has just kicked in! (L)"},
      {"a path face not in the room",
       [&](zqengine_config&, zqengine_work_area& w) {
         // Order-0 entries are skipped because they have no path to replace.
         first = w.visible_images;
         while (first->order == 0) first = first->next;
         kept_path = first->path, first->path = &stray;
       },
       "*** save chain: face search failure"},
      {"a path shorter than its order",
       [&](zqengine_config&, zqengine_work_area& w) {
         first = w.visible_images;
         while (first->order != 2) first = first->next;
         // Raising the order to 3 while the path keeps 2 steps breaks the rule that path length
         // equals order.
         first->order = 3;
       },
       "*** save chain: internal tree inconsistency detected"},
  };
  // spoilt is a fresh copy of the configuration each time, so configuration spoils vanish on their
  // own. Changes to the work list, however, must be undone by hand below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqengine_config spoilt = cfg();
    zqengine_chain_entry* list = work().visible_images;
    c.spoil(spoilt, work());
    int32_t result = 0;
    EXPECT_EQ(
        printed_by([&] { result = _write_visibility_chain_file(&spoilt, &work(), source(), folder_.path().c_str()); }),
        c.message + "\n");
    EXPECT_EQ(result, -1);
    // A refused save must not leave a final or temporary file in the folder.
    EXPECT_TRUE(folder_.names().empty());
    // Put the list back as it was.
    work().visible_images = list;
    // Recomputing every order from its path length undoes the order spoil. This works because the
    // searched list keeps order equal to path length, which the size arithmetic above also relies
    // on.
    if (kept_path != nullptr) first->path = kept_path, kept_path = nullptr;
    for (zqengine_chain_entry* e = list; e != nullptr; e = e->next) {
      int length = 0;
      for (const zqengine_face_path* s = e->path; s != nullptr; s = s->next) ++length;
      e->order = length;
    }
  }
  int32_t result = 0;
  // A folder that does not exist makes opening the output file fail, with its own message.
  EXPECT_EQ(
      printed_by([&] { result = _write_visibility_chain_file(&cfg(), &work(), source(), "/nonexistent-folder"); }),
      "*** save chain: unable to open output file\n");
  EXPECT_EQ(result, -1);
}

TEST_F(ChainFixture, FileFormatLimitsOfFacesAndEntries) {
  // 65536 faces (sharing one triangle's vertices) and, separately, 65536
  // entries: each refused with its own message.
  std::vector<zqengine_face> faces(65536);
  // All faces share one three-vertex list, since the saver only reads it. 65536 faces no longer
  // fit the 16-bit count field.
  zqengine_vecpnt v[3] = {{0, 0, 0, 1, &v[1]}, {1, 0, 0, 1, &v[2]}, {0, 1, 0, 1, nullptr}};
  for (size_t i = 0; i < faces.size(); ++i) {
    faces[i].vertices = v;
    faces[i].next = i + 1 < faces.size() ? &faces[i + 1] : nullptr;
  }
  zqengine_config wide = cfg();
  wide.faces = faces.data();
  EXPECT_EQ(printed_by([&] { _write_visibility_chain_file(&wide, &work(), source(), folder_.path().c_str()); }),
            "*** file format limitations has just kicked in! (F)\n");

  std::vector<zqengine_chain_entry> entries(65536);
  zqengine_vecpnt image{0, 0, 0, 1, nullptr};
  for (size_t i = 0; i < entries.size(); ++i) {
    // Order-0 entries with no path. 65536 of them overflow the 16-bit entry count.
    entries[i] = zqengine_chain_entry{0, &image, nullptr, i + 1 < entries.size() ? &entries[i + 1] : nullptr};
  }
  // Only the list head of this copy is replaced, so the fixture's own list stays intact for later
  // tests.
  zqengine_work_area crowded = work();
  crowded.visible_images = entries.data();
  EXPECT_EQ(printed_by([&] { _write_visibility_chain_file(&cfg(), &crowded, source(), folder_.path().c_str()); }),
            "*** file format limitations has just kicked in! (S)\n");
  EXPECT_TRUE(folder_.names().empty());
}

TEST_F(ChainFixture, FailedWriteLeavesTheEarlierFileWholeAndNoTemporary) {
  // An earlier, shorter file (orders 0..1).
  const std::map<int, int> short_list = bench_.search(0, 2);
  ASSERT_EQ(short_list, (std::map<int, int>{{0, 1}, {1, 6}}));
  ASSERT_EQ(_write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()), 0);
  const std::vector<uint8_t> earlier = read_file(folder_.path() / "0000.vcn");
  // 7 order bytes, 7 × 24 image bytes and 6 one-byte paths give 833 bytes in all.
  ASSERT_EQ(earlier.size(), 64u + 12u + 7u + 576u + 168u + 6u);

  // Now the full list, with files limited to 300 bytes: the vertex table
  // (bytes 101..676) cannot be written whole.
  bench_.search(0, 3);
  struct rlimit kept_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept_limit), 0);
  // With SIGXFSZ ignored, passing the file size limit makes the write fail instead of ending the
  // process.
  const auto kept_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = kept_limit;
  // The first 101 bytes (header, face table and orders) fit under 300, but the vertex table
  // running to byte 676 does not.
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t result = 0;
  const std::string printed =
      printed_by([&] { result = _write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()); });
  // Limit and handler are restored before any check, so a failed expectation cannot leave them in
  // force for later tests.
  setrlimit(RLIMIT_FSIZE, &kept_limit);
  std::signal(SIGXFSZ, kept_handler);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed, "*** save chain: unable to write output file (FL1P)\n");
  // The earlier 833-byte file must still be whole, and it must be the folder's only entry.
  EXPECT_EQ(read_file(folder_.path() / "0000.vcn"), earlier);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"0000.vcn"});

  // Unlimited again, the new list replaces the file.
  ASSERT_EQ(_write_visibility_chain_file(&cfg(), &work(), source(), folder_.path().c_str()), 0);
  EXPECT_EQ(read_file(folder_.path() / "0000.vcn").size(), 1319u);
}

TEST_F(ChainFixture, SaveWritesIntoTheCurrentFolder) {
  // _save_visibility_chain writes into the current folder, so the test moves there and moves back
  // before checking.
  const fs::path kept = fs::current_path();
  fs::current_path(folder_.path());
  const int32_t result = _save_visibility_chain(&cfg(), &work(), source());
  fs::current_path(kept);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(folder_.path() / "0000.vcn"), expected_chain_file(cfg(), work(), source(), listener()));
}

// --- the loader ----------------------------------------------------------------

TEST_F(ChainFixture, SavedChainWithItsCrcRoundTripsThroughTheLoader) {
  // A good load returns 1 and prints nothing.
  const std::vector<uint8_t> file = room_hash_file();
  write_file(folder_.path() / "box.room", file);
  zqengine_work_area loaded{};
  std::string printed = printed_by([&] {
    EXPECT_EQ(_load_room_hash_file(&cfg(), &loaded, source(), listener(), folder_.path().c_str(), "box.room"), 1);
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(_visibility_chain_length(&loaded), 24);
  expect_same_entries(searched_entries_to_load(), loaded.visible_images);

  // Only the configuration's orders are taken: 2..2.
  cfg().split_order = 2;
  EXPECT_EQ(_load_room_hash_bytes(&cfg(), &loaded, source(), listener(), file.data(), file.size()), 1);
  EXPECT_EQ(_visibility_chain_length(&loaded), 18);
  expect_same_entries(searched_entries_to_load(), loaded.visible_images);
  _free_visibility_chain(&loaded);
}

TEST_F(ChainFixture, LoadedChainBuildsTheSameStaticPartAsTheSearch) {
  const std::vector<uint8_t> file = room_hash_file();
  BuildBench searched(cfg(), directional_hrtf().get());
  // Both benches start from the same configuration. One builds from its own search; the other
  // builds from the loaded chain after the same copy and setup steps.
  BuildBench from_file(cfg(), directional_hrtf().get());
  ASSERT_STATUS(searched.build(1), ZQENGINE_OK);
  _s0_internal_copy(&from_file.cfg, &from_file.work);
  _s0_hardwall_setup(&from_file.cfg, &from_file.work);
  // Loading happens after copy and setup and before _brir_visibility_chain, the order this test
  // follows to match the search build.
  ASSERT_EQ(_load_room_hash_bytes(&from_file.cfg, &from_file.work, source(), listener(), file.data(), file.size()), 1);
  _brir_visibility_chain(&from_file.cfg, &from_file.work, directional_hrtf().get(), nullptr);
  _free_visibility_chain(&from_file.work);
  // A non-empty response rules out two silent outputs comparing equal.
  EXPECT_FALSE(nonzero_samples(searched.left()).empty());
  EXPECT_EQ(searched.left(), from_file.left());
  EXPECT_EQ(searched.right(), from_file.right());
}

TEST_F(ChainFixture, LoadedChainNeverBuiltFromIsReleasedWithTheWorkArea) {
  const std::vector<uint8_t> file = room_hash_file();
  zqengine_work_area work_area{};
  zqengine_config config = cfg();
  // The chain is loaded into a prepared work area and never rendered from.
  ASSERT_STATUS(_zqengine_prepare_work_area(&config, &work_area, impulse_hrtf().get(), nullptr), ZQENGINE_OK);
  ASSERT_EQ(_load_room_hash_bytes(&config, &work_area, source(), listener(), file.data(), file.size()), 1);
  ASSERT_NE(work_area.visible_images, nullptr);
  // The leak check of the sanitizer build sees any entry left behind.
  ASSERT_STATUS(_zqengine_cleanup_work_area(&config, &work_area), ZQENGINE_OK);
  EXPECT_EQ(work_area.visible_images, nullptr);
}

TEST_F(ChainFixture, EveryRefusedFileLoadsNothingAndPrintsNothing) {
  const std::vector<uint8_t> valid = room_hash_file();
  // content leaves out the 4-byte checksum. Working back from 1319, the path table starts at 1277,
  // the image table at 677 and the vertex table at 101.
  const size_t content = valid.size() - 4;
  const size_t paths = content - 42, images = paths - 600, vertices = images - 576;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;  // on the content; the CRC is made anew
    bool keep_crc_as_is = false;
  };
  // Each change hits one field. All cases but the checksum case get a fresh checksum, so only the
  // targeted field is wrong.
  const Case cases[] = {
      {"shorter than a header and a CRC", [](std::vector<uint8_t>& f) { f.resize(63); }},
      {"CRC differs", [](std::vector<uint8_t>& f) { f[100] ^= 0x10; }, true},
      {"magic differs", [](std::vector<uint8_t>& f) { f[7] = '1'; }},
      {"another pose mode", [](std::vector<uint8_t>& f) { f[8] = 0; }},
      {"order bound below the top order", [](std::vector<uint8_t>& f) { f[9] = 2; }},
      {"length too short", [](std::vector<uint8_t>& f) { f[10] = 1; }},
      {"another face count", [](std::vector<uint8_t>& f) { f[12] = 5; }},
      {"another source point", [](std::vector<uint8_t>& f) { put_f64_at(f, 16, 0.70000001); }},
      {"vertex count differs", [](std::vector<uint8_t>& f) { f[64] = 3; }},
      {"obstructing face not marked", [](std::vector<uint8_t>& f) { f[65] = 0; }},
      {"vertex differs", [&](std::vector<uint8_t>& f) { f[vertices + 8 * 5] ^= 1; }},
      {"more entries than the tables hold", [](std::vector<uint8_t>& f) { f[14] = 26; }},
      {"every entry claimed", [](std::vector<uint8_t>& f) { f[14] = 0xff, f[15] = 0xff; }},
      {"cut in the path table", [&](std::vector<uint8_t>& f) { f.resize(paths + 10); }},
      {"cut in the image table", [&](std::vector<uint8_t>& f) { f.resize(images + 30); }},
      {"cut in the vertex table", [&](std::vector<uint8_t>& f) { f.resize(vertices + 7); }},
      {"face index equal to the count", [&](std::vector<uint8_t>& f) { f[content - 1] = 6; }},
      {"face index 0x80", [&](std::vector<uint8_t>& f) { f[content - 1] = 0x80; }},
      {"face index 0xFF", [&](std::vector<uint8_t>& f) { f[paths] = 0xff; }},
      {"image not a number", [&](std::vector<uint8_t>& f) { put_f64_at(f, images + 24 * 3, std::nan("")); }},
      {"image infinite", [&](std::vector<uint8_t>& f) { put_f64_at(f, images + 8, HUGE_VAL); }},
  };
  // An entry on the stack stands as the previous list. A refused load must leave this pointer
  // unchanged rather than free or replace it.
  zqengine_vecpnt earlier_image{1, 2, 3, 1, nullptr};
  zqengine_chain_entry earlier{0, &earlier_image, nullptr, nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The checksum is dropped before the change unless the case keeps it as is.
    std::vector<uint8_t> file(valid.begin(), valid.end() - (c.keep_crc_as_is ? 0 : 4));
    c.change(file);
    if (!c.keep_crc_as_is) append_crc(file);
    zqengine_work_area target{};
    target.visible_images = &earlier;
    int32_t result = -1;
    EXPECT_EQ(printed_by([&] {
                result = _load_room_hash_bytes(&cfg(), &target, source(), listener(), file.data(), file.size());
              }),
              "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(target.visible_images, &earlier);
  }
}

TEST_F(ChainFixture, ListenerElsewhereAndContentPastTheTablesLoadAfterTheirCautions) {
  const std::vector<uint8_t> valid = room_hash_file();
  // One extra byte after the path table, with a fresh checksum, makes the content run past the
  // tables.
  std::vector<uint8_t> longer(valid.begin(), valid.end() - 4);
  longer.push_back(0x5a);
  append_crc(longer);
  // The listener is moved 0.1 along x from the saved point. This is reported as a caution, yet the
  // load still succeeds.
  const double elsewhere[3] = {0.1, 0.0, 0.0};
  const std::string listener_caution = "*** piecewise-planar room hash load: caution: listener position mismatch ***\n";
  const std::string past_caution = "*** piecewise-planar room hash load: caution: content past EOF (ignored) ***\n";
  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    const double* listener_point;
    std::string printed;
  };
  const Case cases[] = {
      {"listener elsewhere", &valid, elsewhere, listener_caution},
      {"content past the tables", &longer, listener(), past_caution},
      {"both", &longer, elsewhere, listener_caution + past_caution},
  };
  // When both apply, the listener caution is printed before the past-the-tables caution.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqengine_work_area loaded{};
    int32_t result = 0;
    EXPECT_EQ(printed_by([&] {
                result =
                    _load_room_hash_bytes(&cfg(), &loaded, source(), c.listener_point, c.file->data(), c.file->size());
              }),
              c.printed);
    EXPECT_EQ(result, 1);
    expect_same_entries(searched_entries_to_load(), loaded.visible_images);
    _free_visibility_chain(&loaded);
  }
}

// Sets an environment variable for one scope (unset when value is null).
class ScopedEnvironment {
 public:
  // The old value is copied at once, because a later setenv may invalidate the pointer getenv
  // returned.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Both variables are set only for this call. A nonzero result is reported as "(none)".
std::string folder_for(const char* data_home, const char* home) {
  ScopedEnvironment xdg("XDG_DATA_HOME", data_home), user("HOME", home);
  char folder[4096];
  return _room_hash_folder(folder, sizeof folder) == 0 ? std::string(folder) : std::string("(none)");
}

TEST(RoomHashFolder, UnderTheDataHomeOrTheDefaultBelowHome) {
  // An absolute data home is used as is. A relative, empty or unset one falls back to .local/share
  // below HOME. A missing or relative HOME gives no folder.
  EXPECT_EQ(folder_for("/data/home", "/home/u"), "/data/home/zqengine/room-hashes");
  EXPECT_EQ(folder_for("relative/path", "/home/u"), "/home/u/.local/share/zqengine/room-hashes");
  EXPECT_EQ(folder_for("", "/home/u"), "/home/u/.local/share/zqengine/room-hashes");
  EXPECT_EQ(folder_for(nullptr, "/home/u"), "/home/u/.local/share/zqengine/room-hashes");
  EXPECT_EQ(folder_for(nullptr, nullptr), "(none)");
  EXPECT_EQ(folder_for(nullptr, "not-absolute"), "(none)");
  char tiny[8];
  ScopedEnvironment xdg("XDG_DATA_HOME", "/data/home");
  // An 8-byte buffer cannot hold the folder path, so the call fails with -1.
  EXPECT_EQ(_room_hash_folder(tiny, sizeof tiny), -1);
}

TEST_F(ChainFixture, LoadsByNameFromThePerUserFolderAndRefusesNamesThatLeaveIt) {
  const std::vector<uint8_t> file = room_hash_file();
  const fs::path data_home = folder_.path() / "data";
  const fs::path room_folder = data_home / "zqengine" / "room-hashes";
  fs::create_directories(room_folder);
  write_file(room_folder / "box.room", file);
  // The same file where an escaping name would reach.
  write_file(data_home / "zqengine" / "outside.room", file);
  write_file(room_folder / "a..b", file);
  ScopedEnvironment xdg("XDG_DATA_HOME", data_home.c_str());

  zqengine_work_area loaded{};
  // _xchn1try resolves the bare name inside the per-user folder taken from XDG_DATA_HOME.
  EXPECT_EQ(_xchn1try(&cfg(), &loaded, source(), listener(), "box.room"), 1);
  EXPECT_EQ(_visibility_chain_length(&loaded), 24);
  _free_visibility_chain(&loaded);

  // A 256-character name is refused, while the 255-character one below is allowed.
  const std::string too_long(256, 'a');
  const char* const refused[] = {"../outside.room", "..", "a..b",           "sub/box.room", "/etc/passwd",
                                 "sub\\box.room",   "",   too_long.c_str(), nullptr};
  for (const char* name : refused) {
    SCOPED_TRACE(name != nullptr ? name : "(null)");
    EXPECT_EQ(_room_hash_name_allowed(name), 0);
    EXPECT_EQ(_xchn1try(&cfg(), &loaded, source(), listener(), name), 0);
    // The list was freed above, and each refused name must leave it empty.
    EXPECT_EQ(loaded.visible_images, nullptr);
  }
  EXPECT_EQ(_room_hash_name_allowed("box.room"), 1);
  EXPECT_EQ(_room_hash_name_allowed(std::string(255, 'a').c_str()), 1);
  // Missing files and folders load nothing.
  EXPECT_EQ(_xchn1try(&cfg(), &loaded, source(), listener(), "missing.room"), 0);
  // The name "zqengine" is a folder, not a file, so loading it yields 0.
  EXPECT_EQ(_load_room_hash_file(&cfg(), &loaded, source(), listener(), data_home.c_str(), "zqengine"), 0);
  EXPECT_EQ(_loadxchn(), 0);
}

}  // namespace
}  // namespace engine_test
