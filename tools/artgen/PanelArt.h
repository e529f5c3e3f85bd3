#pragma once

// Background pictures: the window, the toolbar and every panel. Captions,
// dial wells and text-box slots are placed from the layout tables, so they
// sit under and over the controls the window lays over them.

#include "tools/artgen/ArtStyle.h"

#include <array>

namespace qev::artgen
{
    juce::Image drawWindowBackground (layout::SizeMode mode);
    juce::Image drawToolbarBackground (layout::SizeMode mode);

    /** Spherical or cartesian panel: three dials under their captions. */
    juce::Image drawPositionBackground (layout::SizeMode mode, const std::array<const char*, 3>& captions);

    juce::Image drawMotionBackground (layout::SizeMode mode);
    juce::Image drawSizeBackground (layout::SizeMode mode);
    juce::Image drawGainBackground (layout::SizeMode mode);
    juce::Image drawFilterBackground (layout::SizeMode mode);
    juce::Image drawHrtfBackground (layout::SizeMode mode);
    juce::Image drawMasterBackground (layout::SizeMode mode);
}
