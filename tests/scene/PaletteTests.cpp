// The palette as JUCE colours and vectors: each equals its plain value, and
// the derived entries are what juce::Colour's own darker, brighter and
// withAlpha make of their bases.
#include "shared/Palette.h"

#include <gtest/gtest.h>

namespace
{

    namespace gl = qev::colours::gl;

    // One palette entry beside the juce::Colour expression it is derived from and its plain packed
    // value; name only labels failures.
    struct DerivedCase
    {
        const char* name;
        // derivedByJuce is computed when the test runs, from the base entry through juce::Colour
        // itself, so it follows JUCE's own arithmetic rather than a copy of it.
        juce::Colour entry, derivedByJuce;
        // Packed ARGB, compared with getARGB() of both colours.
        juce::uint32 plain;
    };

    // Both the palette entry and JUCE's derivation must equal the plain value, so a change to a
    // base colour, a factor or a plain constant fails here unless all three agree.
    TEST (Palette, DerivedColoursFollowJuceColour)
    {
        // Not every case is a derivation: some check that an entry is a named JUCE colour or
        // another entry (qevBlue is cube); withAlpha with a uint8 sets the alpha byte directly,
        // e.g. 0xcc.
        const DerivedCase cases[] = {
            { "grid", gl::grid, gl::cube.darker (0.8f), qev::plain::colours::gl::grid },
            { "gridDim", gl::gridDim, gl::cube.darker (1.75f), qev::plain::colours::gl::gridDim },
            { "xArrowHovered", gl::xArrowHovered, gl::xArrow.brighter (0.8f), qev::plain::colours::gl::xArrowHovered },
            { "yArrowHovered", gl::yArrowHovered, gl::yArrow.brighter (0.8f), qev::plain::colours::gl::yArrowHovered },
            { "zArrowHovered", gl::zArrowHovered, gl::zArrow.brighter (0.8f), qev::plain::colours::gl::zArrowHovered },
            { "xArrowHooked", gl::xArrowHooked, gl::base::gizmoHooked.withAlpha ((juce::uint8) 0xcc),
              qev::plain::colours::gl::xArrowHooked },
            { "yzPlane", gl::yzPlane, gl::xArrow.withAlpha ((juce::uint8) 0x59), qev::plain::colours::gl::yzPlane },
            { "xzPlane", gl::xzPlane, gl::yArrow.withAlpha ((juce::uint8) 0x59), qev::plain::colours::gl::xzPlane },
            { "xyPlane", gl::xyPlane, gl::zArrow.withAlpha ((juce::uint8) 0xf2), qev::plain::colours::gl::xyPlane },
            { "xyPlaneHovered", gl::xyPlaneHovered, gl::zArrowHovered.withAlpha ((juce::uint8) 0x59),
              qev::plain::colours::gl::xyPlaneHovered },
            { "speaker::backPlate", gl::speaker::backPlate, gl::base::speaker.withAlpha ((juce::uint8) 0x4c),
              qev::plain::colours::gl::speaker::backPlate },
            { "speaker::cone", gl::speaker::cone, gl::base::speaker.withAlpha ((juce::uint8) 0x99),
              qev::plain::colours::gl::speaker::cone },
            { "light0::ambient", gl::light0::ambient, juce::Colours::whitesmoke,
              qev::plain::colours::gl::light0::ambient },
            { "qevBlue", qev::colours::qevBlue, gl::cube, qev::plain::colours::qevBlue },
            { "menu::selectorList", qev::colours::menu::selectorList, juce::Colours::yellow,
              qev::plain::colours::menu::selectorList },
            { "menu::helpBackground", qev::colours::menu::helpBackground, juce::Colours::darkgrey,
              qev::plain::colours::menu::helpBackground },
        };
        for (const DerivedCase& c : cases)
        {
            // Without the trace every failing iteration would report the same source line.
            SCOPED_TRACE (c.name);
            EXPECT_EQ (c.entry.getARGB(), c.plain);
            // Checking each side against plain, not against each other, shows which one drifted.
            EXPECT_EQ (c.derivedByJuce.getARGB(), c.plain);
        }
    }

    // The vectors must equal the plain positions exactly, component by component, so the
    // conversion may only copy the floats.
    TEST (Palette, SceneDefaultsAsVectors)
    {
        const std::pair<juce::Vector3D<float>, qev::plain::cfg::gl::Position> cases[] = {
            { qev::cfg::gl::camera::defaults::pos, qev::plain::cfg::gl::camera::defaults::pos },
            { qev::cfg::gl::camera::defaults::lookAt, qev::plain::cfg::gl::camera::defaults::lookAt },
            { qev::cfg::gl::light1::position, qev::plain::cfg::gl::light1::position },
            { qev::cfg::gl::light2::position, qev::plain::cfg::gl::light2::position },
        };
        for (const auto& [vector, plain] : cases)
        {
            EXPECT_EQ (vector.x, plain.x);
            EXPECT_EQ (vector.y, plain.y);
            EXPECT_EQ (vector.z, plain.z);
        }
        // Pins one value to a literal, so a change made to both sides alike still fails.
        EXPECT_EQ (qev::cfg::gl::camera::defaults::pos.z, -0.675f);
    }

} // namespace
