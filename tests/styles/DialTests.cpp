#include "tests/styles/StyleTestSupport.h"

#include "styles/DialDrawing.h"

#include <cmath>
#include <vector>

// The dials of the six control styles: their geometry against worked
// examples, what shows at known pixels for a table of sizes, values and
// enabled states, and the twins drawing exactly what their partners draw.

namespace
{
    using qev::test::StyleId;
    using qev::styles::DialConstants;

    //==============================================================================
    struct GeometryCase
    {
        const char* family;
        const DialConstants* constants;
        int x, y, width, height;
        float centreX, centreY, radius, lineWidth, trackRadius, knobRadius, ringRadius, grooveRadius;
        float pointerFrom, pointerTo, pointerX, pointerY;
    };

    TEST (DialGeometry, WorkedExamplesPerFamily)
    {
        using namespace qev::styles;
        const std::vector<GeometryCase> cases {
            // clang-format off
            // family     constants   x  y   w    h     cx     cy     r     lw    track   knob    ring    groove  pointer            centre
            { "base",   &baseDial,   0, 0,  95,  95,  47.5f, 47.5f, 37.5f, 4.5f, 35.25f, 25.125f, 22.625f, 29.625f, 18.125f, 17.94375f, 47.5f, 47.5f },
            { "base",   &baseDial,   0, 0,  70,  70,  35.0f, 35.0f, 25.0f, 4.5f, 22.75f, 12.625f, 10.125f, 17.125f, 5.625f, 5.56875f, 35.0f, 35.0f },
            { "base",   &baseDial,   0, 0,  40,  40,  20.0f, 20.0f, 10.0f, 4.5f, 7.75f,  10.0f,   10.0f,   9.775f,  5.5f,   5.445f,   20.0f, 20.0f },
            { "base",   &baseDial,   5, 7,  20,  20,  15.0f, 17.0f, 0.0f,  0.0f, 0.0f,   10.0f,   10.0f,   10.0f,   10.0f,  9.9f,     15.0f, 17.0f },
            { "panel",  &panelDial,  0, 0,  80,  80,  40.0f, 40.0f, 30.0f, 2.5f, 28.75f, 23.125f, 21.625f, 25.625f, 19.5f,  30.0f,    40.0f, 40.0f },
            { "panel",  &panelDial,  0, 0,  95,  95,  47.5f, 47.5f, 37.5f, 2.5f, 36.25f, 30.625f, 29.125f, 33.125f, 24.375f, 37.5f,   47.5f, 47.5f },
            { "panel",  &panelDial,  0, 0, 100,  60,  50.0f, 30.0f, 20.0f, 2.5f, 18.75f, 13.125f, 11.625f, 15.625f, 13.0f,  20.0f,    50.0f, 30.0f },
            { "panel",  &panelDial,  0, 0,  40,  40,  20.0f, 20.0f, 10.0f, 2.5f, 8.75f,  12.0f,   10.5f,   9.875f,  6.5f,   10.0f,    20.0f, 20.0f },
            { "panel",  &panelDial,  0, 0,  20,  20,  10.0f, 10.0f, 0.0f,  0.0f, 0.0f,   12.0f,   10.5f,   10.0f,   0.0f,   0.0f,     10.0f, 10.0f },
            { "motion", &motionDial, 0, 0,  80,  80,  40.0f, 40.0f, 30.0f, 2.5f, 28.75f, 23.125f, 21.625f, 25.625f, 22.5f,  30.0f,    40.0f, 40.0f },
            { "motion", &motionDial, 0, 0,  20,  20,  10.0f, 10.0f, 0.0f,  0.0f, 0.0f,   14.0f,   12.5f,   10.0f,   0.0f,   0.0f,     10.0f, 10.0f },
            // Narrower than the margins: the bar turns about the middle of the
            // whole area, the arcs about the inner area's corner.
            { "motion", &motionDial, 0, 0,  15,  15,  10.0f, 10.0f, 0.0f,  0.0f, 0.0f,   14.0f,   12.5f,   10.0f,   0.0f,   0.0f,     7.5f,  7.5f },
            // clang-format on
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.family) + " " + std::to_string (c.width) + "x" + std::to_string (c.height));
            const auto d = qev::styles::dialGeometry (c.x, c.y, c.width, c.height, 0.5f, qev::test::dialStart,
                                                      qev::test::dialEnd, *c.constants);
            EXPECT_FLOAT_EQ (d.centreX, c.centreX);
            EXPECT_FLOAT_EQ (d.centreY, c.centreY);
            EXPECT_FLOAT_EQ (d.radius, c.radius);
            EXPECT_FLOAT_EQ (d.lineWidth, c.lineWidth);
            EXPECT_FLOAT_EQ (d.trackRadius, c.trackRadius);
            EXPECT_FLOAT_EQ (d.knobRadius, c.knobRadius);
            EXPECT_FLOAT_EQ (d.ringRadius, c.ringRadius);
            EXPECT_FLOAT_EQ (d.grooveRadius, c.grooveRadius);
            EXPECT_FLOAT_EQ (d.pointerFrom, c.pointerFrom);
            EXPECT_FLOAT_EQ (d.pointerTo, c.pointerTo);
            EXPECT_FLOAT_EQ (d.pointerX, c.pointerX);
            EXPECT_FLOAT_EQ (d.pointerY, c.pointerY);
            EXPECT_FLOAT_EQ (d.valueAngle, juce::MathConstants<float>::twoPi);
        }
    }

    TEST (DialGeometry, ValueAngleRunsFromStartToEnd)
    {
        for (float p : { 0.0f, 0.25f, 1.0f })
        {
            const auto d = qev::styles::dialGeometry (0, 0, 80, 80, p, 1.0f, 3.0f, qev::styles::panelDial);
            EXPECT_FLOAT_EQ (d.valueAngle, 1.0f + 2.0f * p);
        }
    }

    //==============================================================================
    /** The dial families and the colours their pointers take. */
    struct Family
    {
        StyleId style;
        const DialConstants* constants;
        bool pointerInValueColour; // the base dash; panel and motion bars are always blue
    };

    const std::vector<Family> families {
        // clang-format off
        { StyleId::base,   &qev::styles::baseDial,   true },
        { StyleId::panel,  &qev::styles::panelDial,  false },
        { StyleId::motion, &qev::styles::motionDial, false },
        // clang-format on
    };

    struct Size
    {
        int width, height;
    };
    const std::vector<Size> sizes { { 95, 95 }, { 80, 80 }, { 70, 70 }, { 40, 40 }, { 20, 20 }, { 100, 60 } };

    /** Pixel probes at the places the drawing steps must cover, for one
        style, size, value and enabled state. The dial sits at (20, 20). */
    void checkDial (const Family& family, Size size, float p, bool enabled)
    {
        constexpr int margin = 20;
        auto style = qev::test::makeStyle (family.style);
        const auto image = qev::test::drawDialImage (*style, size.width, size.height, p, enabled, margin);
        const auto d = qev::styles::dialGeometry (margin, margin, size.width, size.height, p, qev::test::dialStart,
                                                  qev::test::dialEnd, *family.constants);
        const int cx = (int) std::floor (d.centreX), cy = (int) std::floor (d.centreY);

        // The knob just above its centre: the flat top of its shading, or the
        // flat disabled colour. Every size has a knob.
        EXPECT_TRUE (qev::test::pixelNear (image, cx, cy - 2, juce::Colour (enabled ? 0xff2d2d2d : 0xff0f0f0f), 0));

        if (d.radius == 0.0f)
        {
            // Only the knob and its ring (under the base dial's rim) remain,
            // overflowing the area; nothing shows the value.
            const int ringRow = (int) std::floor (d.centreY - d.ringRadius);
            EXPECT_TRUE (qev::test::pixelNearAround (
                    image, cx, ringRow, family.constants->knobRim ? juce::Colour (0xff151515) : qev::test::qevBlue,
                    24));
            EXPECT_EQ (qev::test::countNear (image, qev::test::valueRed, 60), 0);
            return;
        }

        // The value arc at nine o'clock (18.75 % of the default range) and at
        // three o'clock (81.25 %): the pixel inside the track band next to its middle.
        const int trackColumnLeft = (int) std::floor (d.centreX - d.trackRadius - 0.5f);
        const int trackColumnRight = (int) std::floor (d.centreX + d.trackRadius - 0.5f);
        const bool arcAtNine = enabled && p >= 0.5f;
        const bool arcAtThree = enabled && p >= 1.0f;
        EXPECT_EQ (qev::test::pixelNear (image, trackColumnLeft, cy, qev::test::valueRed, 40), arcAtNine)
                << "nine o'clock pixel " << image.getPixelAt (trackColumnLeft, cy).toDisplayString (true);
        EXPECT_EQ (qev::test::pixelNear (image, trackColumnRight, cy, qev::test::valueRed, 40), arcAtThree)
                << "three o'clock pixel " << image.getPixelAt (trackColumnRight, cy).toDisplayString (true);

        // Anything in the value colour at all: the value arc, and the base
        // dial's pointer, only while enabled.
        const bool valueColourExpected = enabled && (p > 0.0f || family.pointerInValueColour);
        EXPECT_EQ (qev::test::countNear (image, qev::test::valueRed, 60) > 0, valueColourExpected);

        if (p == 0.5f)
        {
            // Pointing straight up.
            const float middle = 0.5f * (d.pointerFrom + d.pointerTo);
            const int row = (int) std::floor (d.pointerY - middle);
            const int column = (int) std::floor (d.pointerX - 0.5f);
            const auto pointerColour = family.pointerInValueColour
                    ? (enabled ? qev::test::valueRed : juce::Colour (0xff151515))
                    : qev::test::qevBlue;
            EXPECT_TRUE (qev::test::pixelNear (image, column, row, pointerColour, 12));
        }
    }

    TEST (Dials, TableOfSizesValuesAndStates)
    {
        for (const auto& family : families)
            for (auto size : sizes)
                for (float p : { 0.0f, 0.5f, 1.0f })
                    for (bool enabled : { true, false })
                    {
                        SCOPED_TRACE (std::string (qev::test::styleName (family.style)) + " "
                                      + std::to_string (size.width) + "x" + std::to_string (size.height)
                                      + " p=" + std::to_string (p) + (enabled ? " enabled" : " disabled"));
                        checkDial (family, size, p, enabled);
                    }
    }

    TEST (Dials, PointerLengthSetsPanelAndMotionApart)
    {
        // An 80 px dial pointing up: the panel bar reaches 0.65 r = 19.5 from the
        // centre, over the knob; the motion bar stops at 0.75 r, leaving the knob.
        const auto panel = qev::test::makeStyle (StyleId::panel);
        const auto motion = qev::test::makeStyle (StyleId::motion);
        const auto panelImage = qev::test::drawDialImage (*panel, 80, 80, 0.5f, true, 0);
        const auto motionImage = qev::test::drawDialImage (*motion, 80, 80, 0.5f, true, 0);
        EXPECT_TRUE (qev::test::pixelNear (panelImage, 40, 19, qev::test::qevBlue, 0));
        EXPECT_TRUE (qev::test::pixelNear (motionImage, 40, 19, juce::Colour (0xff2d2d2d), 0));
        EXPECT_TRUE (qev::test::pixelNear (motionImage, 40, 13, qev::test::qevBlue, 0));
        // The outer end lies on the track's outer edge in both.
        EXPECT_TRUE (qev::test::pixelNear (panelImage, 40, 10, qev::test::qevBlue, 0));
        EXPECT_TRUE (qev::test::pixelNear (motionImage, 40, 10, qev::test::qevBlue, 0));
        EXPECT_TRUE (qev::test::fullyTransparent (panelImage.getClippedImage ({ 0, 0, 80, 10 })));
    }

    TEST (Dials, OnlyTheFillColourOfTheSliderShows)
    {
        // The outline colour has no effect; another fill colour changes the
        // value arc and nothing else.
        for (const auto& family : families)
        {
            SCOPED_TRACE (qev::test::styleName (family.style));
            auto style = qev::test::makeStyle (family.style);
            const auto plain = qev::test::drawDialImage (*style, 95, 95, 0.5f, true);
            const auto outlined = qev::test::drawDialImage (
                    *style, 95, 95, 0.5f, true, 20,
                    [] (juce::Slider& s)
                    { s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::yellow); });
            EXPECT_TRUE (qev::test::sameImages (plain, outlined));

            const auto green = qev::test::drawDialImage (
                    *style, 95, 95, 0.5f, true, 20,
                    [] (juce::Slider& s)
                    { s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00ff00)); });
            EXPECT_EQ (qev::test::countNear (green, qev::test::valueRed, 60), 0);
            EXPECT_GT (qev::test::countNear (green, juce::Colour (0xff00ff00), 0), 40);
            // Outside the value arc's ring (and the base pointer) both are equal.
            EXPECT_TRUE (qev::test::sameImages (plain.getClippedImage ({ 60, 60, 30, 20 }),
                                                green.getClippedImage ({ 60, 60, 30, 20 })));
        }
    }

    TEST (Dials, DisabledParentDisablesTheDial)
    {
        // "Enabled" means the slider and all its parents.
        auto style = qev::test::makeStyle (StyleId::panel);
        juce::Component parent;
        const auto image = qev::test::drawDialImage (*style, 80, 80, 1.0f, true, 0,
                                                     [&] (juce::Slider& s)
                                                     {
                                                         parent.addChildComponent (s);
                                                         parent.setEnabled (false);
                                                     });
        EXPECT_EQ (qev::test::countNear (image, qev::test::valueRed, 60), 0);
        EXPECT_TRUE (qev::test::pixelNear (image, 40, 38, juce::Colour (0xff0f0f0f), 0));
    }

    //==============================================================================
    TEST (Twins, DrawTheirPartnersDials)
    {
        const std::vector<std::pair<StyleId, StyleId>> twins {
            { StyleId::base, StyleId::baseHiRes },
            { StyleId::panel, StyleId::panelHiRes },
            { StyleId::motion, StyleId::motionHiRes },
        };
        struct Case
        {
            int width, height;
            float p;
            bool enabled;
        };
        const std::vector<Case> cases {
            { 95, 95, 0.3f, true },  { 85, 85, 1.0f, true }, { 70, 70, 0.0f, true },
            { 60, 40, 0.7f, false }, { 40, 40, 0.5f, true }, { 15, 15, 0.5f, true },
        };
        for (const auto& [regular, hiRes] : twins)
            for (const auto& c : cases)
            {
                SCOPED_TRACE (std::string (qev::test::styleName (regular)) + " and " + qev::test::styleName (hiRes)
                              + " " + std::to_string (c.width) + "x" + std::to_string (c.height));
                auto a = qev::test::makeStyle (regular);
                auto b = qev::test::makeStyle (hiRes);
                EXPECT_TRUE (qev::test::sameImages (qev::test::drawDialImage (*a, c.width, c.height, c.p, c.enabled),
                                                    qev::test::drawDialImage (*b, c.width, c.height, c.p, c.enabled)));
            }
    }

    //==============================================================================
    TEST (Dials, SheetPerStyle)
    {
        // For a person to look at: sizes across, values down (0, 0.5, 1
        // enabled, then 0.5 disabled), one sheet per style.
        const std::vector<int> widths { 95, 80, 70, 40, 20 };
        for (const auto& family : families)
        {
            auto style = qev::test::makeStyle (family.style);
            juce::Image sheet (juce::Image::ARGB, 5 * 120, 4 * 120, true);
            {
                juce::Graphics g (sheet);
                g.fillAll (juce::Colour (0xff24262b));
                int row = 0;
                for (auto [p, enabled] : std::vector<std::pair<float, bool>> {
                             { 0.0f, true }, { 0.5f, true }, { 1.0f, true }, { 0.5f, false } })
                {
                    for (int column = 0; column < 5; ++column)
                    {
                        const auto dial = qev::test::drawDialImage (*style, widths[(size_t) column],
                                                                    widths[(size_t) column], p, enabled, 10);
                        g.drawImageAt (dial, column * 120 + 5, row * 120 + 5);
                    }
                    ++row;
                }
            }
            qev::test::saveScreenshot (sheet, juce::String ("dials_") + qev::test::styleName (family.style));
            EXPECT_GT (qev::test::countNear (sheet, qev::test::qevBlue, 8), 100);
        }
    }
}
