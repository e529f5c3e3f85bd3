#pragma once

// Pictures of the window's buttons: labelled tabs and toggles, icon buttons,
// the size switch, the boost toggles, the logo and the help button.

#include "tools/artgen/ArtStyle.h"

namespace qev::artgen
{
    enum class Icon
    {
        threeD,
        side,
        front,
        top,
        zoomIn,
        zoomOut,
        reset
    };

    /** A tab or toggle: its label on a face that fills the picture, in
        capitals of the given height (0: as high as suits the picture). */
    juce::Image drawLabelButton (layout::Size size, const juce::String& label, Face face, float scale,
                                 float textHeight = 0.0f);

    /** A view, zoom or reset button: a vector icon over a small label. */
    juce::Image drawIconButton (layout::Size size, Icon icon, const juce::String& label, Face face, float scale);

    /** The size switch: arrows pointing outwards (enlarge) or inwards. */
    juce::Image drawSizeSwitch (layout::Size size, bool outwards, Face face);

    /** A boost toggle. The face and its label keep to the button's own size
        (`button`); a larger picture (the down state) is drawn centred on it,
        as the button shows it, with a glow in the margin it clips away. */
    juce::Image drawBoostToggle (layout::Size picture, layout::Size button, const juce::String& label, Face face,
                                 float scale);

    juce::Image drawLogo (layout::Size size, float scale);
    juce::Image drawHelpButton (layout::Size size);
}
