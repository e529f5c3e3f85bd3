// The room grid: which sets each view draws, where their lines lie, which are
// emphasised, how the emphasis step follows the room and the zoom, and the
// turn that lays the line shape along each set's lines.
#include "scene/core/RoomGrid.h"
#include "scene/core/ShapeTransform.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

    using sonarith::scene::GridFrame;
    using sonarith::scene::GridLine;
    using sonarith::scene::ShapeTransform;
    using sonarith::scene::Vec3;
    using scene_test::near;
    namespace RoomGrid = sonarith::scene::RoomGrid;

    // Builds a frame from the room size, the view and the camera only. The camera defaults to the
    // origin, and every other GridFrame field keeps its default.
    GridFrame frameOf (float width, float height, float length, GridFrame::View view, Vec3 camera = {})
    {
        GridFrame f;
        f.width = width;
        f.height = height;
        f.length = length;
        f.view = view;
        f.cameraPosition = camera;
        return f;
    }

    // Records the offsets in the order forEachLineOffset reports them, so the cases below check
    // that order as well as which offsets appear.
    std::vector<int> offsetsFor (float halfExtent)
    {
        std::vector<int> offsets;
        RoomGrid::forEachLineOffset (halfExtent, [&] (int i) { offsets.push_back (i); });
        return offsets;
    }

    // The lines of one set, in order.
    std::vector<GridLine> linesOfSet (int set, const GridFrame& frame, int n)
    {
        // Every set but the chosen one gets a visibility function that always returns false. The
        // chosen set keeps its own test, so it still draws nothing when the frame hides it.
        auto sets = RoomGrid::makeLineSets();
        for (int k = 0; k < 12; ++k)
            if (k != set)
                sets[(size_t) k].isVisible = [] (const GridFrame&) { return false; };
        std::vector<GridLine> lines;
        RoomGrid::forEachLine (sets, frame, n, [&] (const GridLine& line) { lines.push_back (line); });
        return lines;
    }

    TEST (RoomGridOffsets, WholeMetresStrictlyInsideTheHalfExtent)
    {
        const struct
        {
            float halfExtent;
            std::vector<int> offsets;
        } cases[] = {
            { 2.0f, { -1, 0, 1 } },        // a 4 m room: none on the walls
            { 2.5f, { -2, -1, 0, 1, 2 } }, // 5 m
            { 2.005f, { -1, 0, 1, 2 } },   // the 0.01 margin drops -2, but 2 < 2.005 keeps +2
            { 0.25f, { 0 } },              // a 0.5 m room: the centre line alone
            { 0.0f, {} },
            { -3.0f, {} },
            { std::numeric_limits<float>::quiet_NaN(), {} },
            { std::numeric_limits<float>::infinity(), {} },
            { 1.0e9f, {} }, // no room is that large
        };
        // Offsets are whole metres i with |i| strictly below the half extent. In the 2.005 case
        // the negative end also keeps a 0.01 margin. Zero, negative, NaN, infinite and huge half
        // extents all give no offsets at all.
        for (const auto& c : cases)
            EXPECT_EQ (offsetsFor (c.halfExtent), c.offsets) << "half extent " << c.halfExtent;
    }

    TEST (RoomGridLines, FloorOfA4By5By3RoomInPerspective)
    {
        // Camera inside the room: the floor's sets 0 (lines along z, stepping
        // along x) and 1 (lines along x, stepping along z).
        const auto frame = frameOf (4.0f, 3.0f, 5.0f, GridFrame::Perspective, { 0.0f, 0.225f, -0.675f });
        // A 4 x 3 x 5 room in perspective steps every metre, so every line checked below is
        // emphasised.
        const int n = RoomGrid::gridLineEveryXMeters (frame);
        ASSERT_EQ (n, 1);

        // Width 4 gives half extent 2, so the offsets along x are -1, 0 and 1. Each line sits at y
        // = -H/2 = -1.5. Its z scale of L/2 = 2.5 stretches the line shape, which runs from z = -1
        // to 1, over the full 5 m length.
        const auto set0 = linesOfSet (0, frame, n);
        ASSERT_EQ (set0.size(), 3u);
        for (size_t i = 0; i < set0.size(); ++i)
        {
            EXPECT_TRUE (near (set0[i].position, { (float) i - 1.0f, -1.5f, 0.0f }));
            EXPECT_TRUE (near (set0[i].scale, { 1.0f, 1.0f, 2.5f })) << "spans the whole length";
            EXPECT_TRUE (set0[i].emphasised) << "every line is bright with n = 1";
        }

        // Length 5 gives half extent 2.5, so the offsets are -2..2 and there are five lines at z =
        // i. Each is scaled by W/2 = 2 to span the 4 m width.
        const auto set1 = linesOfSet (1, frame, n);
        ASSERT_EQ (set1.size(), 5u);
        for (size_t i = 0; i < set1.size(); ++i)
        {
            EXPECT_TRUE (near (set1[i].position, { 0.0f, -1.5f, (float) i - 2.0f }));
            EXPECT_TRUE (near (set1[i].scale, { 1.0f, 1.0f, 2.0f }));
        }
    }

    TEST (RoomGridLines, EveryNthLineFromTheCentreIsEmphasised)
    {
        // Set 1 steps along z: 7 m long gives -3..3.
        const auto frame = frameOf (4.0f, 3.0f, 7.0f, GridFrame::Perspective);
        const struct
        {
            int n;
            std::vector<bool> emphasised; // offsets -3..3
        } cases[] = {
            { 1, { true, true, true, true, true, true, true } },
            { 2, { false, true, false, true, false, true, false } },
            { 3, { true, false, false, true, false, false, true } },
        };
        // A line is emphasised when its offset is a multiple of n, counted from the centre line.
        // With n = 3 only -3, 0 and 3 are bright, so the pattern stays symmetric about the centre
        // instead of starting at a wall.
        for (const auto& c : cases)
        {
            std::vector<bool> emphasised;
            for (const auto& line : linesOfSet (1, frame, c.n))
                emphasised.push_back (line.emphasised);
            EXPECT_EQ (emphasised, c.emphasised) << "n = " << c.n;
        }
    }

    TEST (RoomGridLines, SurfacesLieOnTheRoomsFaces)
    {
        // The first line of each even set, in a 4 x 3 x 6 room seen from inside.
        const auto frame = frameOf (4.0f, 3.0f, 6.0f, GridFrame::Perspective);
        const struct
        {
            int set;
            Vec3 firstLine;
        } cases[] = {
            { 0, { -1.0f, -1.5f, 0.0f } }, // floor
            { 2, { -1.0f, 1.5f, 0.0f } },  // ceiling
            { 4, { -1.0f, 0.0f, 3.0f } },  // the wall at +z (front)
            { 6, { -1.0f, 0.0f, -3.0f } }, // the wall at -z (back)
            { 8, { -2.0f, 0.0f, -2.0f } }, // the wall at -x: normal -x, offset +W/2
            { 10, { 2.0f, 0.0f, -2.0f } }, // the wall at +x: offset -W/2
        };
        // The floor and ceiling lie at y = -H/2 and +H/2 (±1.5), and the end walls at z = ±L/2 =
        // ±3. The side walls step along z, so their first line is at z = -2, the first whole metre
        // inside the 3 m half length, with x = -2 or +2.
        for (const auto& c : cases)
        {
            const auto lines = linesOfSet (c.set, frame, 1);
            ASSERT_FALSE (lines.empty()) << "set " << c.set;
            EXPECT_TRUE (near (lines.front().position, c.firstLine)) << "set " << c.set;
        }
    }

    TEST (RoomGridVisibility, EachViewDrawsItsSurfacesWhileTheCameraIsOnTheRoomsSide)
    {
        const auto sets = RoomGrid::makeLineSets();
        auto visibleSets = [&] (const GridFrame& frame)
        {
            std::vector<int> visible;
            for (int k = 0; k < 12; ++k)
                if (sets[(size_t) k].isVisible (frame))
                    visible.push_back (k);
            return visible;
        };

        // In perspective, a surface's sets are hidden when the camera is not on the room's side of
        // that surface. Above the ceiling, sets 2 and 3 drop out. A camera at x = 3, z = 3, past
        // W/2 = 2 and L/2 = 2.5, drops sets 4, 5, 10 and 11. A camera exactly on the floor plane
        // already drops sets 0 and 1. Each orthographic view draws one pair of sets, and any other
        // view draws none.
        const float w = 4.0f, h = 3.0f, l = 5.0f;
        const struct
        {
            const char* name;
            GridFrame frame;
            std::vector<int> visible;
        } cases[] = {
            { "perspective inside",
              frameOf (w, h, l, GridFrame::Perspective, { 0.0f, 0.2f, -0.6f }),
              { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
            { "perspective above the ceiling",
              frameOf (w, h, l, GridFrame::Perspective, { 0.0f, 4.0f, 0.0f }),
              { 0, 1, 4, 5, 6, 7, 8, 9, 10, 11 } },
            { "perspective beyond the front and right walls",
              frameOf (w, h, l, GridFrame::Perspective, { 3.0f, 0.0f, 3.0f }),
              { 0, 1, 2, 3, 6, 7, 8, 9 } },
            { "perspective on the floor's plane",
              frameOf (w, h, l, GridFrame::Perspective, { 0.0f, -1.5f, 0.0f }),
              { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
            { "top", frameOf (w, h, l, GridFrame::Top, { 0.0f, 1.8333f, 0.0f }), { 0, 1 } },
            { "side", frameOf (w, h, l, GridFrame::Side, { 1.8333f, 0.0f, 0.0f }), { 8, 9 } },
            { "front", frameOf (w, h, l, GridFrame::Front, { 0.0f, 0.0f, 1.6f }), { 6, 7 } },
            { "none of the four", frameOf (w, h, l, GridFrame::Other, {}), {} },
        };
        for (const auto& c : cases)
            EXPECT_EQ (visibleSets (c.frame), c.visible) << c.name;
    }

    TEST (RoomGridEmphasis, StepFollowsTheRoomInPerspectiveAndTheZoomInTheOrthographicViews)
    {
        const struct
        {
            const char* name;
            GridFrame frame;
            int n;
        } cases[] = {
            { "perspective 4 x 3 x 5", frameOf (4.0f, 3.0f, 5.0f, GridFrame::Perspective), 1 },
            { "perspective 10 x 3 x 12", frameOf (10.0f, 3.0f, 12.0f, GridFrame::Perspective), 1 },
            { "perspective 30 x 10 x 35", frameOf (30.0f, 10.0f, 35.0f, GridFrame::Perspective), 5 },
            { "perspective 100 x 100 x 100", frameOf (100.0f, 100.0f, 100.0f, GridFrame::Perspective), 5 },
            { "perspective empty room", frameOf (0.0f, 0.0f, 0.0f, GridFrame::Perspective), 1 },
            { "top at 1.8333", frameOf (4.0f, 3.0f, 5.0f, GridFrame::Top, { 0.0f, 1.8333f, 0.0f }), 2 },
            { "top at 1", frameOf (4.0f, 3.0f, 5.0f, GridFrame::Top, { 0.0f, 1.0f, 0.0f }), 1 },
            { "top at 11.1", frameOf (4.0f, 3.0f, 5.0f, GridFrame::Top, { 0.0f, 11.1f, 0.0f }), 5 },
            { "front at 7.5", frameOf (4.0f, 3.0f, 12.0f, GridFrame::Front, { 0.0f, 0.0f, 7.5f }), 4 },
            { "front at 4.5", frameOf (4.0f, 3.0f, 12.0f, GridFrame::Front, { 0.0f, 0.0f, 4.5f }), 3 },
            // 4 from the zoom, then lowered while H or L is below 2 n: 3 < 8, 3 < 6, 3 < 4.
            { "side at 7.5, H 3, L 12", frameOf (4.0f, 3.0f, 12.0f, GridFrame::Side, { 7.5f, 0.0f, 0.0f }), 1 },
            { "side at 7.5, H 10, L 12", frameOf (4.0f, 10.0f, 12.0f, GridFrame::Side, { 7.5f, 0.0f, 0.0f }), 4 },
            { "another camera", frameOf (4.0f, 3.0f, 5.0f, GridFrame::Other), 5 },
        };
        // In perspective these cases give 1 for rooms up to 10 x 3 x 12 and for the empty room,
        // and 5 for the two large rooms. In the orthographic views the step grows with the
        // camera's distance along the view axis: top at 1 gives 1, at 11.1 gives 5. The side case
        // with H 10 and L 12 keeps 4 because both are at least 2 n = 8.
        for (const auto& c : cases)
            EXPECT_EQ (RoomGrid::gridLineEveryXMeters (c.frame), c.n) << c.name;
    }

    TEST (RoomGridOrientation, EachSetTurnsTheLineShapeAlongItsLines)
    {
        const auto sets = RoomGrid::makeLineSets();
        const struct
        {
            int set;
            float x, y, z, w; // the stored quaternion
            Vec3 lines;       // the direction its lines run (either sign)
        } cases[] = {
            { 0, 0.0f, 0.0f, 0.0f, 1.0f, { 0, 0, 1 } },
            { 1, 0.0f, 0.70710677f, 0.0f, 0.70710677f, { 1, 0, 0 } },
            { 2, 0.0f, 0.0f, 0.0f, 1.0f, { 0, 0, 1 } },
            { 3, 0.0f, 0.70710677f, 0.0f, 0.70710677f, { 1, 0, 0 } },
            { 4, -0.70710677f, 0.0f, 0.0f, 0.70710677f, { 0, 1, 0 } },
            { 5, -0.5f, -0.5f, -0.5f, 0.5f, { 1, 0, 0 } },
            { 6, -0.70710677f, 0.0f, 0.0f, 0.70710677f, { 0, 1, 0 } },
            { 7, -0.5f, -0.5f, -0.5f, 0.5f, { 1, 0, 0 } },
            { 8, -0.70710677f, 0.0f, 0.0f, 0.70710677f, { 0, 1, 0 } },
            { 9, -1.0f, 0.0f, 0.0f, 0.0f, { 0, 0, 1 } },
            { 10, -0.70710677f, 0.0f, 0.0f, 0.70710677f, { 0, 1, 0 } },
            { 11, -1.0f, 0.0f, 0.0f, 0.0f, { 0, 0, 1 } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("set " + std::to_string (c.set));
            // Sets on opposite faces share one quaternion: 0 and 2, 1 and 3, 5 and 7, 9 and 11,
            // and all four walls' even sets. The check below needs only the direction the lines
            // run, not the face they lie on.
            const auto q = sets[(size_t) c.set].orientation;
            EXPECT_NEAR (q.x, c.x, 1e-6f);
            EXPECT_NEAR (q.y, c.y, 1e-6f);
            EXPECT_NEAR (q.z, c.z, 1e-6f);
            EXPECT_NEAR (q.w, c.w, 1e-6f);

            // The shape's local z as the shape transform turns it.
            ShapeTransform t;
            // A zero position and unit scale leave only the rotation in the model matrix, so
            // elements 8 to 10 hold where local z, the line shape's long axis, ends up.
            t.setTransform (Vec3 {}, q, Vec3 { 1.0f, 1.0f, 1.0f });
            const Vec3 turned { t.modelMatrix[8], t.modelMatrix[9], t.modelMatrix[10] };
            // Taking the absolute value of the dot product accepts a line turned either way, since
            // a segment from z = -1 to 1 is the same reversed. A result near 1 means the turned
            // unit axis is parallel to the expected direction.
            EXPECT_NEAR (std::fabs (turned.dot (c.lines)), 1.0f, 1e-5f) << turned;
        }
    }

    TEST (RoomGridLines, ARoomSizeChangeShowsWithoutNewSets)
    {
        const auto sets = RoomGrid::makeLineSets();
        auto count = [&] (float width)
        {
            int lines = 0;
            // The sets are made once and only the frame changes per call, so the counts follow the
            // room size with no new sets. The top view with the camera at y = 2 draws only the
            // floor's sets 0 and 1.
            RoomGrid::forEachLine (sets, frameOf (width, 3.0f, 5.0f, GridFrame::Top, { 0.0f, 2.0f, 0.0f }), 1,
                                   [&] (const GridLine&) { ++lines; });
            return lines;
        };
        // Set 0 has W - 1 lines for an even width, set 1 five.
        EXPECT_EQ (count (4.0f), 3 + 5);
        EXPECT_EQ (count (6.0f), 5 + 5);
        EXPECT_EQ (count (0.0f), 0 + 5);
    }

    TEST (RoomGridLines, SetsWithoutTheirFunctionsDrawNothing)
    {
        sonarith::scene::GridLineSets empty;
        int lines = 0;
        // Default-constructed sets have no functions set, and forEachLine is expected to report no
        // lines for them.
        RoomGrid::forEachLine (empty, frameOf (4.0f, 3.0f, 5.0f, GridFrame::Perspective), 1,
                               [&] (const GridLine&) { ++lines; });
        EXPECT_EQ (lines, 0);
    }

} // namespace
