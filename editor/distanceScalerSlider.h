#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window's distance-scale dial, bound to "distScaler". At the end of a
    user gesture on it, it tells its owner, which has the processor keep the
    scaled source at least 1 m from the listener for the new scale. */
class distanceScalerSlider : public juce::Slider
{
public:
    explicit distanceScalerSlider (const juce::String& name) : juce::Slider (name) {}

    /** Set by the owner; runs as a gesture ends, before the dial's
        listeners hear of it. */
    std::function<void()> onGestureEnding;

    void stoppedDragging() override;
};
