#include "styles/Meters_LookAndFeel.h"

namespace juce
{
    namespace
    {
        // The meter's fixed pixel row where the bar starts shading to red,
        // the same on the regular and the high-resolution meters.
        constexpr float splitRow = 81.0f;
        constexpr float barCorner = 3.0f;
    }

    Meters_LookAndFeel::Meters_LookAndFeel() : meterColour (0xff329731) {}

    void Meters_LookAndFeel::drawLinearSlider (Graphics& g, int x, int, int width, int height, float sliderPos, float,
                                               float maxSliderPos, Slider::SliderStyle, Slider& slider)
    {
        // Nothing at the -50 dB floor (nor for a value that is not a number).
        if (! (slider.getValue() > -50.0))
            return;

        const float fx = (float) x, fw = (float) width, fh = (float) height;
        g.setColour (meterColour);

        if (sliderPos > splitRow)
        {
            g.fillRoundedRectangle (fx, sliderPos + 2.0f, fw, jmax (0.0f, fh - sliderPos), barCorner);
            return;
        }

        g.fillRoundedRectangle (fx, splitRow - 2.0f, fw, fh - (splitRow - 3.0f), barCorner);

        g.setGradientFill (ColourGradient (meterColour, fx, splitRow, Colour (0xffff0000), fx, maxSliderPos, false));
        const Rectangle<float> loudPart (fx, sliderPos - 1.0f, fw, splitRow + 2.0f - sliderPos);
        // Twice: the second fill deepens the anti-aliased edges.
        g.fillRoundedRectangle (loudPart, barCorner);
        g.fillRoundedRectangle (loudPart, barCorner);
    }

    void Meters_LookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool, bool)
    {
        g.setColour (button.findColour (TextButton::buttonColourId));
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 2.0f);
    }

    void Meters_LookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool)
    {
        g.setFont (12.0f);
        g.setColour (button.findColour (TextButton::textColourOnId));
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), Justification::centred,
                          1, 0.0f);
    }
}
