/*
 * Converts between the beats dial's bar values and their labels, and snaps values above one bar up
 * to the next whole bar.
 */
#include "editor/motionBeatsDial.h"

namespace qev
{
    double motionBeatsDial::getValueFromText (const juce::String& text) { return text.getDoubleValue(); }

    juce::String motionBeatsDial::getTextFromValue (double value)
    {
        // Exact comparisons: the dial moves in quarter bars, which doubles
        // and the parameter's floats hold exactly.
        if (value == 0.25)
            return "1/4";
        if (value == 0.5)
            return "1/2";
        if (value == 0.75)
            return "3/4";
        if (value == 1.0)
            return "1 Bar";
        for (int bars = 2; bars <= 8; ++bars)
            if (value == (double) bars)
                return juce::String (bars) + " Bars";
        return juce::String (value) + " bars";
    }

    double motionBeatsDial::snappedToWholeBars (double value) noexcept
    {
        // For example 1.25 lies in (1, 2] and becomes 2, and 2.5 becomes 3; 1.0, 0.75 and anything
        // above 8 fall through unchanged.
        for (int bars = 2; bars <= 8; ++bars)
            if ((double) (bars - 1) < value && value <= (double) bars)
                return (double) bars;
        return value;
    }
}
