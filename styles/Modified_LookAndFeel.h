// Stand-in until the drawn styles arrive: the class, its bases and what the
// panels rely on of it, drawing as the framework does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The general style: dials, sliders, buttons and combo boxes of the panels. */
    class Modified_LookAndFeel : public Component,
                                 public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel() = default;
    };
}
