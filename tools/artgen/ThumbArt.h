#pragma once

// The two slider thumbs: a 40 x 40 capsule with a hollow slot, lying flat
// (for vertical sliders) or standing upright (for horizontal sliders).

#include <juce_graphics/juce_graphics.h>

namespace qev::artgen
{
    juce::Image drawSliderThumb (bool upright);
}
