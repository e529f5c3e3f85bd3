// A box of six planar faces rendered block by block through the entry
// points (set-up, then submit, support and produce per block) against the
// shoebox room with the same walls: the two roads must sound the same.
#include "test_planar_faces_support.h"
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

namespace engine_test {
namespace {

using planar_room::PlanarRoom;

TEST(PlanarFaceRendering, BoxOfSixFacesRendersLikeTheShoeboxWithTheSameWalls) {
  struct Case {
    int32_t response_length;
    int32_t exhq_output;
    int32_t crossfade_length;
  };
  // 4096 samples is under a second at 48 kHz (the reflections would all be
  // lost to an integer path limit); the sample-by-sample direct path and the
  // cross-fade of two geometries go through the same builds.
  const Case cases[] = {{4096, 0, 0}, {16384, 0, 0}, {4096, 1, 0}, {4096, 0, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "L " << c.response_length << " exhq " << c.exhq_output << " cross-fade "
                                      << c.crossfade_length);
    zqengine_config shoebox_cfg = box_config(c.response_length, true);
    shoebox_cfg.exhq_output = c.exhq_output;
    shoebox_cfg.crossfade_length = c.crossfade_length;
    PlanarRoom room;
    const zqengine_config faces_cfg = with_box_faces(room, shoebox_cfg);
    RenderRig shoebox(shoebox_cfg, directional_hrtf().get());
    RenderRig faces(faces_cfg, directional_hrtf().get());
    ASSERT_STATUS(shoebox.status, ZQENGINE_OK);
    ASSERT_STATUS(faces.status, ZQENGINE_OK);
    ASSERT_STATUS(shoebox.setup(), ZQENGINE_OK);
    ASSERT_STATUS(faces.setup(), ZQENGINE_OK);

    // Twenty blocks of noise, the source moving after the tenth (the static
    // part stays, the rebuilt part follows it).
    const int32_t n = shoebox_cfg.block_size;
    const std::vector<float> input = noise(static_cast<size_t>(20 * n), 1309);
    const std::vector<float> first(input.begin(), input.begin() + 10 * n), second(input.begin() + 10 * n, input.end());
    EXPECT_EQ(shoebox.run(first), 0);
    EXPECT_EQ(faces.run(first), 0);
    shoebox.set_source(-0.9, 1.1, -0.6);
    faces.set_source(-0.9, 1.1, -0.6);
    EXPECT_EQ(shoebox.run(second), 0);
    EXPECT_EQ(faces.run(second), 0);

    ASSERT_GT(peak_of(shoebox.left), 0.0);
    EXPECT_LE(relative_error(faces.left, widen(shoebox.left)), 1e-5);
    EXPECT_LE(relative_error(faces.right, widen(shoebox.right)), 1e-5);
    EXPECT_EQ(faces.work.visible_images, nullptr);
  }
}

}  // namespace
}  // namespace engine_test
