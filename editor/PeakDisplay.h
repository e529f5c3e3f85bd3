#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Meters.h"
#include "styles/Meters_LookAndFeel.h"

namespace qev
{
    /** The clickable peak read-out over a pair of meters: every 100 ms it
        takes the louder meter; once a second it shows the highest level
        since the last refresh, rounded to 0.1 dB ("-Inf" at the floor). A
        click makes the next tick refresh at once and start a new hold.

        It draws in its own meter style, which it installs on itself and
        clears again before the style goes. Message thread. */
    class PeakDisplay
        : public juce::TextButton
        , public juce::Timer
    {
    public:
        PeakDisplay (Meters& first, Meters& second);
        ~PeakDisplay() override;

        /** Shows "-Inf" at the floor; on every tenth tick shows the held
            peak and starts a new hold from the present level. */
        void updateText();

        /** Every 100 ms: takes the louder meter, holds its peak, updates
            the text, counts the tick. */
        void timerCallback() override;

        /** The text every level is written with: `decibels` rounded to 0.1
            (halves away from zero), in the framework's text of a double. */
        static juce::String levelText (double decibels);

        Meters& firstMeter;
        Meters& secondMeter;

        /** The louder meter at the last tick, dB. */
        double currentPeak = 0.0;

        /** The highest level since the text was last refreshed, dB. */
        double heldPeak = 0.0;

        int tickCount = 0;

    private:
        /** The value of the louder meter (the second one on a tie). */
        double louderLevel() const;

        /** The colours every click restores. */
        void setColours();

        juce::Meters_LookAndFeel look;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakDisplay)
    };
}
