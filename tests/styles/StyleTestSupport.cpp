/*
 * Builds the seven styles and draws sliders and components headless into ARGB images, then checks
 * those images pixel by pixel. makeStyle hands the artwork's slider thumbs over before it
 * constructs a style. drawDialImage paints through drawInto, while snapshot uses the framework's
 * own component painting. The image checks read only getPixelAt, row by row from the top.
 */
#include "tests/styles/StyleTestSupport.h"

#include "editor/Artwork.h"
#include "styles/Meters_LookAndFeel.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel2.h"
#include "styles/Modified_LookAndFeel3.h"
#include "styles/Modified_LookAndFeel4.h"
#include "styles/Modified_LookAndFeel5.h"
#include "styles/Modified_LookAndFeel6.h"

namespace qev::test
{
    const char* styleName (StyleId id)
    {
        // Each enumerator returns the class name makeStyle builds for it; a value outside the enum
        // falls through to "?".
        switch (id)
        {
            // clang-format off
            case StyleId::base:        return "Modified_LookAndFeel";
            case StyleId::panel:       return "Modified_LookAndFeel2";
            case StyleId::motion:      return "Modified_LookAndFeel3";
            case StyleId::baseHiRes:   return "Modified_LookAndFeel4";
            case StyleId::panelHiRes:  return "Modified_LookAndFeel5";
            case StyleId::motionHiRes: return "Modified_LookAndFeel6";
            case StyleId::meters:      return "Meters_LookAndFeel";
                // clang-format on
        }
        return "?";
    }

    std::unique_ptr<juce::LookAndFeel> makeStyle (StyleId id)
    {
        // The slider thumbs as the window hands them over before it draws.
        qev::styles::handOverThumbs (qev::artwork::sliderThumbs());
        // The hand-over runs on every call, before the switch, so each style constructed here sees
        // the thumbs already set; an out-of-range id still performs it and then gets an empty
        // pointer.
        switch (id)
        {
            // clang-format off
            case StyleId::base:        return std::make_unique<juce::Modified_LookAndFeel>();
            case StyleId::panel:       return std::make_unique<juce::Modified_LookAndFeel2>();
            case StyleId::motion:      return std::make_unique<juce::Modified_LookAndFeel3>();
            case StyleId::baseHiRes:   return std::make_unique<juce::Modified_LookAndFeel4>();
            case StyleId::panelHiRes:  return std::make_unique<juce::Modified_LookAndFeel5>();
            case StyleId::motionHiRes: return std::make_unique<juce::Modified_LookAndFeel6>();
            case StyleId::meters:      return std::make_unique<juce::Meters_LookAndFeel>();
                // clang-format on
        }
        return {};
    }

    juce::Image drawDialImage (juce::LookAndFeel& style, int width, int height, float proportion, bool enabled,
                               int margin, const std::function<void (juce::Slider&)>& prepare)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, valueRed);
        slider.setEnabled (enabled);
        // The fill colour and enabled state are set first, so prepare can override either of them.
        if (prepare)
            prepare (slider);
        // The image grows by margin on every side: width 60, height 60 and margin 20 give a 100 x
        // 100 image with the dial's bounds at (20, 20).
        return drawInto (
                width + 2 * margin, height + 2 * margin,
                [&] (juce::Graphics& g)
                { style.drawRotarySlider (g, margin, margin, width, height, proportion, dialStart, dialEnd, slider); });
    }

    juce::Image snapshot (juce::Component& component)
    {
        // Local bounds put the component's top-left at the image's origin, so the image has the
        // component's own size.
        return component.createComponentSnapshot (component.getLocalBounds());
    }

    juce::Image drawInto (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        // The image starts cleared to transparent, so any pixel with alpha afterwards was painted
        // by draw().
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            // The Graphics lives in its own block so it is destroyed, and its drawing finished,
            // before the image is returned.
            juce::Graphics g (image);
            draw (g);
        }
        return image;
    }

    ::testing::AssertionResult sameImages (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first so the pixel loop never reads outside the smaller image.
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return ::testing::AssertionFailure() << "sizes differ: " << a.getWidth() << "x" << a.getHeight() << " and "
                                                 << b.getWidth() << "x" << b.getHeight();
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "first difference at (" << x << "," << y << "): 0x"
                                                         << a.getPixelAt (x, y).toDisplayString (true) << " and 0x"
                                                         << b.getPixelAt (x, y).toDisplayString (true);
        return ::testing::AssertionSuccess();
    }

    int countNear (const juce::Image& image, juce::Colour colour, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++count;
        return count;
    }

    juce::Colour strongestPixel (const juce::Image& image)
    {
        // A default Colour is transparent black, so an image with no alpha anywhere returns it;
        // the strict comparison keeps the first pixel in row order that reaches the highest alpha.
        juce::Colour strongest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        return strongest;
    }

    bool fullyTransparent (const juce::Image& image)
    {
        // Returns at the first pixel with any alpha; an image with no pixels counts as
        // transparent.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
}
