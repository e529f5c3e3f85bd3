#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "styles/SliderThumbs.h"

namespace juce
{
    /** The panel control style of the regular window size: the thin panel
        dial with its blue bar pointer, and the base style's linear sliders
        and buttons with a larger 24 px thumb on horizontal sliders and 11 px
        button text.

        The component side draws nothing; owners install the object with
        setLookAndFeel and clear it before the object dies. */
    class Modified_LookAndFeel2
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel2();

        void paint (Graphics&) override {}
        void resized() override {}

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
        void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (Graphics&, TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
        void drawLinearSlider (Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, Slider::SliderStyle, Slider&) override;

    private:
        qev::styles::StyleThumbs thumbs { 0.45f, 0.6f };
    };
}
