#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev
{
    /** The motion panel's cycle-length dial for tempo-locked motion, in bars:
        quarter, half and three-quarter bars, then whole bars up to eight. */
    class motionBeatsDial : public juce::Slider
    {
    public:
        motionBeatsDial() = default;

        /** The number at the start of the text: "3" gives 3, "1/4" gives 1. */
        double getValueFromText (const juce::String& text) override;

        /** "1/4", "1/2", "3/4", "1 Bar", "2 Bars" ... "8 Bars"; any other
            value as its number followed by " bars". */
        juce::String getTextFromValue (double value) override;

        /** Above one bar only whole bars remain: a value between two whole
            numbers n - 1 and n (n = 2 .. 8) becomes n. Other values stay. */
        static double snappedToWholeBars (double value) noexcept;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (motionBeatsDial)
    };
}
