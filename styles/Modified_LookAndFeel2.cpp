/*
 * Implements the panel control style. Dials use the panelDial preset, buttons get the shaded
 * background with 11 px text, and linear sliders go through the shared thumb helper with this
 * style's own thumbs. Those thumbs are scaled 0.45 for vertical sliders and 0.6 for horizontal
 * ones, so a 40 px picture becomes 18 px and 24 px. They are taken from the handed-over pictures
 * on the first linear-slider draw after a hand-over.
 */
#include "styles/Modified_LookAndFeel2.h"

#include "styles/ControlDrawing.h"
#include "styles/DialDrawing.h"

namespace juce
{
    Modified_LookAndFeel2::Modified_LookAndFeel2() = default;

    void Modified_LookAndFeel2::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                  float sliderPosProportional, float rotaryStartAngle,
                                                  float rotaryEndAngle, Slider& slider)
    {
        qev::styles::drawDial (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider,
                               qev::styles::panelDial);
    }

    void Modified_LookAndFeel2::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        qev::styles::drawShadedButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                 shouldDrawButtonAsDown);
    }

    void Modified_LookAndFeel2::drawButtonText (Graphics& g, TextButton& button, bool, bool)
    {
        // 11 px, two less than the base style's 13 px through the same helper.
        qev::styles::drawStyledButtonText (g, button, 11.0f);
    }

    void Modified_LookAndFeel2::drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float minSliderPos, float maxSliderPos, Slider::SliderStyle style,
                                                  Slider& slider)
    {
        // Fetches and scales only while this style has no pictures; until a hand-over happens both
        // thumbs stay empty images.
        thumbs.takeHandedOver();
        qev::styles::drawThumbLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider, thumbs.vertical(), thumbs.horizontal());
    }
}
