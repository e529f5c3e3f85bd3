/*
 * Checks the sixteen presets that createMotionPresets builds: their names and starting phase, the
 * points getPosition returns for given phases, room sizes and scales, and what draw hands to a
 * MotionShapeRenderer. RecordingRenderer keeps each strip passed to drawMotionShape, so tests can
 * count strips and points and compare coordinates. Presets are addressed by their 1-based number
 * through path. The shared presets are only asked for positions. The drawing tests build new
 * presets, because draw keeps cached points between calls.
 */
#include "processor/motionPresetPositions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** Records what a path hands to the scene. */
    struct RecordingRenderer : qev::MotionShapeRenderer
    {
        // Each call appends one strip, so strips.size() counts the drawMotionShape calls one draw
        // made.
        void drawMotionShape (const std::vector<juce::Point<float>>& points) override { strips.push_back (points); }
        std::vector<std::vector<juce::Point<float>>> strips;
    };

    // Built once for the whole file and only read through getPosition, whose phase comes from the
    // caller.
    const auto presets = qev::createMotionPresets();

    // Maps a 1-based preset number to its vector slot, so path (1) is presets[0], the circle; the
    // number must be 1 to 16.
    qev::motionPreset& path (int index) { return *presets[(size_t) index - 1]; }
}

TEST (MotionPaths, NamesInPresetOrder)
{
    const char* names[] = { "Circle Around Head", "Wide Oval",           "Long Oval",          "Front auto-pan near",
                            "Front auto-pan far", "Rear auto-pan near",  "Rear auto-pan far",  "Left auto-pan near",
                            "Left auto-pan far",  "Right auto-pan near", "Right auto-pan far", "Square",
                            "Angle-pan F/R",      "Angle-pan F/L",       "Angle-pan R/L",      "Angle-pan R/R" };
    // Checked with ASSERT first because the loop below reads 16 entries.
    ASSERT_EQ (presets.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (presets[(size_t) i]->name, names[i]);
        // Every preset starts at phase 0, compared exactly.
        EXPECT_EQ (presets[(size_t) i]->phase, 0.0);
    }
}

TEST (MotionPaths, PositionsAtFixedPhases)
{
    // The preset number, phase, room width and length in metres, scale, and the expected x and z;
    // the z is compared with the returned point's y.
    struct Case
    {
        int index;
        double phase;
        float width, length, scale;
        float x, z;
    };
    // Worked circle rows: width 12 is the shorter side, half is 6, radius (6 - 1) * 0.5 + 1 = 3.5,
    // so phase 0 gives x 3.5 and phase 0.25 gives z -3.5. Phase 0.7475 is the phase the
    // tempo-locked state test reaches. Square rows use side 0.17 * 12 = 2.04, half 1.02. Phase
    // -0.25 matches 0.75, so phases wrap.
    const Case cases[] = {
        // clang-format off
        { 1, 0.0,     12, 18, 0.5f, 3.5f, 0.0f },        // r = (6 - 1) * 0.5 + 1
        { 1, 0.25,    12, 18, 0.5f, 0.0f, -3.5f },       // behind the listener
        { 1, 0.7475,  12, 18, 0.5f, -0.05498f, 3.49957f },
        { 1, 0.0,     2, 18, 0.9f, 1.0f, 0.0f },         // shorter side 2 m: radius 1 whatever the scale
        { 2, 0.0,     12, 18, 1.0f, 6.0f, 0.0f },        // wide oval swings +-6 across
        { 2, 0.75,    12, 18, 1.0f, 0.0f, 2.25f },       // and +-2.25 along
        { 3, 0.75,    12, 18, 0.5f, 0.0f, 4.5f },
        { 4, 0.0,     12, 18, 0.5f, 0.0f, 2.25f },       // line middle at phase 0
        { 5, 0.25,    12, 18, 1.0f, -6.0f, 6.75f },      // front far: z stays 0.75 l
        { 7, 0.75,    12, 18, 0.5f, 3.0f, -6.75f },
        { 8, 0.25,    12, 18, 0.5f, -1.5f, -4.5f },      // left near: x = -w/4
        { 11, 0.75,   12, 18, 0.5f, 4.5f, 4.5f },
        { 12, 0.0,    12, 18, 0.1f, -1.02f, 1.02f },     // side 0.17 * 12: front-left corner
        { 12, -0.25,  12, 18, 0.1f, -1.02f, -1.02f },    // same as phase 0.75
        { 12, 0.75,   12, 18, 0.1f, -1.02f, -1.02f },
        { 12, 0.125,  12, 18, 0.5f, 0.0f, 3.0f },        // middle of the front side
        { 13, 0.25,   12, 18, 0.5f, 3.35f, 4.85f },      // outer point, e = -1.3
        { 13, 0.75,   12, 18, 0.5f, 1.0f, 1.0f },        // inner corner
        { 13, 0.25,   12, 18, 0.8f, 5.0f, 7.4f },        // e = -1.0 from k = 0.8 on
        { 14, 0.25,   12, 18, 0.5f, -3.35f, 4.85f },
        { 15, 0.25,   12, 18, 0.5f, -3.35f, -4.85f },
        { 16, 0.25,   12, 18, 0.5f, 3.35f, -4.85f },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        // The point carries the across position in x and the along position in y.
        const auto p = path (c.index).getPosition (c.phase, c.width, c.length, c.scale);
        // The tolerance of 2e-5 leaves room for float rounding in the trigonometry.
        EXPECT_NEAR (p.x, c.x, 2e-5f) << "path " << c.index << " phase " << c.phase;
        EXPECT_NEAR (p.y, c.z, 2e-5f) << "path " << c.index << " phase " << c.phase;
    }
}

