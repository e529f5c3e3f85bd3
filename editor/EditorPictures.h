// The window's pictures, by number and by name.
//
// Placeholder: plain fills of the right sizes (dark backgrounds; buttons
// near-black, grey when hovered, brand blue when pressed or on) until the
// drawn artwork replaces this file's body with its accessors.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qev::pictures
{
    /** Numbered picture n, decoded once and then shared through the image
        cache; an invalid image for a number that names no picture. */
    juce::Image image (int number);

    /** The pictures that have no number: the panel backgrounds of both modes
        ("sphericalBackground", "sphericalBackgroundHiRes", ... "hrtfBackground")
        and the quality toggles ("standardQualityNormal", "highQualityOverHiRes",
        ... "standardQualityOn"). */
    juce::Image named (const juce::String& name);
}
