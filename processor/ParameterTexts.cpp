/*
 * Implements the room-terms text conversions. To-text multiplies the stored value by the distance
 * scale and clamps it for display. From-text reads the typed number through readNumber, divides it
 * by the scale and clamps the result to the stored range.
 */
#include "processor/ParameterTexts.h"

#include <algorithm>
#include <cmath>

namespace qev::paramtext
{
    namespace
    {
        constexpr float positionLimit = 150.0f;
        constexpr float smallestDistance = 0.1f;
        constexpr float largestDistanceWithoutEditor = 40.0f;

        juce::String twoDecimals (double value) { return juce::String::formatted ("%.2f", value); }
    }

    double readNumber (const juce::String& text)
    {
        const double number = text.removeCharacters ("m").getDoubleValue();
        return std::isfinite (number) ? number : 0.0;
    }

    juce::String positionToText (float value, float distanceScale, float roomDimension)
    {
        // The bounds are half the room each way, capped at 150: value 10 at scale 2 in a room of
        // 12 gives t = 20, bounded to 6, so the text is 6.00.
        const float lo = std::max (-roomDimension / 2.0f, -positionLimit);
        const float hi = std::min (positionLimit, roomDimension / 2.0f);
        const float t = value * distanceScale;
        return twoDecimals (t < lo ? lo : std::min (hi, t));
    }

    float positionFromText (const juce::String& text, float distanceScale)
    {
        const double v = readNumber (text) / (double) distanceScale;
        return (float) juce::jlimit ((double) -positionLimit, (double) positionLimit, v);
    }

    juce::String distanceToText (float value, float distanceScale, float editorBound)
    {
        float bound = largestDistanceWithoutEditor;
        if (editorBound > 0.0f)
            bound = std::max (smallestDistance, (float) ((double) editorBound * (double) distanceScale));

        const float t = value * distanceScale;
        return twoDecimals (t < smallestDistance ? smallestDistance : std::min (bound, t));
    }

    float distanceFromText (const juce::String& text, float distanceScale, float editorBound)
    {
        // This bound is in stored units, not scaled: "15 m" at scale 0.5 with an editor bound of
        // 20 gives 30, clamped to 20, which displays as 10.00.
        const double bound = editorBound > 0.0f ? editorBound : largestDistanceWithoutEditor;
        const double v = readNumber (text) / (double) distanceScale;
        return (float) (v < smallestDistance ? smallestDistance : std::min (bound, v));
    }

    juce::String switchToText (float value) { return value < 0.5f ? "Off" : "On"; }

    float switchFromText (const juce::String& text) { return text == "On" ? 1.0f : 0.0f; }
}
