// The palette and scene defaults as plain values: ARGB words and float
// triples, usable without JUCE. shared/Palette.h wraps each of them in the
// JUCE types the editor, the styles and the scene use (qev::colours,
// qev::cfg::gl); code without JUCE (the scene's maths, tools, tests) reads
// them here under qev::plain with the same names.
#pragma once

#include <cstdint>

namespace qev::plain
{

    using Argb = std::uint32_t;

    // Colour derivations as juce::Colour computes them: each channel in single
    // precision, truncated, alpha kept.
    namespace derive
    {
        constexpr Argb channel (Argb colour, int shift) { return (colour >> shift) & 0xffu; }

        constexpr Argb withChannels (Argb alpha, Argb red, Argb green, Argb blue)
        {
            return (alpha << 24) | (red << 16) | (green << 8) | blue;
        }

        // Each of red, green and blue times 1 / (1 + amount).
        constexpr Argb darker (Argb colour, float amount)
        {
            const float factor = 1.0f / (1.0f + amount);
            return withChannels (channel (colour, 24), (Argb) (std::uint8_t) (factor * (float) channel (colour, 16)),
                                 (Argb) (std::uint8_t) (factor * (float) channel (colour, 8)),
                                 (Argb) (std::uint8_t) (factor * (float) channel (colour, 0)));
        }

        // Each of red, green and blue moved towards 255: 255 - (255 - c) / (1 + amount).
        constexpr Argb brighter (Argb colour, float amount)
        {
            const float factor = 1.0f / (1.0f + amount);
            return withChannels (channel (colour, 24),
                                 (Argb) (std::uint8_t) (255.0f - factor * (float) (255u - channel (colour, 16))),
                                 (Argb) (std::uint8_t) (255.0f - factor * (float) (255u - channel (colour, 8))),
                                 (Argb) (std::uint8_t) (255.0f - factor * (float) (255u - channel (colour, 0))));
        }

        constexpr Argb withAlpha (Argb colour, Argb alpha) { return (colour & 0x00ffffffu) | (alpha << 24); }
    } // namespace derive

    namespace cfg::gl
    {
        // A point in scene coordinates: metres, x across the room, y up, z towards
        // the front, the listener's head at the origin.
        struct Position
        {
            float x, y, z;
        };

        namespace camera::defaults
        {
            // Where a reset puts the perspective camera, and the point it then faces.
            constexpr Position pos { 0.0f, 0.225f, -0.675f };
            constexpr Position lookAt { 0.0f, 0.175f, 0.0f };
        } // namespace camera::defaults

        namespace light1
        {
            constexpr Position position { -5.0f, 0.5f, -4.0f };
        }

        namespace light2
        {
            constexpr Position position { 5.0f, 0.5f, 2.0f };
        }
    } // namespace cfg::gl

    namespace colours
    {
        // Shared by the editor's panels and the dial styles.
        constexpr Argb qevBlue = 0xff1d4ebf;
        // Distance and position read-outs while the distance scaler is not 1.
        constexpr Argb distanceScalerActive = 0xffee3e41;

        // The menus: the room and motion path selectors (each a box that opens
        // a list) and the toolbar's help menu.
        namespace menu
        {
            constexpr Argb text = 0xffe9e9e9; // a selector's text and the help menu's items
            constexpr Argb selectorBackground = 0xff231f20;
            constexpr Argb selectorArrow = 0xff231f20; // the box's own colour: the arrow does not stand out
            constexpr Argb selectorOutline = 0xff929292;
            constexpr Argb selectorList = 0xffffff00;   // the framework's "yellow": the list a selector opens
            constexpr Argb helpBackground = 0xff555555; // the framework's "darkgrey"
            constexpr Argb helpHighlight = 0xff414141;  // the item under the pointer
        }

