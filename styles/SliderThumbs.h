// The slider thumbs: two 40 x 40 capsule pictures, lying flat (the thumb of
// vertical sliders) and standing upright (horizontal sliders). The styles
// decode no picture: the window's side hands these over, decoded once with
// its other pictures, and every style that draws linear sliders scales its
// own thumbs from them.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qev::styles
{
    struct ThumbPictures
    {
        juce::Image flat, upright;
    };

    /** Takes the pictures for every style (any thread). A style made before
        takes them when it next draws a linear slider. */
    void handOverThumbs (ThumbPictures pictures);

    /** The pictures handed over last; invalid images before the first. */
    ThumbPictures handedOverThumbs();

    /** The thumb at scale times its size, whole pixels (0.45 of 40 -> 18). */
    juce::Image scaledThumb (const juce::Image& source, float scale, juce::Graphics::ResamplingQuality quality);

    /** A style's own thumbs: the handed-over pictures scaled for the style
        (whole pixels, high resampling quality), taken the first time the
        style draws a linear slider after a hand-over. */
    class StyleThumbs
    {
    public:
        StyleThumbs (float verticalScale, float horizontalScale);

        /** Takes and scales the handed-over pictures while it has none
            (message thread: the style is drawing). */
        void takeHandedOver();

        const juce::Image& vertical() const noexcept { return verticalThumb; }
        const juce::Image& horizontal() const noexcept { return horizontalThumb; }

    private:
        const float verticalScale, horizontalScale;
        juce::Image verticalSource, horizontalSource;
        juce::Image verticalThumb, horizontalThumb;
    };
}
