/*
 * Wraps the shared trailer split and keeps only the length of the plug-in's own bytes.
 */
#include "JuceTrailer.h"

#include "shared/FrameworkTrailer.h"

namespace sonarith::host
{

    std::optional<std::size_t> lengthBeforeJuceTrailer (const char* bytes, std::size_t size)
    {
        const auto trailer = qev::state::splitFrameworkTrailer (bytes, size);

        // Any status other than sound yields no length.
        if (trailer.status != qev::state::FrameworkTrailerStatus::sound)
            return std::nullopt;

        return trailer.ownSize;
    }

} // namespace sonarith::host
