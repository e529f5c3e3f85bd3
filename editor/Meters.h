#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "styles/Meters_LookAndFeel.h"

namespace qev
{
    /** A level meter: a slider over -50..0 dB (continuous) drawn as a bar in
        its own meter style, which it installs on itself and clears again
        before the style goes. The master panel sets its value. */
    class Meters : public juce::Slider
    {
    public:
        Meters();
        ~Meters() override;

    private:
        juce::Meters_LookAndFeel look;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meters)
    };
}