TEST (MotionPaths, DrawingPointCountsAndStrips)
{
    struct Case
    {
        int index;
        size_t strips;
        size_t pointsPerStrip;
    };
    // The closed curves come as a single strip: circle 91 points, ovals 101, square 200. The line
    // pans come as three strips of two points each, and the angle pans as one two-point segment.
    const Case cases[] = {
        { 1, 1, 91 }, { 2, 1, 101 }, { 3, 1, 101 }, { 12, 1, 200 }, { 4, 3, 2 },
        { 7, 3, 2 },  { 9, 3, 2 },   { 10, 3, 2 },  { 13, 1, 2 },   { 16, 1, 2 },
    };
    for (const auto& c : cases)
    {
        // New presets for each case, so no drawing cached by an earlier call is returned.
        auto fresh = qev::createMotionPresets();
        RecordingRenderer renderer;
        fresh[(size_t) c.index - 1]->draw (&renderer, 12.0f, 18.0f, 0.5f);
        ASSERT_EQ (renderer.strips.size(), c.strips) << c.index;
        for (const auto& strip : renderer.strips)
            EXPECT_EQ (strip.size(), c.pointsPerStrip) << c.index;
        // Only strips longer than two points are closed curves; two-point strips are open
        // segments.
        if (c.pointsPerStrip > 2) // closed curves end where they start
        {
            EXPECT_NEAR (renderer.strips[0].front().x, renderer.strips[0].back().x, 1e-5f) << c.index;
            EXPECT_NEAR (renderer.strips[0].front().y, renderer.strips[0].back().y, 1e-5f) << c.index;
        }
    }
}

TEST (MotionPaths, LineAndAnglePanDrawingsAreMirroredInScene)
{
    auto fresh = qev::createMotionPresets();
    RecordingRenderer renderer;

    // fresh[7] is preset 8. Its position has x = -1.5 at scale 0.5, but the drawing puts the line
    // at x = +1.5, so the x sign is flipped for the scene.
    fresh[7]->draw (&renderer, 12.0f, 18.0f, 0.5f); // left near: position x = -1.5, drawn at +1.5
    ASSERT_EQ (renderer.strips.size(), 3u);
    auto expectPoint = [] (juce::Point<float> actual, float x, float z)
    {
        EXPECT_NEAR (actual.x, x, 1e-6f);
        EXPECT_NEAR (actual.y, z, 1e-6f);
    };
    expectPoint (renderer.strips[0][0], 1.5f, -4.5f);
    expectPoint (renderer.strips[0][1], 1.5f, 4.5f);
    // The second and third strips sit 0.1 either side of the main line, at x 1.6 and 1.4.
    expectPoint (renderer.strips[1][0], 1.6f, -4.5f);
    expectPoint (renderer.strips[2][1], 1.4f, 4.5f);

    renderer.strips.clear();
    // fresh[12] is preset 13, whose positions have positive x. Its segment runs from (-1, 1) to
    // (-0.5 * 12 * 0.13, 0.5 * 18 * 0.13) = (-0.78, 1.17), mirrored in x, with scale 0.1 raised to
    // 0.13.
    fresh[12]->draw (&renderer, 12.0f, 18.0f, 0.1f); // angle pan F/R, scale below 0.13 uses 0.13
    ASSERT_EQ (renderer.strips.size(), 1u);
    EXPECT_EQ (renderer.strips[0][0], juce::Point<float> (-1.0f, 1.0f));
    EXPECT_NEAR (renderer.strips[0][1].x, -0.5f * 12.0f * 0.13f, 1e-6f);
    EXPECT_NEAR (renderer.strips[0][1].y, 0.5f * 18.0f * 0.13f, 1e-6f);
}

TEST (MotionPaths, DrawingIsCachedUntilTheRoomOrScaleChanges)
{
    auto fresh = qev::createMotionPresets();
    auto& circle = *fresh[0];
    RecordingRenderer renderer;

    circle.draw (&renderer, 12.0f, 18.0f, 0.5f);
    // The address of the cached buffer; a second draw with the same room and scale must keep it,
    // which shows nothing was rebuilt.
    const auto* cached = circle.points.data();
    circle.draw (&renderer, 12.0f, 18.0f, 0.5f);
    EXPECT_EQ (circle.points.data(), cached);
    EXPECT_EQ (renderer.strips[0], renderer.strips[1]);

    // Width 20 makes 18 the shorter side: half 9, radius (9 - 1) * 0.5 + 1 = 5, which is the first
    // point's x at phase 0.
    circle.draw (&renderer, 20.0f, 18.0f, 0.5f);
    EXPECT_NEAR (renderer.strips[2][0].x, (9.0f - 1.0f) * 0.5f + 1.0f, 1e-5f);
    EXPECT_EQ (circle.phase, 0.0); // drawing never touches the phase
}
