#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's distance-scale dial, bound to "distScaler". */
class distanceScalerSlider : public juce::Slider
{
public:
    explicit distanceScalerSlider (const juce::String& name) : juce::Slider (name) {}

    /** At the end of a user gesture the cartesian dials' minimum-distance
        rule runs again for the new scale; nothing outside the window or
        without its cartesian panel. */
    void stoppedDragging() override;
};
