/*
 * Implements the base control style by handing most drawing to shared helpers in qev::styles.
 * Dials use the baseDial preset, linear sliders draw with this style's own scaled thumbs, and
 * buttons get the shaded background and styled text at 13 px. Combo boxes keep the framework's box
 * but use a 14 px font and a label inset that stays clear of the right-hand 30 px. The menu bar
 * and popup menus use larger type, and popup item sizes are worked out from that type. The thumbs
 * are taken lazily on the first linear-slider draw after a hand-over, and they are empty images
 * until one happens.
 */
#include "styles/Modified_LookAndFeel.h"

#include "styles/ControlDrawing.h"
#include "styles/DialDrawing.h"

#include <cmath>

namespace juce
{
    Modified_LookAndFeel::Modified_LookAndFeel() = default;

    void Modified_LookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                 float sliderPosProportional, float rotaryStartAngle,
                                                 float rotaryEndAngle, Slider& slider)
    {
        qev::styles::drawDial (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider,
                               qev::styles::baseDial);
    }

    void Modified_LookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                 float minSliderPos, float maxSliderPos, Slider::SliderStyle style,
                                                 Slider& slider)
    {
        // Takes the shared pictures only while this style holds none; once it has them, each later
        // draw costs just a validity check.
        thumbs.takeHandedOver();
        qev::styles::drawThumbLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider, thumbs.vertical(), thumbs.horizontal());
    }

    void Modified_LookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        qev::styles::drawShadedButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                 shouldDrawButtonAsDown);
    }

    // Static, so a caller with no instance can shade an outline through the same helper.
    void Modified_LookAndFeel::drawButtonShape (Graphics& g, const Path& outline, Colour baseColour, float height)
    {
        qev::styles::drawShadedButtonShape (g, outline, baseColour, height);
    }

    void Modified_LookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool)
    {
        // Same helper as the panel style, which passes 11 px instead.
        qev::styles::drawStyledButtonText (g, button, 13.0f);
    }

    void Modified_LookAndFeel::drawComboBox (Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                             int buttonY, int buttonW, int buttonH, ComboBox& box)
    {
        // The framework's own box: rounded, outlined, with a chevron.
        LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    }

    // positionComboBoxText also asks for this font, so the label and the box agree on size.
    Font Modified_LookAndFeel::getComboBoxFont (ComboBox&) { return Font (14.0f, Font::plain); }

    void Modified_LookAndFeel::drawMenuBarItem (Graphics& g, int width, int height, int, const String& itemText,
                                                bool isMouseOverItem, bool isMenuOpen, bool, MenuBarComponent& menuBar)
    {
        // The disabled case is checked first, so a disabled bar never shows the highlight even
        // while hovered or open; its text is drawn at half the off-state alpha.
        if (! menuBar.isEnabled())
        {
            g.setColour (menuBar.findColour (TextButton::textColourOffId).withMultipliedAlpha (0.5f));
        }
        else if (isMenuOpen || isMouseOverItem)
        {
            // Fills the whole item area before the text colour is set, so the text lands on the
            // highlight.
            g.fillAll (menuBar.findColour (TextButton::buttonOnColourId));
            g.setColour (menuBar.findColour (TextButton::textColourOnId));
        }
        else
        {
            g.setColour (menuBar.findColour (TextButton::textColourOffId));
        }

        g.setFont (30.0f);
        g.drawFittedText (itemText, 0, 0, width, height, Justification::centred, 1, 0.0f);
    }

    void Modified_LookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
    {
        // The label is inset 1 px at the left, top and bottom and ends 30 px short of the right
        // edge; a 120 x 24 box gives a label at 1, 1 sized 90 x 22.
        label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
        label.setFont (getComboBoxFont (box));
    }

    // 25 px is only the starting size; getIdealPopupMenuItemSize shrinks it to fit the standard
    // item height.
    Font Modified_LookAndFeel::getPopupMenuFont() { return Font (25.0f, Font::plain); }

    void Modified_LookAndFeel::getIdealPopupMenuItemSize (const String& text, bool isSeparator,
                                                          int standardMenuItemHeight, int& idealWidth, int& idealHeight)
    {
        if (isSeparator)
        {
            idealWidth = 50;
            // A separator is a tenth of the standard height, so 30 gives 3; with no positive
            // standard height it is 10.
            idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
            return;
        }

        auto font = getPopupMenuFont();
        // Keeps the text at most the item height divided by 1.3; a standard height of 26 lowers
        // the 25 px font to 20 px.
        if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);

        // A positive standard height wins; otherwise the height is the font height times 1.3,
        // rounded.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : roundToInt (font.getHeight() * 1.3f);
        // The margin is twice the height: text 100.2 px wide at height 26 gives 101 + 52 = 153.
        idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
    }
}
