/*
 * Draws the styles' buttons, button text, menu bar items, combo boxes and slider text boxes into
 * images, and checks pixels and fonts against values worked out in each test. makeStyle builds a
 * style for each StyleId, drawInto paints one callback into an image of a given size, and pixel
 * helpers such as strongestPixel, channelDistance and countNear read the result. Tests that need a
 * style attached to a component, so that the component makes its own children, use ScopedStyle.
 * The last test makes the base style the process default, destroys it, and checks what components
 * fall back to.
 */
#include "tests/styles/StyleTestSupport.h"

#include "styles/Modified_LookAndFeel.h"

#include <cmath>
#include <vector>

// Buttons, text, combo boxes, menus and slider text boxes of the styles.

namespace
{
    using qev::test::StyleId;

    const juce::Colour grey (0xff808080); // no saturation: the focus factors leave it alone
    // Pure green and pure magenta sit far apart in every channel, so the colour of the strongest
    // text pixel shows which of the two colours was used.
    const juce::Colour offText (0xff00ff00);
    const juce::Colour onText (0xffff00ff);

    //==============================================================================
    TEST (Buttons, ShadedBackgroundAlpha)
    {
        struct Case
        {
            StyleId style;
            int width, height;
            bool enabled;
            int interiorAlpha; // 0: nothing drawn at all
        };
        // Alpha times 0.9 enabled (229.5 -> 230), 0.5 disabled (127.5 -> 128);
        // a button of width or height 1 or less gets no background.
        const std::vector<Case> cases {
            // clang-format off
            { StyleId::base,  80, 24, true,  0xe6 }, { StyleId::base,  80, 24, false, 0x80 },
            { StyleId::panel, 80, 24, true,  0xe6 }, { StyleId::panel, 80, 24, false, 0x80 },
            { StyleId::base,   1, 24, true,  0 },    { StyleId::base,  80,  1, true,  0 },
            { StyleId::panel,  1, 24, true,  0 },    { StyleId::panel, 80,  1, false, 0 },
            { StyleId::base,   3,  3, true,  0xe6 },
            // clang-format on
        };
        // The 3 x 3 case is the smallest size above the cutoff, and it still gets a background.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (qev::test::styleName (c.style)) + " " + std::to_string (c.width) + "x"
                          + std::to_string (c.height) + (c.enabled ? " enabled" : " disabled"));
            auto style = qev::test::makeStyle (c.style);
            juce::TextButton button;
            button.setBounds (0, 0, c.width, c.height);
            button.setEnabled (c.enabled);
            const auto image = qev::test::drawInto (c.width, c.height,
                                                    [&] (juce::Graphics& g)
                                                    { style->drawButtonBackground (g, button, grey, false, false); });
            // Buttons 1 pixel wide or high must leave every pixel of the image untouched.
            if (c.interiorAlpha == 0)
            {
                EXPECT_TRUE (qev::test::fullyTransparent (image));
                continue;
            }
            // The centre pixel lies away from the edges, so the alpha read there is the fill's
            // alone.
            const int x = c.width / 2, y = c.height / 2;
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), c.interiorAlpha);
            // Only 24-high buttons have rows 3 and 20 to sample the shade.
            if (c.height >= 24)
            {
                // A vertical shade from the colour at the top to 0.8 of it at
                // row height - 1: 128 -> 102, so about 114 in the middle row.
                EXPECT_NEAR (image.getPixelAt (x, y).getRed(), 114, 3);
                // At row 3 the red is 128 - 26 x 3.5 / 23, about 124. At row 20 it is 128 - 26 x
                // 20.5 / 23, about 105.
                EXPECT_NEAR (image.getPixelAt (x, 3).getRed(), 125, 3);
                EXPECT_NEAR (image.getPixelAt (x, 20).getRed(), 105, 3);
            }
        }
    }

    // Hover and press must each move the centre colour by at least 8 in some channel. Pressed
    // while hovered must draw exactly as pressed alone, so down takes precedence.
    TEST (Buttons, BackgroundContrastsWhileHighlightedOrDown)
    {
        for (auto id : { StyleId::base, StyleId::panel })
        {
            SCOPED_TRACE (qev::test::styleName (id));
            auto style = qev::test::makeStyle (id);
            juce::TextButton button;
            button.setBounds (0, 0, 80, 24);
            auto middle = [&] (bool highlighted, bool down)
            {
                return qev::test::drawInto (80, 24,
                                            [&] (juce::Graphics& g)
                                            { style->drawButtonBackground (g, button, grey, highlighted, down); })
                        .getPixelAt (40, 12);
            };
            const auto plain = middle (false, false), highlighted = middle (true, false), down = middle (false, true);
            EXPECT_GE (qev::test::channelDistance (plain, highlighted), 8);
            EXPECT_GE (qev::test::channelDistance (highlighted, down), 8);
            EXPECT_GE (qev::test::channelDistance (plain, down), 16);
            EXPECT_EQ (down, middle (true, true));
        }
    }

    // drawButtonShape is called without an instance. Its last argument is the height over which
    // the shade runs.
    TEST (Buttons, ShapeIsTheStaticDrawingOfTheBaseStyle)
    {
        // A vertical shade from the colour at row 0 to the colour times 0.8
        // (0x40 -> 0x33, 0x60 -> 0x4c, 0xa0 -> 0x80) at the given height.
        const juce::Colour top (0xff4060a0), bottom (0xff334c80);
        juce::Path outline;
        // The half-pixel inset keeps the outline on pixel centres inside the 60 x 20 image.
        outline.addRectangle (0.5f, 0.5f, 59.0f, 19.0f);
        const auto image = qev::test::drawInto (
                60, 20,
                [&] (juce::Graphics& g) { juce::Modified_LookAndFeel::drawButtonShape (g, outline, top, 19.0f); });
        // Samples are compared at pixel centres. For example, row 10 lies 10.5 / 19, about 0.55,
        // of the way from top to bottom.
        for (int row : { 4, 10, 16 })
            EXPECT_TRUE (qev::test::pixelNear (image, 30, row,
                                               top.interpolatedWith (bottom, ((float) row + 0.5f) / 19.0f), 3));
        // The shape is filled fully opaque, unlike drawButtonBackground.
        EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 255);
    }

    //==============================================================================
    struct TextCase
    {
        StyleId style;
        int width, height;
        bool toggled, enabled;
    };

    TEST (Buttons, TextColourFontAndSpace)
    {
        const std::vector<TextCase> cases {
            { StyleId::base, 80, 24, false, true },  { StyleId::base, 80, 24, true, true },
            { StyleId::base, 80, 24, false, false }, { StyleId::panel, 80, 24, false, true },
            { StyleId::panel, 80, 24, true, false }, { StyleId::base, 2, 24, false, true },
            { StyleId::panel, 2, 24, true, true },
        };
        // The cases cover both styles, toggled and disabled text, and a 2-pixel button that must
        // draw no text.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (qev::test::styleName (c.style)) + " " + std::to_string (c.width)
                          + (c.toggled ? " on" : " off") + (c.enabled ? " enabled" : " disabled"));
            auto style = qev::test::makeStyle (c.style);
            juce::TextButton button ("HMH");
            button.setBounds (0, 0, c.width, c.height);
            button.setColour (juce::TextButton::textColourOffId, offText);
            button.setColour (juce::TextButton::textColourOnId, onText);
            button.setToggleState (c.toggled, juce::dontSendNotification);
            button.setEnabled (c.enabled);

            juce::Font used;
            const auto image = qev::test::drawInto (c.width, c.height,
                                                    [&] (juce::Graphics& g)
                                                    {
                                                        style->drawButtonText (g, button, false, false);
                                                        // The font is read back from the context after
                                                        // drawing, so the test checks what was actually set
                                                        // rather than what the style reports.
                                                        used = g.getCurrentFont();
                                                    });
            EXPECT_EQ (used.getTypefaceName(), "Source Sans Pro");
            // The base style sets 13-pixel text and the panel style 11-pixel text.
            EXPECT_FLOAT_EQ (used.getHeight(), c.style == StyleId::base ? 13.0f : 11.0f);

            if (c.width <= 2)
            {
                EXPECT_TRUE (qev::test::fullyTransparent (image));
                continue;
            }
            // Thin glyph stems may cover no pixel fully: the strongest pixel
            // shows the text colour, and disabled text is at most half opaque.
            const auto strongest = qev::test::strongestPixel (image);
            // Enabled text must reach an alpha above 150. Disabled text must lie above 40 and at
            // most 128, half of full opacity.
            if (c.enabled)
            {
                EXPECT_GT (strongest.getAlpha(), 150);
            }
            else
            {
                EXPECT_TRUE (strongest.getAlpha() > 40 && strongest.getAlpha() <= 128) << (int) strongest.getAlpha();
            }
            // The strongest pixel, made opaque, must be within 4 of the on colour when toggled and
            // the off colour otherwise.
            EXPECT_LE (
                    qev::test::channelDistance (strongest.withAlpha ((juce::uint8) 255), c.toggled ? onText : offText),
                    4);
        }
    }

    //==============================================================================
    TEST (Fonts, ReadBackFromTheGraphicsContext)
    {
        auto base = qev::test::makeStyle (StyleId::base);
        juce::ComboBox box;
        // The base style's combo box font is the default sans-serif at 14, not bold. Its popup
        // menu font is the same face at 25, plain.
        EXPECT_FLOAT_EQ (base->getComboBoxFont (box).getHeight(), 14.0f);
        EXPECT_EQ (base->getComboBoxFont (box).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FALSE (base->getComboBoxFont (box).isBold());
        EXPECT_FLOAT_EQ (base->getPopupMenuFont().getHeight(), 25.0f);
        EXPECT_EQ (base->getPopupMenuFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (base->getPopupMenuFont().getStyleFlags(), juce::Font::plain);

        // The meter style changes only the height of the context's font.
        auto meters = qev::test::makeStyle (StyleId::meters);
        juce::TextButton readOut ("-12.0");
        readOut.setBounds (0, 0, 50, 20);
        juce::Font before, after;
        qev::test::drawInto (50, 20,
                             [&] (juce::Graphics& g)
                             {
                                 // A serif italic font is set first, so a style that replaced the
                                 // whole font would change the face or the flags compared below.
                                 g.setFont (juce::Font ("DejaVu Serif", 20.0f, juce::Font::italic));
                                 before = g.getCurrentFont();
                                 meters->drawButtonText (g, readOut, false, false);
                                 after = g.getCurrentFont();
                             });
        // Only the height changes, to 12.
        EXPECT_FLOAT_EQ (after.getHeight(), 12.0f);
        EXPECT_EQ (after.getTypefaceName(), before.getTypefaceName());
        EXPECT_EQ (after.getStyleFlags(), before.getStyleFlags());
    }

    //==============================================================================
    TEST (ComboBoxes, FrameworkBoxWithTheStylesTextArea)
    {
        auto base = qev::test::makeStyle (StyleId::base);
        juce::LookAndFeel_V4 framework;
        // The base style must draw the box itself pixel for pixel as LookAndFeel_V4 does, enabled
        // and disabled.
        for (bool enabled : { true, false })
        {
            juce::ComboBox box;
            box.setBounds (0, 0, 140, 24);
            box.setEnabled (enabled);
            auto draw = [&] (juce::LookAndFeel& style)
            {
                return qev::test::drawInto (140, 24,
                                            [&] (juce::Graphics& g)
                                            { style.drawComboBox (g, 140, 24, false, 110, 0, 30, 24, box); });
            };
            EXPECT_TRUE (qev::test::sameImages (draw (*base), draw (framework)));
        }

        juce::ComboBox box;
        box.setBounds (0, 0, 140, 24);
        qev::test::ScopedStyle scoped (box, *base);
        juce::Label* label = nullptr;
        // Keeps the last Label child, which is the box's text area.
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;
        ASSERT_NE (label, nullptr);
        // The label is inset 1 pixel from the top, left and bottom of the 140 x 24 box. It is 110
        // wide, ending at the 30-pixel arrow zone given to drawComboBox.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 110, 22));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
    }

    //==============================================================================
    TEST (Menus, BarItemFillAndText)
    {
        struct Case
        {
            bool enabled, mouseOver, open;
            bool filled;
            juce::Colour text;
            int textAlpha;
        };
        const juce::Colour fill (0xff2050a0);
        // An enabled item is filled when hovered or open. A disabled item is never filled and
        // draws its text at alpha 128 even when hovered and open. Filled items use the on text
        // colour.
        const std::vector<Case> cases {
            { true, false, false, false, offText, 255 },
            { true, true, false, true, onText, 255 },
            { true, false, true, true, onText, 255 },
            { false, true, true, false, offText, 128 },
        };
        auto base = qev::test::makeStyle (StyleId::base);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.enabled ? "enabled" : "disabled") + (c.mouseOver ? " hovered" : "")
                          + (c.open ? " open" : ""));
            juce::MenuBarComponent bar;
            bar.setBounds (0, 0, 300, 40);
            bar.setEnabled (c.enabled);
            bar.setColour (juce::TextButton::buttonOnColourId, fill);
            bar.setColour (juce::TextButton::textColourOffId, offText);
            bar.setColour (juce::TextButton::textColourOnId, onText);
            juce::Font used;
            const auto image = qev::test::drawInto (120, 40,
                                                    [&] (juce::Graphics& g)
                                                    {
                                                        base->drawMenuBarItem (g, 120, 40, 0, "File", c.mouseOver,
                                                                               c.open, false, bar);
                                                        used = g.getCurrentFont();
                                                    });
            // The item's font is 30 high in a 40-pixel-high item.
            EXPECT_FLOAT_EQ (used.getHeight(), 30.0f);
            // Both corners show the fill, or stay transparent when nothing is filled.
            EXPECT_EQ (image.getPixelAt (0, 0), c.filled ? fill : juce::Colour());
            EXPECT_EQ (image.getPixelAt (119, 39), c.filled ? fill : juce::Colour());
            if (! c.filled)
            {
                const auto strongest = qev::test::strongestPixel (image);
                EXPECT_EQ (strongest.getAlpha(), c.textAlpha);
                EXPECT_LE (qev::test::channelDistance (strongest.withAlpha ((juce::uint8) 255), c.text), 2);
            }
            else
            {
                // Over a fill, the strongest pixel would be the fill itself, so the test counts
                // pixels near the text colour instead.
                EXPECT_GT (qev::test::countNear (image, c.text, 2), 10);
            }
        }
    }

    TEST (Menus, IdealPopupItemSizes)
    {
        auto base = qev::test::makeStyle (StyleId::base);
        const juce::String text ("Large Hall");
        // Width of the text at a given height in the default font, rounded up to whole pixels.
        auto widthAt = [&] (float height) { return (int) std::ceil (juce::Font (height).getStringWidthFloat (text)); };
        struct Case
        {
            bool separator;
            int standardHeight;
            int width, height;
        };
        // An item's width is the text width plus twice its height: 32 x 2 = 64, 20 x 2 = 40 and 40
        // x 2 = 80. With a standard height of 0, the height is 25 x 1.3 = 32.5, which rounds to
        // 32. A standard height of 20 shrinks the font to 20 / 1.3. Separators keep width 50, with
        // height 2 for a standard height of 25 and 10 for 0 or -1.
        const std::vector<Case> cases {
            { true, 25, 50, 2 },
            { true, 0, 50, 10 },
            { true, -1, 50, 10 },
            { false, 0, widthAt (25.0f) + 64, 32 },         // 25 x 1.3 = 32.5 rounds to even
            { false, 20, widthAt (20.0f / 1.3f) + 40, 20 }, // font shrunk to fit
            { false, 40, widthAt (25.0f) + 80, 40 },        // font kept
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.separator ? "separator" : "item") + " standard "
                          + std::to_string (c.standardHeight));
            int width = -1, height = -1;
            base->getIdealPopupMenuItemSize (text, c.separator, c.standardHeight, width, height);
            EXPECT_EQ (width, c.width);
            EXPECT_EQ (height, c.height);
        }
        // Ensures the text is wide enough that an error in the width's sum would show.
        EXPECT_GT (widthAt (25.0f), 60);
    }

    //==============================================================================
    TEST (SliderTextBoxes, LargerFontUnderTheTwins)
    {
        struct Case
        {
            StyleId style;
            float fontHeight;
        };
        // The HiRes styles give slider text boxes 17-pixel text and the others 15.
        const std::vector<Case> cases {
            { StyleId::base, 15.0f },      { StyleId::panel, 15.0f },      { StyleId::motion, 15.0f },
            { StyleId::baseHiRes, 17.0f }, { StyleId::panelHiRes, 17.0f }, { StyleId::motionHiRes, 17.0f },
        };
        // Returns the first Label child, the text box the slider creates.
        auto textBoxOf = [] (juce::Slider& slider) -> juce::Label*
        {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (qev::test::styleName (c.style));
            auto style = qev::test::makeStyle (c.style);
            // Both dial sizes get the same font, so the height depends on the style only, not on
            // the dial.
            for (auto size : { 70, 140 })
            {
                juce::Slider dial (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
                dial.setBounds (0, 0, size, size + 20);
                qev::test::ScopedStyle scoped (dial, *style);
                auto* box = textBoxOf (dial);
                ASSERT_NE (box, nullptr);
                EXPECT_FLOAT_EQ (box->getFont().getHeight(), c.fontHeight);
                EXPECT_EQ (box->getFont().getStyleFlags(), juce::Font::plain);
                EXPECT_EQ (box->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
                // Only the font changes: colours and justification stay the framework's.
                EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
                EXPECT_EQ (box->findColour (juce::Label::textColourId),
                           dial.findColour (juce::Slider::textBoxTextColourId));
            }
        }

        // Owners re-point their dials between the two sizes.
        auto regular = qev::test::makeStyle (StyleId::panel);
        auto hiRes = qev::test::makeStyle (StyleId::panelHiRes);
        juce::Slider dial (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        // Switching styles rebuilds the text box with the new style's font, 17 then 15.
        dial.setLookAndFeel (hiRes.get());
        EXPECT_FLOAT_EQ (textBoxOf (dial)->getFont().getHeight(), 17.0f);
        dial.setLookAndFeel (regular.get());
        EXPECT_FLOAT_EQ (textBoxOf (dial)->getFont().getHeight(), 15.0f);
        // Detaches the style before the dial and the styles are destroyed, so the dial no longer
        // refers to it.
        dial.setLookAndFeel (nullptr);
    }

    //==============================================================================
    TEST (Lifetime, BaseStyleAsTheProcessDefault)
    {
        // The window makes its base style the default and never resets it:
        // controls without a style of their own draw with it, and destroying
        // it hands them back to the framework's default without complaint.
        juce::ComboBox box;
        box.setBounds (0, 0, 140, 24);
        {
            // The style lives only inside this block, so it is destroyed while the box still uses
            // it as the default.
            juce::Modified_LookAndFeel style;
            juce::LookAndFeel::setDefaultLookAndFeel (&style);
            // The box picks up the new default only when told the look-and-feel changed.
            box.sendLookAndFeelChange();
            EXPECT_EQ (&box.getLookAndFeel(), &style);
            EXPECT_FLOAT_EQ (box.getLookAndFeel().getComboBoxFont (box).getHeight(), 14.0f);
        }
        // After the style is destroyed, the box no longer resolves to a Modified_LookAndFeel.
        EXPECT_EQ (dynamic_cast<juce::Modified_LookAndFeel*> (&box.getLookAndFeel()), nullptr);
        // The box re-reads the default after the style is gone, and must do so without a dangling
        // pointer.
        box.sendLookAndFeelChange();
    }
}
