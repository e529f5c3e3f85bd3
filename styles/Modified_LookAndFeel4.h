#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The high-resolution twin of the base control style: the same dial and a
        17 px slider text box; everything else is the framework's (no thumb
        pictures, framework buttons and menus).

        The component side draws nothing; owners install the object with
        setLookAndFeel and clear it before the object dies. */
    class Modified_LookAndFeel4
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel4() = default;

        void resized() override {}

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
        Label* createSliderTextBox (Slider&) override;
    };
}
