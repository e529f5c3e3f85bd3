#pragma once

// Pages for a person to look at: every picture on one contact sheet, and the
// window composed from its pictures as the editor lays them out.

#include "editor/PictureCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qev::artgen
{
    struct DrawnPicture
    {
        const artwork::Picture* picture;
        juce::Image image;
    };

    /** All pictures, each captioned with its name and size, regular ones
        first, then the high-resolution ones. */
    juce::Image makeContactSheet (const std::vector<DrawnPicture>& pictures);

    /** The window of a size mode composed from the pictures: `motionAndHrtf`
        false shows the cartesian and size panels with the 3D view chosen,
        true the motion and HRTF panels with the Top view and standard quality. */
    juce::Image composeWindow (const std::vector<DrawnPicture>& pictures, layout::SizeMode mode, bool motionAndHrtf);
}
