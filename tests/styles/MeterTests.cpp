#include "tests/styles/StyleTestSupport.h"

#include "styles/Meters_LookAndFeel.h"

#include <vector>

// The meter style on real level meters (vertical sliders over -50..0 dB of
// the two window sizes) and on peak read-outs. JUCE insets a vertical
// slider's track by its thumb radius: on the 4 x 160 meter the bar's rows
// run 2..158 (sliderPos = 2 + 156 (-dB / 50)), on the 6 x 245 meter 3..242.

namespace
{
    using qev::test::StyleId;

    const juce::Colour meterGreen (0xff329731);

    enum class Expect
    {
        clear,     // nothing drawn
        green,     // exactly the meter colour
        nearGreen, // the shading's first rows, next to the split
        shaded,    // opaque, shaded from green towards red
        red        // nearly pure red
    };

    struct Probe
    {
        int row;
        Expect expect;
    };

    struct MeterCase
    {
        int width, height;
        double level;
        std::vector<Probe> probes;
    };

    /** A level meter as the master panel builds one, drawn with the style. */
    juce::Image drawMeter (juce::LookAndFeel& style, int width, int height, double level)
    {
        juce::Slider meter (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        meter.setRange (-50.0, 0.0, 0.0);
        meter.setBounds (0, 0, width, height);
        meter.setValue (level, juce::dontSendNotification);
        qev::test::ScopedStyle scoped (meter, style);
        return qev::test::snapshot (meter);
    }

    ::testing::AssertionResult probeMatches (const juce::Image& image, int column, const Probe& probe)
    {
        const auto pixel = image.getPixelAt (column, probe.row);
        const bool ok = [&]
        {
            switch (probe.expect)
            {
                // clang-format off
                case Expect::clear:  return pixel.getAlpha() == 0;
                case Expect::green:  return pixel == meterGreen;
                case Expect::nearGreen: return qev::test::channelDistance (pixel, meterGreen) <= 4;
                case Expect::shaded: return pixel.getAlpha() == 255 && pixel.getRed() > meterGreen.getRed() + 15
                            // clang-format on
                            && pixel.getGreen() < meterGreen.getGreen() - 15 && pixel.getRed() < 250;
                case Expect::red: return qev::test::channelDistance (pixel, juce::Colour (0xffff0000)) <= 12;
            }
            return false;
        }();
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "row " << probe.row << " is 0x" << pixel.toDisplayString (true)
                                             << ", expected " << (int) probe.expect;
    }

    TEST (Meters, LevelTableOnBothMeterSizes)
    {
        using E = Expect;
        const std::vector<MeterCase> cases {
            // clang-format off
            // Regular meters, 4 x 160; the shading starts at row 81, reached at about -25.3 dB.
            { 4, 160, -50.0, {} },
            { 4, 160, -40.0, { { 120, E::clear }, { 127, E::clear }, { 140, E::green }, { 150, E::green } } },
            { 4, 160, -30.0, { { 90, E::clear }, { 96, E::clear }, { 110, E::green } } },
            { 4, 160, -26.0, { { 80, E::clear }, { 83, E::clear }, { 100, E::green } } },   // sliderPos 83.1
            { 4, 160, -25.0, { { 77, E::clear }, { 80, E::nearGreen }, { 100, E::green } } },   // sliderPos 80: shaded branch
            { 4, 160, -20.0, { { 60, E::clear }, { 66, E::shaded }, { 100, E::green } } },
            { 4, 160, -5.0,  { { 10, E::clear }, { 20, E::shaded }, { 60, E::shaded }, { 120, E::green } } },
            { 4, 160, 0.0,   { { 3, E::red }, { 120, E::green } } },
            // High-resolution meters, 6 x 245: the same rows, reached at about -16.3 dB.
            { 6, 245, -50.0, {} },
            { 6, 245, -40.0, { { 190, E::clear }, { 220, E::green } } },
            { 6, 245, -20.0, { { 70, E::clear }, { 95, E::clear }, { 120, E::green } } },  // plain here, shaded above
            { 6, 245, -17.0, { { 80, E::clear }, { 84, E::clear }, { 120, E::green } } },  // sliderPos 84.3
            { 6, 245, -16.0, { { 76, E::clear }, { 80, E::nearGreen }, { 150, E::green } } },  // sliderPos 79.5
            { 6, 245, -5.0,  { { 20, E::clear }, { 40, E::shaded }, { 150, E::green } } },
            // clang-format on
        };

        juce::Meters_LookAndFeel style;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height) + " at " + std::to_string (c.level)
                          + " dB");
            const auto image = drawMeter (style, c.width, c.height, c.level);
            if (c.probes.empty())
            {
                EXPECT_TRUE (qev::test::fullyTransparent (image));
            }
            for (const auto& probe : c.probes)
                for (int column = 1; column < c.width - 1; ++column)
                    EXPECT_TRUE (probeMatches (image, column, probe)) << "column " << column;
        }
    }

    TEST (Meters, BarRowsAroundTheSplit)
    {
        // Called as a 4 x 160 meter's slider calls it. At sliderPos 81 the
        // shaded branch paints from row 79 (its green part) and row 80 (its
        // top); just below, the plain bar starts at sliderPos + 2.
        juce::Meters_LookAndFeel style;
        juce::Slider meter (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        meter.setRange (-50.0, 0.0, 0.0);
        meter.setValue (-25.0, juce::dontSendNotification);
        auto draw = [&] (int y, float sliderPos)
        {
            return qev::test::drawInto (4, 160,
                                        [&] (juce::Graphics& g) {
                                            style.drawLinearSlider (g, 0, y, 4, 156, sliderPos, 158.0f, 2.0f,
                                                                    juce::Slider::LinearVertical, meter);
                                        });
        };
        const auto atSplit = draw (2, 81.0f);
        const auto belowSplit = draw (2, 81.5f);
        EXPECT_EQ (atSplit.getPixelAt (2, 78).getAlpha(), 0);
        EXPECT_LE (qev::test::channelDistance (atSplit.getPixelAt (2, 80), meterGreen), 4);
        EXPECT_EQ (belowSplit.getPixelAt (2, 82).getAlpha(), 0);
        EXPECT_EQ (belowSplit.getPixelAt (2, 84), meterGreen);

        // The slider area's y plays no part.
        EXPECT_TRUE (qev::test::sameImages (draw (40, 81.0f), atSplit));
        EXPECT_TRUE (qev::test::sameImages (draw (40, 120.0f), draw (2, 120.0f)));
        // The bar takes the whole width it is given (the outer columns within
        // the rasteriser's edge precision).
        for (int column = 0; column < 4; ++column)
            EXPECT_TRUE (qev::test::pixelNear (atSplit, column, 120, meterGreen, 3));
    }

    TEST (Meters, ScreenshotOfBothSizes)
    {
        juce::Meters_LookAndFeel style;
        const std::vector<double> levels { -50.0, -40.0, -30.0, -25.0, -20.0, -12.0, -5.0, 0.0 };
        juce::Image sheet (juce::Image::ARGB, (int) levels.size() * 40, 520, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff0f1013));
            for (size_t i = 0; i < levels.size(); ++i)
            {
                g.drawImageAt (drawMeter (style, 4, 160, levels[i]), (int) i * 40 + 18, 10);
                g.drawImageAt (drawMeter (style, 6, 245, levels[i]), (int) i * 40 + 17, 200);
            }
        }
        qev::test::saveScreenshot (sheet, "meters");
        const auto scaled
                = sheet.rescaled (sheet.getWidth() * 2, sheet.getHeight() * 2, juce::Graphics::lowResamplingQuality);
        qev::test::saveScreenshot (scaled, "meters_x2");
        EXPECT_GT (qev::test::countNear (sheet, meterGreen, 0), 1000);
    }

    //==============================================================================
    /** A peak read-out as the master panel builds one. */
    struct ReadOut
    {
        juce::TextButton button { "-6.0" };

        explicit ReadOut (juce::Colour buttonColour)
        {
            button.setBounds (0, 0, 50, 20);
            button.setColour (juce::TextButton::buttonColourId, buttonColour);
            button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));
        }
    };

    TEST (PeakReadOuts, TransparentButtonColourLeavesTheBackgroundUntouched)
    {
        juce::Meters_LookAndFeel style;
        ReadOut readOut (juce::Colour (0x00ff0000));
        for (bool highlighted : { false, true })
            for (bool down : { false, true })
            {
                const auto image = qev::test::drawInto (
                        50, 20,
                        [&] (juce::Graphics& g)
                        { style.drawButtonBackground (g, readOut.button, juce::Colours::yellow, highlighted, down); });
                EXPECT_TRUE (qev::test::fullyTransparent (image));
            }

        // Drawn by the framework as a component, only the text shows.
        readOut.button.setButtonText ({});
        qev::test::ScopedStyle scoped (readOut.button, style);
        EXPECT_TRUE (qev::test::fullyTransparent (qev::test::snapshot (readOut.button)));
    }

    TEST (PeakReadOuts, BackgroundInTheButtonsOwnColour)
    {
        const juce::Colour colour (0xff404858);
        juce::Meters_LookAndFeel style;
        ReadOut readOut (colour);
        for (bool toggled : { false, true })
            for (bool highlighted : { false, true })
                for (bool down : { false, true })
                {
                    readOut.button.setToggleState (toggled, juce::dontSendNotification);
                    const auto image = qev::test::drawInto (50, 20,
                                                            [&] (juce::Graphics& g) {
                                                                style.drawButtonBackground (g, readOut.button,
                                                                                            juce::Colours::yellow,
                                                                                            highlighted, down);
                                                            });
                    EXPECT_EQ (image.getPixelAt (25, 10), colour);
                    EXPECT_EQ (image.getPixelAt (3, 1), colour);
                    // Rounded corners of 2 px.
                    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255);
                }
    }

    TEST (PeakReadOuts, TextInTheOnColourWhetherOnOrOff)
    {
        juce::Meters_LookAndFeel style;
        ReadOut readOut (juce::Colour (0x00ff0000));
        for (bool toggled : { false, true })
        {
            readOut.button.setToggleState (toggled, juce::dontSendNotification);
            const auto image = qev::test::drawInto (
                    50, 20, [&] (juce::Graphics& g) { style.drawButtonText (g, readOut.button, false, false); });
            const auto strongest = qev::test::strongestPixel (image);
            EXPECT_GT (strongest.getAlpha(), 150);
            EXPECT_LE (qev::test::channelDistance (strongest.withAlpha ((juce::uint8) 255), juce::Colours::white), 4);
        }
    }
}
