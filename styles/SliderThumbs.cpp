/*
 * Holds one shared, mutex-guarded pair of thumb pictures. handOverThumbs sets the pair and
 * handedOverThumbs copies it out. Each StyleThumbs then scales its own copy once, using its
 * vertical scale on the flat picture and its horizontal scale on the upright one.
 */
#include "styles/SliderThumbs.h"

#include <mutex>

namespace qev::styles
{
    namespace
    {
        // Windows may be built on a host's thread while another window draws.
        std::mutex handedOverLock;

        ThumbPictures& handedOver()
        {
            // A function-local static is built on first use, so it exists before any hand-over or
            // read from another translation unit.
            static ThumbPictures pictures;
            return pictures;
        }
    }

    void handOverThumbs (ThumbPictures pictures)
    {
        const std::lock_guard<std::mutex> hold (handedOverLock);
        handedOver() = std::move (pictures);
    }

    ThumbPictures handedOverThumbs()
    {
        const std::lock_guard<std::mutex> hold (handedOverLock);
        // Returns by value while the lock is held, so a reader never sees the pair halfway through
        // an assignment.
        return handedOver();
    }

    juce::Image scaledThumb (const juce::Image& source, float scale, juce::Graphics::ResamplingQuality quality)
    {
        // The cast truncates: 0.45 x 40 gives 18 exactly, but a 45 px picture would give 20.25 and
        // become 20.
        return source.rescaled ((int) (scale * (float) source.getWidth()), (int) (scale * (float) source.getHeight()),
                                quality);
    }

    StyleThumbs::StyleThumbs (float vertical, float horizontal) : verticalScale (vertical), horizontalScale (horizontal)
    {
    }

    void StyleThumbs::takeHandedOver()
    {
        // Once either source is valid, later hand-overs are ignored by this style; while nothing
        // has been handed over, the fetch is tried again on every draw.
        if (verticalSource.isValid() || horizontalSource.isValid())
            return;
        const auto pictures = handedOverThumbs();
        verticalSource = pictures.flat;
        horizontalSource = pictures.upright;
        verticalThumb = scaledThumb (verticalSource, verticalScale, juce::Graphics::highResamplingQuality);
        horizontalThumb = scaledThumb (horizontalSource, horizontalScale, juce::Graphics::highResamplingQuality);
    }
}
