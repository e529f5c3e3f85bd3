#pragma once

// What the style tests share: the seven styles by name, dials and controls
// drawn headless into images, and image comparisons.

#include "tests/support/GuiTestSupport.h"

#include <functional>
#include <memory>

namespace qev::test
{
    enum class StyleId
    {
        base,        // juce::Modified_LookAndFeel
        panel,       // juce::Modified_LookAndFeel2
        motion,      // juce::Modified_LookAndFeel3
        baseHiRes,   // juce::Modified_LookAndFeel4
        panelHiRes,  // juce::Modified_LookAndFeel5
        motionHiRes, // juce::Modified_LookAndFeel6
        meters       // juce::Meters_LookAndFeel
    };

    const char* styleName (StyleId);

    /** The style, after the slider thumbs have been handed over as the window does. */
    std::unique_ptr<juce::LookAndFeel> makeStyle (StyleId);

    /** The framework's default rotary range, which the window's dials keep. */
    constexpr float dialStart = juce::MathConstants<float>::pi * 1.2f;
    constexpr float dialEnd = juce::MathConstants<float>::pi * 2.8f;

    /** The value colour the tests give their dials: nothing else in a dial is red. */
    const juce::Colour valueRed (0xffff0000);
    const juce::Colour qevBlue (0xff1d4ebf);

    /** A dial of width x height drawn by the style at (margin, margin) of a
        transparent image margin pixels larger on every side, for a rotary
        slider with the value colour valueRed. */
    juce::Image drawDialImage (juce::LookAndFeel& style, int width, int height, float proportion, bool enabled,
                               int margin = 20, const std::function<void (juce::Slider&)>& prepare = {});

    /** The component painted as the framework paints it, children included. */
    juce::Image snapshot (juce::Component& component);

    /** An image of the given size with whatever draw() paints. */
    juce::Image drawInto (int width, int height, const std::function<void (juce::Graphics&)>& draw);

    /** Identical pixels: sizes and every ARGB value. The message names the first difference. */
    ::testing::AssertionResult sameImages (const juce::Image& a, const juce::Image& b);

    /** Pixels within tolerance of the colour in every channel. */
    int countNear (const juce::Image& image, juce::Colour colour, int tolerance);

    /** The most opaque pixel; inside a glyph's stroke, the text colour. */
    juce::Colour strongestPixel (const juce::Image& image);

    /** No pixel has any alpha. */
    bool fullyTransparent (const juce::Image& image);

    /** Sets a component's look-and-feel for as long as this lives, and clears it again. */
    class ScopedStyle
    {
    public:
        ScopedStyle (juce::Component& c, juce::LookAndFeel& style) : component (c)
        {
            component.setLookAndFeel (&style);
        }
        ~ScopedStyle() { component.setLookAndFeel (nullptr); }

    private:
        juce::Component& component;
        JUCE_DECLARE_NON_COPYABLE (ScopedStyle)
    };
}
