// Stand-in until the drawn styles arrive: the class, its bases and what the
// panels rely on of it, drawing as the framework does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The high-resolution twin of the motion dial style: 17-point slider text boxes. */
    class Modified_LookAndFeel6 : public Component,
                                  public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel6() = default;

        Label* createSliderTextBox (Slider& slider) override
        {
            auto* box = LookAndFeel_V2::createSliderTextBox (slider);
            box->setFont (Font (17.0f, Font::plain));
            return box;
        }
    };
}
