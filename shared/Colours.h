// The brand blue that the editor's panels, the dial styles and the scene view
// draw with. Only this entry of the palette is here for now: the full
// qev::colours palette (scene colours and defaults) replaces this header when
// the two are brought together, with the same name and value.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qev::colours
{
    const juce::Colour qevBlue { 0xff1d4ebf };
}
