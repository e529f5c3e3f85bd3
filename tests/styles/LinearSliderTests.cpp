/*
 * Checks how the styles draw linear sliders, using thumb pictures taken from the embedded artwork
 * and resized by scaledThumb. handOverThumbs stores the pictures in state that all styles share,
 * and a style made earlier reads them when it draws; the hand-over test first hands over an empty
 * set, so it starts from a state with no thumbs. checkThumbSlider draws one slider into an image
 * and finds the bounding box of every pixel that is not track. It then compares that image pixel
 * by pixel with a thumb scaled from the same picture. Bar sliders are checked by counting
 * exact-colour pixels, and the framework fallback by comparing whole snapshots with
 * LookAndFeel_V4.
 */
#include "tests/styles/StyleTestSupport.h"

#include "editor/Artwork.h"
#include "styles/ControlDrawing.h"
#include "styles/Modified_LookAndFeel.h"

#include <vector>

// Linear sliders: the base and panel styles draw a dark track and a thumb
// picture centred on the value; bar sliders get only a track-colour
// rectangle; the twins and the motion styles leave linear sliders and
// buttons to the framework.

namespace
{
    using qev::test::StyleId;

    // The dark track colour. A visible pixel within channel distance 3 of it counts as track, and
    // any other visible pixel must belong to the thumb.
    const juce::Colour trackColour (0xff0f0f0f);

    TEST (Thumbs, EmbeddedPicturesAreFortyPixelsSquare)
    {
        const auto [flat, upright] = qev::artwork::sliderThumbs();
        for (const auto& thumb : { flat, upright })
        {
            ASSERT_TRUE (thumb.isValid());
            EXPECT_EQ (thumb.getWidth(), 40);
            EXPECT_EQ (thumb.getHeight(), 40);
            EXPECT_EQ (thumb.getPixelAt (0, 0).getAlpha(), 0);     // transparent surround
            EXPECT_EQ (thumb.getPixelAt (20, 11).getAlpha(), 255); // inside the capsule
        }
        // The flat capsule spans the width, the upright one the height.
        EXPECT_EQ (flat.getPixelAt (20, 3).getAlpha(), 0);
        EXPECT_EQ (upright.getPixelAt (3, 20).getAlpha(), 0);
        EXPECT_EQ (flat.getPixelAt (3, 20).getAlpha(), 255);
        EXPECT_EQ (upright.getPixelAt (20, 3).getAlpha(), 255);

        // A 40 px picture scaled by 0.45 gives 18 px and scaled by 0.6 gives 24 px. These are the
        // thumb square sizes in the tables below.
        EXPECT_EQ (qev::styles::scaledThumb (flat, 0.45f, juce::Graphics::highResamplingQuality).getBounds(),
                   juce::Rectangle<int> (0, 0, 18, 18));
        EXPECT_EQ (qev::styles::scaledThumb (upright, 0.6f, juce::Graphics::highResamplingQuality).getBounds(),
                   juce::Rectangle<int> (0, 0, 24, 24));
    }

    TEST (Thumbs, AMissingPictureGivesNoThumb)
    {
        // A null image gives an invalid result, which the hand-over test below relies on when
        // nothing has been handed over yet.
        EXPECT_FALSE (qev::styles::scaledThumb (juce::Image(), 0.45f, juce::Graphics::highResamplingQuality).isValid());
    }

