#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "styles/SliderThumbs.h"

namespace juce
{
    /** The base control style of the regular window size, and the default
        look of every control that has none of its own: the base dial, linear
        sliders with thumb pictures, shaded buttons with "Source Sans Pro"
        text, combo boxes and popup menus with larger type.

        The component side draws nothing; owners install the object with
        setLookAndFeel and clear it before the object dies. */
    class Modified_LookAndFeel
        : public Component
        , public LookAndFeel_V4
    {
    public:
        Modified_LookAndFeel();

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
        void drawLinearSlider (Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, Slider::SliderStyle, Slider&) override;
        void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (Graphics&, TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
        void drawComboBox (Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                           int buttonH, ComboBox&) override;
        Font getComboBoxFont (ComboBox&) override;
        void drawMenuBarItem (Graphics&, int width, int height, int itemIndex, const String& itemText,
                              bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, MenuBarComponent&) override;
        void positionComboBoxText (ComboBox&, Label&) override;
        Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;

        /** Fills the outline with a vertical shade of the colour and edges it. */
        static void drawButtonShape (Graphics&, const Path& outline, Colour baseColour, float height);

    private:
        qev::styles::StyleThumbs thumbs { 0.45f, 0.45f };
    };
}
