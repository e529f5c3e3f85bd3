#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qev
{
    /** A dial of the cartesian panel (x, y or z of the source, in metres).
        At the end of every user gesture on it (a drag, a wheel step, a typed
        value, a double-click back to the default) it tells its owner, which
        has the processor keep the scaled source at least 1 m from the
        listener. */
    class cartesianSlider : public juce::Slider
    {
    public:
        explicit cartesianSlider (const juce::String& name) : juce::Slider (name) {}

        /** Set by the owner; runs as a gesture ends, before the dial's
            listeners hear of it (its parameter attachment ends the host's
            gesture there), so what it writes belongs to the gesture. */
        std::function<void()> onGestureEnding;

        void stoppedDragging() override;
    };
}