    TEST (Thumbs, AStyleMadeBeforeTheHandOverDrawsTheThumbsHandedOverLater)
    {
        // The window's own styles are made before it hands the thumbs over.
        qev::styles::handOverThumbs ({});
        // The style is built after the empty hand-over and before the real one. Getting a thumb
        // later therefore shows that the pictures are read at draw time, not when the style is
        // constructed.
        juce::Modified_LookAndFeel style;
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        // Each call draws a fresh 200 x 40 horizontal slider with its value point at 100, so the
        // two counts compare the same drawing before and after the hand-over.
        const auto draw = [&]
        {
            return qev::test::drawInto (200, 40,
                                        [&] (juce::Graphics& g) {
                                            style.drawLinearSlider (g, 0, 0, 200, 40, 100.0f, 0.0f, 0.0f,
                                                                    juce::Slider::LinearHorizontal, slider);
                                        });
        };
        // The 18 x 18 thumb square of the base style at the value point (100, 20).
        const auto thumbPixels = [] (const juce::Image& image)
        {
            // The square is 100 − 9 = 91 to 108 across and 20 − 9 = 11 to 28 down. The track runs
            // through it, so track-coloured pixels are left out by colour, not by position.
            int drawn = 0;
            for (int y = 11; y < 29; ++y)
                for (int x = 91; x < 109; ++x)
                    drawn += image.getPixelAt (x, y).getAlpha() == 255
                            && qev::test::channelDistance (image.getPixelAt (x, y), trackColour) > 3;
            return drawn;
        };
        EXPECT_EQ (thumbPixels (draw()), 0) << "nothing handed over: no thumb";

        const auto pictures = qev::artwork::sliderThumbs();
        qev::styles::handOverThumbs (pictures);
        // Requiring more than 40 differing opaque pixels, not just one, asks for a real picture
        // before the test counts a thumb as drawn.
        EXPECT_GT (thumbPixels (draw()), 40);
        // The same decoded picture, not a second decoding.
        EXPECT_EQ (qev::styles::handedOverThumbs().upright.getPixelData(), pictures.upright.getPixelData());
    }

    //==============================================================================
    struct ThumbCase
    {
        StyleId style;
        juce::Slider::SliderStyle sliderStyle;
        int width, height;
        // A pixel position inside the drawing area, passed unchanged to drawLinearSlider as the
        // value point.
        float sliderPos;
        juce::Rectangle<int> thumb;      // where the picture must land
        juce::Rectangle<int> trackProbe; // pixels inside the dark track, away from the thumb
    };

