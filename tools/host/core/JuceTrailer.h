// JUCE's VST3 wrapper saves a plug-in's own state followed by a private
// trailer: int64 0, the private data, its size as a little-endian int64,
// then "JUCEPrivateData". The split is the patched wrapper's own
// (shared/FrameworkTrailer.h).
#pragma once

#include <cstddef>
#include <optional>

namespace sonarith::host
{

    // Length of the plug-in's own part of a component state, or nullopt when the
    // bytes end in no trailer or in one whose size does not fit inside them.
    std::optional<std::size_t> lengthBeforeJuceTrailer (const char* bytes, std::size_t size);

} // namespace sonarith::host
