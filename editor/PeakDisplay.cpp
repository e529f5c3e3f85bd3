/*
 * Turns two meters into a button read-out on a 100 ms timer. Each tick takes the louder meter,
 * raises the hold to it and calls updateText. updateText shows the hold when tickCount is a
 * multiple of ten and then restarts the hold. A click zeroes tickCount, so the next tick refreshes
 * the text.
 */
#include "editor/PeakDisplay.h"

#include <cmath>

namespace qev
{
    namespace
    {
        constexpr int tickIntervalMs = 100;
        constexpr int ticksPerRefresh = 10;
        constexpr double floorDb = -49.99;
    }

    PeakDisplay::PeakDisplay (Meters& first, Meters& second) : firstMeter (first), secondMeter (second)
    {
        setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        onClick = [this]
        {
            tickCount = 0;
            setColours();
        };
        tickCount = 0;
        currentPeak = heldPeak = louderLevel();
        updateText();
        setColours();
        setLookAndFeel (&look);
        startTimer (tickIntervalMs);
    }

    PeakDisplay::~PeakDisplay()
    {
        stopTimer();
        setLookAndFeel (nullptr);
    }

    void PeakDisplay::setColours()
    {
        setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        setColour (juce::TextButton::buttonColourId, juce::Colours::red.withAlpha ((juce::uint8) 0));
    }

    double PeakDisplay::louderLevel() const
    {
        return firstMeter.getValue() > secondMeter.getValue() ? firstMeter.getValue() : secondMeter.getValue();
    }

    // Example: -3.456 gives -34.56, which rounds to -35 and shows as -3.5.
    juce::String PeakDisplay::levelText (double decibels) { return juce::String (std::round (decibels * 10.0) / 10.0); }

    void PeakDisplay::timerCallback()
    {
        currentPeak = louderLevel();
        if (currentPeak > heldPeak)
            heldPeak = currentPeak;
        updateText();
        // Counted after updateText, so the ticks counted 0, 10, 20 and so on refresh; the
        // constructor's call also sees 0.
        ++tickCount;
    }

    void PeakDisplay::updateText()
    {
        // setButtonText repaints only when the text changes.
        if (currentPeak <= floorDb)
        {
            // The early return skips the hold reset, so a peak held before silence still counts
            // once sound returns.
            setButtonText ("-Inf");
            return;
        }
        if (currentPeak >= 0.0)
            heldPeak = 0.0;
        if (tickCount % ticksPerRefresh == 0)
        {
            setButtonText (levelText (heldPeak));
            heldPeak = currentPeak;
        }
    }
}
