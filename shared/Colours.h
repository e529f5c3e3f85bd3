// The colours the window, its panels, the dial styles and the scene view draw
// with. Only the entries they use so far are here: the full qev::colours
// palette (scene colours and defaults) replaces this header when the two are
// brought together, with the same names and values.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qev::colours
{
    const juce::Colour qevBlue { 0xff1d4ebf };
    const juce::Colour distanceScalerActive { 0xffee3e41 };

    namespace gl
    {
        /** The scene's clear colour; the window fills the scene's place with
            it until the scene is shown. */
        const juce::Colour background { 0xff0f1013 };
    }
}
