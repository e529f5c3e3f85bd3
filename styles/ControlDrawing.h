// Drawing that the base and panel control styles share besides the dial
// (linear sliders with thumb pictures, shaded buttons and their text), and
// the larger slider text box of the high-resolution twins. The thumb
// pictures are in styles/SliderThumbs.h.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev::styles
{
    /** Bar styles: a track-colour rectangle up to the value. Other styles: a
        dark round-ended track and the thumb picture centred on the value
        point, unscaled (verticalThumb on vertical sliders). */
    void drawThumbLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider, const juce::Image& verticalThumb,
                                const juce::Image& horizontalThumb);

    /** A square-cornered shaded button in its background colour, paler
        while disabled, contrasted while highlighted or pressed. */
    void drawShadedButtonBackground (juce::Graphics& g, juce::Button& button, juce::Colour background, bool highlighted,
                                     bool down);

    /** Fills the outline with a vertical shade of the colour and edges it. */
    void drawShadedButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float height);

    /** The button's text in "Source Sans Pro" at the given height, centred
        on at most two lines, half transparent while disabled. */
    void drawStyledButtonText (juce::Graphics& g, juce::TextButton& button, float fontHeight);

    /** Gives a slider's text box the 17 px font of the high-resolution size. */
    juce::Label* withLargeTextBoxFont (juce::Label* textBox);
}