    /** Every pixel is transparent, the track colour (within the rasteriser's
        edge precision at the track's ends), or inside the thumb square; the square holds the thumb picture, and the picture is
        the one decoded from the embedded data at the style's scale. */
    void checkThumbSlider (const ThumbCase& c)
    {
        auto style = qev::test::makeStyle (c.style);
        juce::Slider slider (c.sliderStyle, juce::Slider::NoTextBox);
        const auto image = qev::test::drawInto (c.width, c.height,
                                                [&] (juce::Graphics& g) {
                                                    style->drawLinearSlider (g, 0, 0, c.width, c.height, c.sliderPos,
                                                                             0.0f, 0.0f, c.sliderStyle, slider);
                                                });
        // Each case is saved under a name built from the style and the size, so a failing case can
        // be inspected.
        qev::test::saveScreenshot (image,
                                   juce::String ("linear_") + qev::test::styleName (c.style) + "_"
                                           + juce::String (c.width) + "x" + juce::String (c.height));

        // Grows to the bounding box of every visible pixel that is more than 3 away from the track
        // colour.
        juce::Rectangle<int> drawnOutsideTrack;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() != 0 && qev::test::channelDistance (pixel, trackColour) > 3)
                    drawnOutsideTrack = drawnOutsideTrack.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                                    : drawnOutsideTrack.getUnion ({ x, y, 1, 1 });
            }
        // An empty box here would mean nothing but track was drawn, so the containment check below
        // would prove nothing about the thumb.
        EXPECT_FALSE (drawnOutsideTrack.isEmpty());
        EXPECT_TRUE (c.thumb.contains (drawnOutsideTrack))
                << "drawn outside the track: " << drawnOutsideTrack.toString() << ", thumb square "
                << c.thumb.toString();

        // A horizontal slider takes the upright picture and a vertical one the flat picture, so
        // the capsule stands across the track.
        const bool horizontal = c.sliderStyle == juce::Slider::LinearHorizontal;
        const auto pictures = qev::artwork::sliderThumbs();
        const auto source = horizontal ? pictures.upright : pictures.flat;
        // The scale is the square's width over the 40 px picture: 18 / 40 = 0.45 for base and 24 /
        // 40 = 0.6 for the horizontal panel case.
        const auto thumb = qev::styles::scaledThumb (source, (float) c.thumb.getWidth() / 40.0f,
                                                     juce::Graphics::highResamplingQuality);
        // Stops the case on a size mismatch, because the loop below places the scaled thumb at the
        // square's corner and indexes it by its own size.
        ASSERT_EQ (thumb.getBounds(), c.thumb.withZeroOrigin());
        int opaque = 0;
        for (int y = 0; y < thumb.getHeight(); ++y)
            for (int x = 0; x < thumb.getWidth(); ++x)
                if (thumb.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++opaque;
                    // Only fully opaque thumb pixels must match exactly. Partly transparent ones
                    // mix with whatever lies under them.
                    EXPECT_EQ (image.getPixelAt (c.thumb.getX() + x, c.thumb.getY() + y), thumb.getPixelAt (x, y))
                            << "thumb pixel (" << x << "," << y << ")";
                }
        EXPECT_GT (opaque, 40);

        // Probe pixels must be exactly the track colour. The probes keep away from the thumb and
        // from the track's ends, where edges are smoothed.
        for (int y = c.trackProbe.getY(); y < c.trackProbe.getBottom(); ++y)
            for (int x = c.trackProbe.getX(); x < c.trackProbe.getRight(); ++x)
                EXPECT_EQ (image.getPixelAt (x, y), trackColour) << "track pixel (" << x << "," << y << ")";
    }

    TEST (LinearSliders, ThumbSquaresAndTrack)
    {
        using S = juce::Slider;
        // A track 6 px wide along the middle (rows or columns 17..22); the
        // thumb's top-left corner at the value point minus half its size.
        const std::vector<ThumbCase> cases {
            // clang-format off
            { StyleId::base,  S::LinearHorizontal, 200, 40, 100.0f, { 91, 11, 18, 18 }, { 20, 17, 50, 6 } },
            { StyleId::panel, S::LinearHorizontal, 200, 40, 100.0f, { 88, 8, 24, 24 },  { 20, 17, 50, 6 } },
            { StyleId::base,  S::LinearVertical,   40, 200, 50.0f,  { 11, 41, 18, 18 }, { 17, 80, 6, 100 } },
            { StyleId::panel, S::LinearVertical,   40, 200, 50.0f,  { 11, 41, 18, 18 }, { 17, 80, 6, 100 } },
            // A fractional value point is cut towards zero.
            { StyleId::base,  S::LinearHorizontal, 120, 30, 40.9f,  { 31, 6, 18, 18 },  { 60, 13, 40, 4 } },
            // clang-format on
        };
        // Worked corners: base horizontal gives 100 − 9 = 91 and 20 − 9 = 11; panel horizontal
        // gives 100 − 12 = 88 and 20 − 12 = 8; panel vertical keeps the 18 px square; the
        // fractional case gives 40.9 → 40, 40 − 9 = 31, and 15 − 9 = 6.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (qev::test::styleName (c.style)) + " " + std::to_string (c.width) + "x"
                          + std::to_string (c.height));
            checkThumbSlider (c);
        }
    }

    TEST (LinearSliders, BarDrawsOnlyTheTrackColourRectangle)
    {
        const juce::Colour barColour (0xff3070d0);
        for (auto id : { StyleId::base, StyleId::panel })
        {
            SCOPED_TRACE (qev::test::styleName (id));
            auto style = qev::test::makeStyle (id);
            juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
            slider.setColour (juce::Slider::trackColourId, barColour);
            // Horizontal: (x, y + 0.5, pos - x, h - 1) = (10, 5.5, 50, 19).
            const auto bar = qev::test::drawInto (100, 30,
                                                  [&] (juce::Graphics& g) {
                                                      style->drawLinearSlider (g, 10, 5, 80, 20, 60.0f, 0.0f, 0.0f,
                                                                               juce::Slider::LinearBar, slider);
                                                  });
            // The rectangle covers rows 5.5 to 24.5. Only rows 6 to 23 are fully covered and so
            // exactly the bar colour, and columns 10 to 59 give 50, making 50 × 18 pixels.
            EXPECT_EQ (qev::test::countNear (bar, barColour, 0), 50 * 18);
            EXPECT_TRUE (qev::test::pixelNear (bar, 10, 6, barColour, 0));
            EXPECT_TRUE (qev::test::pixelNear (bar, 59, 23, barColour, 0));
            EXPECT_TRUE (qev::test::fullyTransparent (bar.getClippedImage ({ 60, 0, 40, 30 })));
            EXPECT_TRUE (qev::test::fullyTransparent (bar.getClippedImage ({ 0, 0, 10, 30 })));

            // Vertical: (x + 0.5, pos, w - 1, y + h - pos) = (5.5, 40, 19, 30).
            slider.setSliderStyle (juce::Slider::LinearBarVertical);
            const auto column
                    = qev::test::drawInto (30, 80,
                                           [&] (juce::Graphics& g) {
                                               style->drawLinearSlider (g, 5, 10, 20, 60, 40.0f, 0.0f, 0.0f,
                                                                        juce::Slider::LinearBarVertical, slider);
                                           });
            // Columns 5.5 to 24.5 leave 18 fully covered columns, and rows 40 to 69 give 30,
            // making 18 × 30 pixels.
            EXPECT_EQ (qev::test::countNear (column, barColour, 0), 18 * 30);
            // Nothing is drawn above the value point at 40 or below y + h = 70.
            EXPECT_TRUE (qev::test::fullyTransparent (column.getClippedImage ({ 0, 0, 30, 40 })));
            EXPECT_TRUE (qev::test::fullyTransparent (column.getClippedImage ({ 0, 70, 30, 10 })));
        }
    }

    //==============================================================================
    TEST (LinearSliders, FrameworkDrawsThemUnderTheTwinsAndMotionStyles)
    {
        // The reference look. Each style that leaves sliders and buttons to the framework must
        // match its snapshots pixel for pixel.
        juce::LookAndFeel_V4 framework;
        auto drawSlider = [] (juce::LookAndFeel& style)
        {
            juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            slider.setBounds (0, 0, 200, 40);
            slider.setValue (3.0);
            qev::test::ScopedStyle scoped (slider, style);
            return qev::test::snapshot (slider);
        };
        auto drawButton = [] (juce::LookAndFeel& style)
        {
            juce::TextButton button ("Zoom");
            button.setBounds (0, 0, 80, 24);
            qev::test::ScopedStyle scoped (button, style);
            return qev::test::snapshot (button);
        };
        // The reference images are taken once and compared against all four delegating styles.
        const auto frameworkSlider = drawSlider (framework);
        const auto frameworkButton = drawButton (framework);

        for (auto id : { StyleId::motion, StyleId::baseHiRes, StyleId::panelHiRes, StyleId::motionHiRes })
        {
            SCOPED_TRACE (qev::test::styleName (id));
            auto style = qev::test::makeStyle (id);
            EXPECT_TRUE (qev::test::sameImages (drawSlider (*style), frameworkSlider));
            EXPECT_TRUE (qev::test::sameImages (drawButton (*style), frameworkButton));
        }
        // And the base style does draw its own.
        auto base = qev::test::makeStyle (StyleId::base);
        // Without this check, the comparisons above would also pass if snapshot ignored the style;
        // the base style must differ from the framework.
        EXPECT_FALSE (qev::test::sameImages (drawSlider (*base), frameworkSlider));
    }
}
