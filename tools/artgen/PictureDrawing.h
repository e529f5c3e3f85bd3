#pragma once

// Draws any picture of the catalogue at its own size.

#include "editor/PictureCatalogue.h"

#include <juce_graphics/juce_graphics.h>

namespace qev::artgen
{
    juce::Image drawPicture (const artwork::Picture& picture);
}
