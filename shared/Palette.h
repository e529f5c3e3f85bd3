// The colours of the editor and the scene view (qev::colours) and the scene's
// default camera and light positions (qev::cfg::gl), as the JUCE types their
// users draw with. Every value comes from shared/PaletteValues.h, which
// holds the same names as plain numbers for code without JUCE. A colour
// reaches a shader as four floats, each ARGB byte divided by 255.
#pragma once

#include <juce_opengl/juce_opengl.h>

#include "shared/PaletteValues.h"

namespace qev
{

    namespace detail
    {
        // Copies the three fields of a plain Position into a juce::Vector3D in the same order, so
        // the plain scene coordinates (metres, y up, z towards the front, the listener at the
        // origin) pass through unchanged.
        inline juce::Vector3D<float> toVector (plain::cfg::gl::Position p) { return { p.x, p.y, p.z }; }
    }

    namespace cfg::gl
    {
        namespace camera::defaults
        {
            // Because toVector is not constexpr, these vectors are set when the program starts
            // rather than at compile time. Since they are const at namespace scope, each file that
            // includes this header gets its own copy. Worked example: pos (0, 0.225, -0.675)
            // facing (0, 0.175, 0) puts the camera 0.675 m behind the listener and 0.05 m above
            // the point it faces, so it looks slightly down.
            const juce::Vector3D<float> pos = detail::toVector (plain::cfg::gl::camera::defaults::pos);
            const juce::Vector3D<float> lookAt = detail::toVector (plain::cfg::gl::camera::defaults::lookAt);
        } // namespace camera::defaults

        namespace light1
        {
            // Light 1 sits at (-5, 0.5, -4) and light 2 at (5, 0.5, 2). They are on opposite sides
            // along x, light 1 behind the listener and light 2 ahead, both 0.5 m up.
            const juce::Vector3D<float> position = detail::toVector (plain::cfg::gl::light1::position);
        }

        namespace light2
        {
            const juce::Vector3D<float> position = detail::toVector (plain::cfg::gl::light2::position);
        }
    } // namespace cfg::gl

    namespace colours
    {
        // Each colour is built straight from its 32-bit ARGB word. For example, qevBlue has the
        // same word as gl::cube and gl::base::zAxis, so all three draw alike.
        const juce::Colour qevBlue { plain::colours::qevBlue };
        const juce::Colour distanceScalerActive { plain::colours::distanceScalerActive };

        namespace menu
        {
            const juce::Colour text { plain::colours::menu::text };
            const juce::Colour selectorBackground { plain::colours::menu::selectorBackground };
            const juce::Colour selectorArrow { plain::colours::menu::selectorArrow };
            const juce::Colour selectorOutline { plain::colours::menu::selectorOutline };
            const juce::Colour selectorList { plain::colours::menu::selectorList };
            const juce::Colour helpBackground { plain::colours::menu::helpBackground };
            const juce::Colour helpHighlight { plain::colours::menu::helpHighlight };
        } // namespace menu

        namespace gl
        {
            namespace base
            {
                const juce::Colour xAxis { plain::colours::gl::base::xAxis };
                const juce::Colour yAxis { plain::colours::gl::base::yAxis };
                const juce::Colour zAxis { plain::colours::gl::base::zAxis };
                const juce::Colour gizmoHooked { plain::colours::gl::base::gizmoHooked };
                const juce::Colour speaker { plain::colours::gl::base::speaker };
            } // namespace base

            const juce::Colour background { plain::colours::gl::background };
            const juce::Colour cube { plain::colours::gl::cube };
            // The derived words are computed in PaletteValues.h. For grid, darker(cube, 0.8)
            // multiplies each channel by 1/1.8 and truncates: 29, 78, 191 become 16, 43, 106,
            // giving 0xff102b6a. For gridDim the factor is 1/2.75, giving 10, 28, 69, which is
            // 0xff0a1c45.
            const juce::Colour grid { plain::colours::gl::grid };
            const juce::Colour gridDim { plain::colours::gl::gridDim };
            const juce::Colour scale { plain::colours::gl::scale };

            namespace motion
            {
                const juce::Colour line { plain::colours::gl::motion::line };
            }

            namespace speaker
            {
                // All five parts are the base speaker colour with only the alpha changed. As a
                // shader sees them, 0x4c is about 0.30, 0x66 is 0.40 and 0x99 is 0.60, so the
                // plates are the most transparent.
                const juce::Colour backPlate { plain::colours::gl::speaker::backPlate };
                const juce::Colour frontPlate { plain::colours::gl::speaker::frontPlate };
                const juce::Colour voiceCoil { plain::colours::gl::speaker::voiceCoil };
                const juce::Colour dustCap { plain::colours::gl::speaker::dustCap };
                const juce::Colour cone { plain::colours::gl::speaker::cone };
            } // namespace speaker

            namespace light0
            {
                // Only light0 defines ambient and specular colours, and it has no position here.
                // Lights 1 and 2 have a position and a diffuse colour only.
                const juce::Colour ambient { plain::colours::gl::light0::ambient };
                const juce::Colour diffuse { plain::colours::gl::light0::diffuse };
                const juce::Colour specular { plain::colours::gl::light0::specular };
            } // namespace light0

            namespace light1
            {
                const juce::Colour diffuse { plain::colours::gl::light1::diffuse };
            }

            namespace light2
            {
                const juce::Colour diffuse { plain::colours::gl::light2::diffuse };
            }

            const juce::Colour xArrow { plain::colours::gl::xArrow };
            const juce::Colour yArrow { plain::colours::gl::yArrow };
            const juce::Colour zArrow { plain::colours::gl::zArrow };
            // Hovered arrows are brighter(axis, 0.8): each channel c becomes 255 - (255 - c)/1.8,
            // truncated. For xAxis, red 213 becomes 231 (0xe7), one byte of 0xffe7bdaf.
            const juce::Colour xArrowHovered { plain::colours::gl::xArrowHovered };
            const juce::Colour yArrowHovered { plain::colours::gl::yArrowHovered };
            const juce::Colour zArrowHovered { plain::colours::gl::zArrowHovered };
            const juce::Colour xArrowHooked { plain::colours::gl::xArrowHooked };
            const juce::Colour yArrowHooked { plain::colours::gl::yArrowHooked };
            const juce::Colour zArrowHooked { plain::colours::gl::zArrowHooked };
            // Each plane takes the colour of the axis perpendicular to it. The yz and xz planes
            // use alpha 0x59 (about 0.35), while the xy plane is nearly opaque at 0xf2.
            const juce::Colour yzPlane { plain::colours::gl::yzPlane };
            const juce::Colour xzPlane { plain::colours::gl::xzPlane };
            const juce::Colour xyPlane { plain::colours::gl::xyPlane };
            const juce::Colour yzPlaneHovered { plain::colours::gl::yzPlaneHovered };
            const juce::Colour xzPlaneHovered { plain::colours::gl::xzPlaneHovered };
            // The hovered xy plane drops to alpha 0x59 from its resting 0xf2, so it grows more
            // transparent under the pointer.
            const juce::Colour xyPlaneHovered { plain::colours::gl::xyPlaneHovered };
            const juce::Colour yzPlaneHooked { plain::colours::gl::yzPlaneHooked };
            const juce::Colour xzPlaneHooked { plain::colours::gl::xzPlaneHooked };
            // The hooked planes share the hooked arrows' colour, gizmoHooked at alpha 0xcc.
            const juce::Colour xyPlaneHooked { plain::colours::gl::xyPlaneHooked };
        } // namespace gl
    }     // namespace colours

} // namespace qev
