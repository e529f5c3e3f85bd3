#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The level meters' and peak read-outs' style, the same in both window
        sizes: a meter (a vertical slider over -50..0 dB) shows a bar in
        meterColour that shades towards red above pixel row 81; a read-out (a
        text button) shows a rounded background in its button colour and its
        text at 12 px in its on-state text colour.

        Each meter and read-out owns one, installs it on itself and clears it
        in its destructor. */
    class Meters_LookAndFeel
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Meters_LookAndFeel();

        void paint (Graphics&) override {}
        void resized() override {}

        void drawButtonText (Graphics&, TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
        void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawLinearSlider (Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, Slider::SliderStyle, Slider&) override;

    private:
        // Set here rather than by the owner: setColour would be ambiguous
        // between the Component and the LookAndFeel bases.
        Colour meterColour;
    };
}
