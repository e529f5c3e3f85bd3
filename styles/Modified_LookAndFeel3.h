// Stand-in until the drawn styles arrive: the class, its bases and what the
// panels rely on of it, drawing as the framework does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The motion panel's dial style in the regular size. */
    class Modified_LookAndFeel3 : public Component,
                                  public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel3() = default;
    };
}
