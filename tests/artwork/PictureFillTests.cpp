/*
 * Checks the generated pictures by sampling pixels instead of comparing whole images. Button faces
 * are judged by the dominant colour of their central half, every background is checked for full
 * opacity, dial wells and text-box slots are sampled at the spots the layout helpers compute, and
 * the thumb capsules are probed at fixed points. backgroundDials collects, for each size mode and
 * background, the panel size and the dial boxes from qev::layout. Two tests share that list. One
 * samples the pictures at those places. The other checks that the layout's rotaryArea and
 * textBoxBelow agree with the framework's own slider layout, so a well found in a picture is also
 * where the real dial will sit.
 */
#include "editor/Artwork.h"
#include "tests/support/GuiTestSupport.h"

#include <functional>
#include <vector>

// Known fills at known places, never text pixels: button states by the
// colour of their face, backgrounds by their opacity, the dial wells and
// text-box slots under the places the window puts its dials, the thumbs by
// the capsule's colours.

namespace
{
    using qev::artwork::State;
    using qev::artwork::Subject;
    using qev::layout::Box;
    using qev::layout::Size;
    using qev::layout::SizeMode;

    const juce::Colour brandBlue { 0xff1d4ebf };

    /** The colour most pixels of the picture's central half have: a
        button's face colour, whatever label or icon lies over it. */
    juce::Colour dominantCentreColour (const juce::Image& image)
    {
        const int w = image.getWidth(), h = image.getHeight();
        // Insets a quarter of each side: a 40 x 30 picture is sampled in the 20 x 16 area at 10,
        // 7.
        return qev::test::dominantColour (image, { w / 4, h / 4, w - 2 * (w / 4), h - 2 * (h / 4) });
    }

