// The palette's plain values: the table every colour user relies on.
#include "shared/PaletteValues.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

    namespace colours = qev::plain::colours;
    namespace gl = qev::plain::colours::gl;

    // Pairs a palette constant with the 32-bit value it must hold. The name labels any failure.
    struct ColourCase
    {
        const char* name;
        // value is read from the palette, and expected is written out in this table.
        std::uint32_t value, expected;
    };

    TEST (PaletteValues, ColoursAsTheWindowAndSceneDrawThem)
    {
        // Every expected value is a literal, so a change to any entry shows up here. That includes
        // entries computed from another colour, such as the grid shades and the hovered arrows and
        // planes.
        const ColourCase cases[] = {
            { "qevBlue", colours::qevBlue, 0xff1d4ebf },
            { "distanceScalerActive", colours::distanceScalerActive, 0xffee3e41 },
            { "base::xAxis", gl::base::xAxis, 0xffd5896f },
            { "base::yAxis", gl::base::yAxis, 0xff70a288 },
            { "base::zAxis", gl::base::zAxis, 0xff1d4ebf },
            { "base::gizmoHooked", gl::base::gizmoHooked, 0xffecd15b },
            { "base::speaker", gl::base::speaker, 0xffecebe4 },
            { "background", gl::background, 0xff0f1013 },
            { "cube", gl::cube, 0xff1d4ebf },
            // cube darkened by 0.8 and 1.75, truncated: blue 191 / 1.8 = 106.1, 191 / 2.75 = 69.45.
            { "grid", gl::grid, 0xff102b6a },
            { "gridDim", gl::gridDim, 0xff0a1c45 },
            { "scale", gl::scale, 0xffcacaca },
            { "motion::line", gl::motion::line, 0xffffffff },
            { "speaker::backPlate", gl::speaker::backPlate, 0x4cecebe4 },
            { "speaker::frontPlate", gl::speaker::frontPlate, 0x4cecebe4 },
            { "speaker::voiceCoil", gl::speaker::voiceCoil, 0x66ecebe4 },
            { "speaker::dustCap", gl::speaker::dustCap, 0x99ecebe4 },
            { "speaker::cone", gl::speaker::cone, 0x99ecebe4 },
            { "light0::ambient", gl::light0::ambient, 0xfff5f5f5 },
            { "light0::diffuse", gl::light0::diffuse, 0xffecebe4 },
            { "light0::specular", gl::light0::specular, 0xffffffff },
            { "light1::diffuse", gl::light1::diffuse, 0xffc6f0ff },
            { "light2::diffuse", gl::light2::diffuse, 0xffc6f0ff },
            { "xArrow", gl::xArrow, 0xffd5896f },
            { "yArrow", gl::yArrow, 0xff70a288 },
            { "zArrow", gl::zArrow, 0xff1d4ebf },
            // Brightened by 0.8: blue of zArrow 255 - 64 / 1.8 = 219.4, truncated.
            { "xArrowHovered", gl::xArrowHovered, 0xffe7bdaf },
            { "yArrowHovered", gl::yArrowHovered, 0xffafcbbc },
            { "zArrowHovered", gl::zArrowHovered, 0xff819cdb },
            { "xArrowHooked", gl::xArrowHooked, 0xccecd15b },
            { "yArrowHooked", gl::yArrowHooked, 0xccecd15b },
            { "zArrowHooked", gl::zArrowHooked, 0xccecd15b },
            { "yzPlane", gl::yzPlane, 0x59d5896f },
            { "xzPlane", gl::xzPlane, 0x5970a288 },
            { "xyPlane", gl::xyPlane, 0xf21d4ebf },
            { "yzPlaneHovered", gl::yzPlaneHovered, 0x59e7bdaf },
            { "xzPlaneHovered", gl::xzPlaneHovered, 0x59afcbbc },
            { "xyPlaneHovered", gl::xyPlaneHovered, 0x59819cdb },
            { "yzPlaneHooked", gl::yzPlaneHooked, 0xccecd15b },
            { "xzPlaneHooked", gl::xzPlaneHooked, 0xccecd15b },
            { "xyPlaneHooked", gl::xyPlaneHooked, 0xccecd15b },
        };
        // EXPECT rather than ASSERT keeps the loop going, so one run reports every wrong entry,
        // with both values printed in hex.
        for (const ColourCase& c : cases)
            EXPECT_EQ (c.value, c.expected) << c.name << std::hex << ": 0x" << c.value << ", expected 0x" << c.expected;
    }

    // The camera and light positions are compared exactly, with no tolerance, so each component
    // must equal its float literal.
    TEST (PaletteValues, SceneDefaults)
    {
        namespace cfg = qev::plain::cfg::gl;
        // Each pair holds a configured position and the value it must equal.
        const std::pair<cfg::Position, cfg::Position> cases[] = {
            { cfg::camera::defaults::pos, { 0.0f, 0.225f, -0.675f } },
            { cfg::camera::defaults::lookAt, { 0.0f, 0.175f, 0.0f } },
            { cfg::light1::position, { -5.0f, 0.5f, -4.0f } },
            { cfg::light2::position, { 5.0f, 0.5f, 2.0f } },
        };
        // The structured binding unpacks each pair, and x, y and z are then compared one by one.
        for (const auto& [value, expected] : cases)
        {
            EXPECT_EQ (value.x, expected.x);
            EXPECT_EQ (value.y, expected.y);
            EXPECT_EQ (value.z, expected.z);
        }
    }

} // namespace
