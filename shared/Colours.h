// The colours the editor and its panels draw with. The scene view's own
// palette entries join these when the scene arrives, with the same names.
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
