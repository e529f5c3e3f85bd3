#pragma once

// The window's pictures, decoded from the embedded PNG data (each is decoded
// once and then shared).

#include "editor/PictureCatalogue.h"
#include "styles/SliderThumbs.h"

#include <juce_graphics/juce_graphics.h>

namespace qev::artwork
{
    /** The embedded PNG bytes of a picture of the catalogue. */
    struct EmbeddedData
    {
        const char* bytes = nullptr;
        int size = 0;
    };

    EmbeddedData embeddedData (const Picture& picture);

    /** A picture of the catalogue, decoded. */
    juce::Image image (const Picture& picture);

    /** A numbered picture (the resource numbers the window uses); an invalid
        image for a number that names no picture. */
    juce::Image image (int number);

    /** A picture by what it shows, for the pictures without a number too:
        image (Subject::gainBackground, State::single, SizeMode::regular).
        An invalid image when the catalogue has no such picture. */
    juce::Image image (Subject subject, State state, layout::SizeMode mode);

    /** The three pictures an image button takes (normal, mouse over, down or
        on), for a button subject in a size mode. */
    struct ButtonImages
    {
        juce::Image normal, over, down;
    };

    ButtonImages buttonImages (Subject subject, layout::SizeMode mode);

    /** The two slider thumbs, as the window hands them to the styles. */
    styles::ThumbPictures sliderThumbs();
}
