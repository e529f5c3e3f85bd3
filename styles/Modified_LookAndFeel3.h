#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The motion dial style of the regular window size: the motion panel's dials
        (the panel dial with a larger knob and a shorter bar). Everything else
        is the framework's.

        The component side draws nothing; owners install the object with
        setLookAndFeel and clear it before the object dies. */
    class Modified_LookAndFeel3
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel3() = default;

        void resized() override {}

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
    };
}
