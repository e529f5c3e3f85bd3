#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's distance-scale dial, bound to "distScaler". */
class distanceScalerSlider : public juce::Slider
{
public:
    explicit distanceScalerSlider (const juce::String& name) : juce::Slider (name) {}
};
