#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev
{
    /** A dial of the cartesian panel (x, y or z of the source, in metres). */
    class cartesianSlider : public juce::Slider
    {
    public:
        explicit cartesianSlider (const juce::String& name) : juce::Slider (name) {}
    };
}
