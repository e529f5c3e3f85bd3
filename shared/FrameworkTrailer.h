#pragma once

// The framework's VST3 layer saves a plug-in's own state followed by a
// trailer of its own, and splits that trailer off again before the plug-in
// sees a state to restore:
//
//   own state | zero word (8 bytes) | private data | its size (little-endian,
//   8 bytes) | "JUCEPrivateData"
//
// The private data is a value tree holding the layer's bypass. JUCE 7.0.5
// trusted the size: a forged one made the layer read far outside the data.
// The split here is the one the patched layer uses (cmake/patches/), and
// the host tool and the tests use it too.

#include <cstddef>

namespace qev::state
{
    enum class FrameworkTrailerStatus
    {
        none,      // the data does not end in the identifier: all of it is the own state
        sound,     // a trailer that fits inside the data
        doesNotFit // the size leaves no room for the zero word and the private data before it
    };

    struct FrameworkTrailer
    {
        FrameworkTrailerStatus status = FrameworkTrailerStatus::none;

        /** The plug-in's own state: the bytes before the zero word (all of
            them without a trailer; none when the trailer does not fit). */
        std::size_t ownSize = 0;

        /** Where the private data starts, and its size. */
        std::size_t privateOffset = 0;
        std::size_t privateSize = 0;
    };

    /** Splits a state as the framework's layer wrote it. Never reads outside
        [data, data + size); data may be null when size is 0. */
    FrameworkTrailer splitFrameworkTrailer (const void* data, std::size_t size) noexcept;
}