        namespace gl
        {
            namespace base
            {
                constexpr Argb xAxis = 0xffd5896f;
                constexpr Argb yAxis = 0xff70a288;
                constexpr Argb zAxis = 0xff1d4ebf;
                constexpr Argb gizmoHooked = 0xffecd15b;
                constexpr Argb speaker = 0xffecebe4;
            } // namespace base

            constexpr Argb background = 0xff0f1013;
            constexpr Argb cube = 0xff1d4ebf;
            constexpr Argb grid = derive::darker (cube, 0.8f);
            constexpr Argb gridDim = derive::darker (cube, 1.75f);
            constexpr Argb scale = 0xffcacaca;

            namespace motion
            {
                constexpr Argb line = 0xffffffff;
            }

            namespace speaker
            {
                constexpr Argb backPlate = derive::withAlpha (base::speaker, 0x4c);
                constexpr Argb frontPlate = derive::withAlpha (base::speaker, 0x4c);
                constexpr Argb voiceCoil = derive::withAlpha (base::speaker, 0x66);
                constexpr Argb dustCap = derive::withAlpha (base::speaker, 0x99);
                constexpr Argb cone = derive::withAlpha (base::speaker, 0x99);
            } // namespace speaker

            namespace light0
            {
                constexpr Argb ambient = 0xfff5f5f5; // the framework's "whitesmoke"
                constexpr Argb diffuse = 0xffecebe4;
                constexpr Argb specular = 0xffffffff;
            } // namespace light0

            namespace light1
            {
                constexpr Argb diffuse = 0xffc6f0ff;
            }

            namespace light2
            {
                constexpr Argb diffuse = 0xffc6f0ff;
            }

            // Drag handle: each plane takes the colour of the axis perpendicular to it.
            constexpr Argb xArrow = base::xAxis;
            constexpr Argb yArrow = base::yAxis;
            constexpr Argb zArrow = base::zAxis;
            constexpr Argb xArrowHovered = derive::brighter (xArrow, 0.8f);
            constexpr Argb yArrowHovered = derive::brighter (yArrow, 0.8f);
            constexpr Argb zArrowHovered = derive::brighter (zArrow, 0.8f);
            constexpr Argb xArrowHooked = derive::withAlpha (base::gizmoHooked, 0xcc);
            constexpr Argb yArrowHooked = derive::withAlpha (base::gizmoHooked, 0xcc);
            constexpr Argb zArrowHooked = derive::withAlpha (base::gizmoHooked, 0xcc);
            constexpr Argb yzPlane = derive::withAlpha (xArrow, 0x59);
            constexpr Argb xzPlane = derive::withAlpha (yArrow, 0x59);
            constexpr Argb xyPlane = derive::withAlpha (zArrow, 0xf2); // nearly opaque, unlike the other two
            constexpr Argb yzPlaneHovered = derive::withAlpha (xArrowHovered, 0x59);
            constexpr Argb xzPlaneHovered = derive::withAlpha (yArrowHovered, 0x59);
            constexpr Argb xyPlaneHovered = derive::withAlpha (zArrowHovered, 0x59);
            constexpr Argb yzPlaneHooked = xArrowHooked;
            constexpr Argb xzPlaneHooked = yArrowHooked;
            constexpr Argb xyPlaneHooked = zArrowHooked;
        } // namespace gl
    }     // namespace colours

    // The derived entries are binding as values; the derivations must keep them.
    static_assert (colours::gl::grid == 0xff102b6a);
    static_assert (colours::gl::gridDim == 0xff0a1c45);
    static_assert (colours::gl::xArrowHovered == 0xffe7bdaf);
    static_assert (colours::gl::yArrowHovered == 0xffafcbbc);
    static_assert (colours::gl::zArrowHovered == 0xff819cdb);
    static_assert (colours::gl::xyPlane == 0xf21d4ebf);
    static_assert (colours::gl::xyPlaneHovered == 0x59819cdb);
    static_assert (colours::gl::speaker::voiceCoil == 0x66ecebe4);

} // namespace qev::plain
