#include "editor/Artwork.h"

#include "BinaryData.h"

#include <array>
#include <functional>
#include <mutex>

namespace qev::artwork
{
    namespace
    {
        struct EmbeddedSymbol
        {
            const char* const* bytes;
            const int* size;
        };

// In the catalogue's order, so a picture's index finds its data.
#define QEV_EMBEDDED_SYMBOL(symbol, number, subject, state, mode, size)                                                \
    EmbeddedSymbol { &BinaryData::symbol, &BinaryData::symbol##Size },

        const EmbeddedSymbol embeddedSymbols[] = { QEV_PICTURES (QEV_EMBEDDED_SYMBOL) };

#undef QEV_EMBEDDED_SYMBOL

        static_assert (sizeof (embeddedSymbols) / sizeof (embeddedSymbols[0]) == (size_t) pictureCount);
    }

    EmbeddedData embeddedData (const Picture& picture)
    {
        const Picture* first = pictures;
        const Picture* end = pictures + pictureCount;
        if (std::less<const Picture*>() (&picture, first) || ! std::less<const Picture*>() (&picture, end))
            return {};

        const auto& symbol = embeddedSymbols[&picture - first];
        return { *symbol.bytes, *symbol.size };
    }

    juce::Image image (const Picture& picture)
    {
        const auto data = embeddedData (picture);
        if (data.bytes == nullptr || data.size <= 0)
            return {};

        // Decoded once and kept for the life of the plug-in's code. Not through
        // juce::ImageCache: its purge timer would still run when a host unloads
        // the plug-in from a thread other than the message thread.
        static std::mutex decodedLock;
        static std::array<juce::Image, (size_t) pictureCount> decoded;

        const auto index = (size_t) (&picture - pictures);
        std::lock_guard<std::mutex> lock (decodedLock);
        if (! decoded[index].isValid())
            decoded[index] = juce::ImageFileFormat::loadFrom (data.bytes, (size_t) data.size);
        return decoded[index];
    }

    juce::Image image (int number)
    {
        const auto* picture = findNumbered (number);
        return picture != nullptr ? image (*picture) : juce::Image();
    }

    juce::Image image (Subject subject, State state, layout::SizeMode mode)
    {
        const auto* picture = find (subject, state, mode);
        return picture != nullptr ? image (*picture) : juce::Image();
    }

    ButtonImages buttonImages (Subject subject, layout::SizeMode mode)
    {
        ButtonImages images { image (subject, State::normal, mode), image (subject, State::over, mode),
                              image (subject, State::down, mode) };

        // One picture serves both the over and the down state of the size switch.
        if (! images.over.isValid() && ! images.down.isValid())
            images.over = images.down = image (subject, State::overAndDown, mode);

        return images;
    }

    styles::ThumbPictures sliderThumbs()
    {
        return { image (Subject::flatThumb, State::single, layout::SizeMode::regular),
                 image (Subject::uprightThumb, State::single, layout::SizeMode::regular) };
    }
}
