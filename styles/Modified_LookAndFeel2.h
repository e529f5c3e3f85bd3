// Stand-in until the drawn styles arrive: the class, its bases and what the
// panels rely on of it, drawing as the framework does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The wall dials' and the distance-scale dial's style in the regular size. */
    class Modified_LookAndFeel2 : public Component,
                                  public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel2() = default;
    };
}
