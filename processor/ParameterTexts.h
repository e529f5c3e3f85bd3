#pragma once

#include <juce_core/juce_core.h>

/** Text conversions of the parameters that show their values in the room's
    terms. They run on whichever thread asks and change nothing. */
namespace qev::paramtext
{
    /** The leading decimal number of a text, after removing every "m" (the
        unit) and skipping leading blanks; 0 when there is none or when it is
        not finite ("nan", "inf"). */
    double readNumber (const juce::String& text);

    /** A position in metres scaled by the distance scale and bounded by half
        the room dimension (and by the +-150 m range), as "%.2f". */
    juce::String positionToText (float value, float distanceScale, float roomDimension);

    /** A typed position divided by the distance scale, clamped to +-150 m. */
    float positionFromText (const juce::String& text, float distanceScale);

    /** A distance scaled by the distance scale and bounded by 0.1 and by the
        largest distance shown (40 m, or the editor's slider bound times the
        scale), as "%.2f". editorBound <= 0 means no editor. */
    juce::String distanceToText (float value, float distanceScale, float editorBound);

    /** A typed distance divided by the distance scale, bounded by 0.1 and by
        40 m or the editor's slider bound. */
    float distanceFromText (const juce::String& text, float distanceScale, float editorBound);

    /** "Off" below 0.5, "On" otherwise. */
    juce::String switchToText (float value);

    /** 1 for exactly "On", 0 for every other text. */
    float switchFromText (const juce::String& text);
}
