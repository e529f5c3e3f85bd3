// Stand-in until the drawn styles arrive: the class, its bases and what the
// panels rely on of it, drawing as the framework does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The level meters' and peak read-outs' style; its bar colour is fixed
        at construction. */
    class Meters_LookAndFeel : public Component,
                               public LookAndFeel_V4
    {
    public:
        Meters_LookAndFeel() = default;

        juce::Colour meterColour { 0xff329731 };
    };
}