    int maxChannel (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }
    int minChannel (juce::Colour c) { return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()); }

    // Opaque, with no channel above 0x28.
    bool isNearBlack (juce::Colour c) { return c.isOpaque() && maxChannel (c) <= 0x28; }
    bool isMidGrey (juce::Colour c)
    {
        // Opaque, with every channel between 0x30 and 0x70 and at most 0x10 between the highest
        // and lowest, so a tinted colour fails even when it is dark enough.
        return c.isOpaque() && minChannel (c) >= 0x30 && maxChannel (c) <= 0x70
                && maxChannel (c) - minChannel (c) <= 0x10;
    }
    // Allows a channel distance of up to 8 from the brand blue.
    bool isBrandBlue (juce::Colour c) { return qev::test::channelDistance (c, brandBlue) <= 8; }

    struct StateFill
    {
        // Label used in failure messages.
        const char* state;
        // The test each listed picture's centre colour must pass.
        std::function<bool (juce::Colour)> matches;
        // Picture numbers passed to qev::artwork::image.
        std::vector<int> numbers;
    };

    // The pictures' numbers by the state they show, as the window's tables
    // list them (normal; mouse over; pressed, which is also a toggle's on).
    const std::vector<StateFill> stateFills {
        { "normal: near-black", isNearBlack, { 58,  59,  53,  55,  54,  56,  57,  50,  41,  44,  47,  23,  25,  27,
                                               178, 171, 176, 38,  35,  29,  32,  144, 88,  123, 140, 114, 131, 92,
                                               79,  137, 104, 152, 158, 161, 128, 121, 155, 83,  134, 95,  107, 148 } },
        { "over: mid-grey", isMidGrey, { 74, 71,  69,  65,  67,  63,  60,  51,  42,  45,  48,  24,  26,  28,
                                         61, 174, 177, 39,  36,  31,  30,  145, 89,  124, 141, 115, 132, 93,
                                         80, 138, 105, 153, 159, 162, 129, 122, 156, 84,  135, 96,  102, 100 } },
        { "down and on: brand blue", isBrandBlue, { 75,  72,  70,  66,  68,  64,  62,  52, 43,  46,  49,  18,  19, 17,
                                                    175, 179, 40,  37,  34,  33,  146, 90, 125, 142, 116, 133, 94, 81,
                                                    139, 106, 154, 160, 163, 130, 157, 85, 136, 97,  99,  101 } },
    };

    TEST (PictureFills, ButtonStatesShowTheirFaceColourAtTheCentre)
    {
        for (const auto& fill : stateFills)
        {
            // Each number is checked on its own, and a failure reports the number, the state and
            // the colour found in hex.
            for (int number : fill.numbers)
            {
                const auto centre = dominantCentreColour (qev::artwork::image (number));
                EXPECT_TRUE (fill.matches (centre))
                        << "picture " << number << " (" << fill.state << ") shows 0x" << centre.toDisplayString (true);
            }
        }
    }

    TEST (PictureFills, QualityTogglesAreNearBlackWhenOffAndBlueWhenOn)
    {
        // Every combination of size mode and quality toggle; the normal, over and down images are
        // checked against the same three fills as the table.
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            for (auto toggle : { Subject::standardQuality, Subject::highQuality })
            {
                const auto images = qev::artwork::buttonImages (toggle, mode);
                EXPECT_TRUE (isNearBlack (dominantCentreColour (images.normal)));
                EXPECT_TRUE (isMidGrey (dominantCentreColour (images.over)));
                EXPECT_TRUE (isBrandBlue (dominantCentreColour (images.down)));
            }
        }
    }

    TEST (PictureFills, EveryBackgroundIsFullyOpaque)
    {
        int backgrounds = 0;
        for (const auto& picture : qev::artwork::pictures)
        {
            // Only background subjects are checked and counted.
            if (! qev::artwork::isBackground (picture.subject))
                continue;

            ++backgrounds;
            const auto image = qev::artwork::image (picture);
            ASSERT_TRUE (image.isValid()) << picture.symbol;
            // Counts every pixel whose alpha is not 255 instead of stopping at the first, so a
            // failure shows how many there are.
            int translucent = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    translucent += image.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
            EXPECT_EQ (translucent, 0) << picture.symbol;
        }

        // The count also catches the case where no picture is classed as a background, which would
        // let the loop above pass with nothing checked.
        EXPECT_EQ (backgrounds, 2 * 10); // window, toolbar, motion, master and six panels, both modes
    }

    /** Where a point of the panel lands in its picture (stretched when the
        picture is larger than the panel). */
    juce::Point<int> inPicture (juce::Point<float> p, Size panel, Size picture)
    {
        // Scales each axis by the picture-to-panel ratio and truncates: with a 400 px panel and an
        // 800 px picture, x = 6 becomes 12.
        return { (int) (p.x * (float) picture.width / (float) panel.width),
                 (int) (p.y * (float) picture.height / (float) panel.height) };
    }

    // One dial to sample: its name for failure traces, its box in panel coordinates, and the size
    // of its text box.
    struct DialPlace
    {
        const char* name;
        Box dial;
        Size textBox;
    };

    // One background picture with the panel size its dial boxes are measured in.
    struct BackgroundDials
    {
        Subject background;
        SizeMode mode;
        Size panel;
        std::vector<DialPlace> dials;
    };

    std::vector<BackgroundDials> backgroundDials()
    {
        namespace L = qev::layout;
        std::vector<BackgroundDials> rows;
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            const auto& position = L::positionPanel (mode);
            // The spherical and cartesian backgrounds share the position panel's layout, so both
            // get these same three dials.
            const std::vector<DialPlace> positionDials { { "first", position.dials[0], position.textBox },
                                                         { "second", position.dials[1], position.textBox },
                                                         { "third", position.dials[2], position.textBox } };
            rows.push_back ({ Subject::sphericalBackground, mode, position.panel, positionDials });
            rows.push_back ({ Subject::cartesianBackground, mode, position.panel, positionDials });

            const auto& size = L::sizePanel (mode);
            rows.push_back ({ Subject::sizeBackground,
                              mode,
                              size.panel,
                              { { "width", size.dials[0], size.textBox },
                                { "length", size.dials[1], size.textBox },
                                { "height", size.dials[2], size.textBox } } });

            const auto& gain = L::gainPanel (mode);
            // Room gain has a text box of its own; the six wall dials share one text-box size.
            rows.push_back ({ Subject::gainBackground,
                              mode,
                              gain.panel,
                              { { "room gain", gain.roomGainDial, gain.roomGainTextBox },
                                { "left", gain.leftDial, gain.wallTextBox },
                                { "front", gain.frontDial, gain.wallTextBox },
                                { "ceiling", gain.ceilingDial, gain.wallTextBox },
                                { "right", gain.rightDial, gain.wallTextBox },
                                { "back", gain.backDial, gain.wallTextBox },
                                { "floor", gain.floorDial, gain.wallTextBox } } });

            const auto& filter = L::filterPanel (mode);
            rows.push_back ({ Subject::filterBackground,
                              mode,
                              filter.panel,
                              { { "high shelf", filter.highShelfGainSlider, filter.textBox },
                                { "cutoff", filter.cutoffSlider, filter.textBox } } });

            const auto& hrtf = L::hrtfPanel (mode);
            rows.push_back ({ Subject::hrtfBackground,
                              mode,
                              hrtf.panel,
                              { { "hrtf gain", hrtf.hrtfGainSlider, hrtf.textBox } } });

            const auto& motion = L::motionPanel (mode);
            rows.push_back ({ Subject::motionBackground,
                              mode,
                              motion.panel,
                              { { "speed", motion.speedSlider, motion.textBox },
                                { "scaler", motion.scalerSlider, motion.textBox } } });

            const auto& master = L::masterPanel (mode);
            rows.push_back ({ Subject::masterBackground,
                              mode,
                              master.panel,
                              { { "master gain", master.masterGainDial, master.masterGainTextBox } } });

            const auto& window = L::window (mode);
            // The window background uses the whole window as its panel, so its single dial is
            // measured in window coordinates.
            rows.push_back ({ Subject::windowBackground,
                              mode,
                              window.window,
                              { { "distance scale", window.distanceScalerDial, window.distanceScalerTextBox } } });
        }
        return rows;
    }

    TEST (PictureFills, DialWellsAndTextBoxSlotsLieWhereTheWindowPutsTheDials)
    {
        // The colour the text-box slots are drawn in.
        const juce::Colour slotColour { 0xff0f1013 };

        for (const auto& row : backgroundDials())
        {
            const auto image = qev::artwork::image (row.background, State::single, row.mode);
            ASSERT_TRUE (image.isValid());
            const Size picture { image.getWidth(), image.getHeight() };
            // A plain place of the panel's body, at its left edge halfway down.
            const auto plain = inPicture ({ 6.0f, (float) row.panel.height * 0.5f }, row.panel, picture);
            // The reference colour that every well below must be darker than.
            const auto panelColour = image.getPixelAt (plain.x, plain.y);

            for (const auto& place : row.dials)
            {
                // Labels any failure in the loop with the picture's symbol and the dial's name.
                SCOPED_TRACE (std::string (qev::artwork::find (row.background, State::single, row.mode)->symbol) + ", "
                              + place.name);
                // The well is sampled at the centre of the rotary area left after the text box
                // takes its share; it must be near-black, no channel above 0x18, and darker than
                // the panel.
                const auto rotary = qev::layout::rotaryArea (place.dial, place.textBox);
                const auto well = inPicture ({ rotary.centreX(), rotary.centreY() }, row.panel, picture);
                const auto wellColour = image.getPixelAt (well.x, well.y);
                EXPECT_LE (maxChannel (wellColour), 0x18) << "well 0x" << wellColour.toDisplayString (true);
                EXPECT_LT (maxChannel (wellColour), maxChannel (panelColour));

                const auto text = qev::layout::textBoxBelow (place.dial, place.textBox);
                const auto slot = inPicture ({ text.centreX(), text.centreY() }, row.panel, picture);
                // The slot's centre must be within 4 of the slot colour.
                EXPECT_TRUE (qev::test::pixelNear (image, slot.x, slot.y, slotColour, 4));
            }
        }
    }

    TEST (PictureFills, TheWindowBackgroundLeavesTheSceneInTheSceneColour)
    {
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            const auto image = qev::artwork::image (Subject::windowBackground, State::single, mode);
            // Probes three points of the scene rectangle: near its top-left corner, near its
            // bottom-right corner, and its centre, each with zero tolerance.
            const auto scene = qev::layout::window (mode).scene;
            for (const auto& p : { juce::Point<int> (scene.x + 2, scene.y + 2),
                                   juce::Point<int> (scene.right() - 3, scene.bottom() - 3),
                                   juce::Point<int> ((int) scene.centreX(), (int) scene.centreY()) })
                EXPECT_TRUE (qev::test::pixelNear (image, p.x, p.y, juce::Colour (0xff0f1013), 0));
        }
    }

    /** The dial helpers of the layout place the dial and its text box exactly
        as the framework lays out a rotary slider with its text box below. */
    TEST (PictureFills, LayoutDialHelpersAgreeWithTheFramework)
    {
        for (const auto& row : backgroundDials())
        {
            for (const auto& place : row.dials)
            {
                SCOPED_TRACE (place.name);
                // Builds a real slider with the same text-box size and bounds and asks the
                // installed look-and-feel for its layout.
                juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
                slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, place.textBox.width, place.textBox.height);
                slider.setBounds (qev::layout::toRectangle<juce::Rectangle<int>> (place.dial));
                const auto frameworkLayout = slider.getLookAndFeel().getSliderLayout (slider);

                // relativeTo turns panel coordinates into the slider's own coordinates, which are
                // what getSliderLayout returns.
                const auto text = qev::layout::textBoxBelow (place.dial, place.textBox).relativeTo (place.dial);
                const auto rotary = qev::layout::rotaryArea (place.dial, place.textBox).relativeTo (place.dial);
                EXPECT_EQ (frameworkLayout.textBoxBounds, qev::layout::toRectangle<juce::Rectangle<int>> (text));
                EXPECT_EQ (frameworkLayout.sliderBounds, qev::layout::toRectangle<juce::Rectangle<int>> (rotary));
            }
        }
    }

    struct ThumbProbe
    {
        int x, y;
        juce::Colour expected; // transparent black: nothing drawn there
    };

    TEST (PictureFills, ThumbsAreCapsulesWithAHollowSlot)
    {
        // A default-constructed Colour is transparent black and marks probes where nothing may be
        // drawn.
        const juce::Colour body (133, 229, 239), edge (146, 146, 146), slot (60, 120, 126), none;

        // clang-format off
        // Flat: capsule in rows 10 to 29, slot columns 13 to 27, rows 18 to 21.
        const std::vector<ThumbProbe> flat { { 20, 9, none },  { 20, 30, none }, { 20, 10, edge }, { 20, 29, edge },
                                             { 5, 20, body },  { 34, 14, body }, { 13, 18, slot }, { 27, 21, slot },
                                             // clang-format on
                                             { 20, 18, slot },
                                             { 20, 19, none },
                                             { 14, 20, none },
                                             { 26, 19, none },
                                             { 12, 19, body },
                                             { 28, 20, body } };
        // clang-format off
        // Upright: capsule in columns 10 to 29, slot columns 18 to 21, rows 12 to 26.
        const std::vector<ThumbProbe> upright { { 9, 20, none },  { 30, 20, none }, { 10, 20, edge }, { 29, 20, edge },
                                                { 20, 5, body },  { 14, 34, body }, { 18, 12, slot }, { 21, 26, slot },
                                                // clang-format on
                                                { 18, 20, slot },
                                                { 19, 20, none },
                                                { 20, 13, none },
                                                { 19, 25, none },
                                                { 19, 11, body },
                                                { 20, 27, body } };

        // Pairs each thumb picture with its probe list so one loop checks both.
        const std::pair<juce::Image, const std::vector<ThumbProbe>*> thumbs[]
                = { { qev::artwork::sliderThumbs().flat, &flat }, { qev::artwork::sliderThumbs().upright, &upright } };

        for (const auto& [image, probes] : thumbs)
            for (const auto& probe : *probes)
                EXPECT_TRUE (qev::test::pixelNear (image, probe.x, probe.y, probe.expected, 0))
                        << "at " << probe.x << ", " << probe.y;

        // Transparent surround at the corners.
        for (const auto& image : { thumbs[0].first, thumbs[1].first })
            for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (39, 0), juce::Point<int> (0, 39),
                                        juce::Point<int> (39, 39) })
                EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);
    }
}
