#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev
{
    /** A dial of the cartesian panel (x, y or z of the source, in metres).
        At the end of every user gesture on it (a drag, a wheel step, a typed
        value, a double-click back to the default) it keeps the scaled source
        at least the panel's minimum distance from the listener. */
    class cartesianSlider : public juce::Slider
    {
    public:
        explicit cartesianSlider (const juce::String& name) : juce::Slider (name) {}

        /** The minimum-distance rule; does nothing outside a cartesian panel. */
        void stoppedDragging() override;
    };
}
