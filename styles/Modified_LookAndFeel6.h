#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The high-resolution twin of the motion dial style: the same dial and a
        17 px slider text box.

        The component side draws nothing; owners install the object with
        setLookAndFeel and clear it before the object dies. */
    class Modified_LookAndFeel6
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel6() = default;

        void resized() override {}

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
        Label* createSliderTextBox (Slider&) override;
    };
}
