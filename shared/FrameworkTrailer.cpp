#include "shared/FrameworkTrailer.h"

#include <cstdint>
#include <cstring>

namespace qev::state
{
    FrameworkTrailer splitFrameworkTrailer (const void* data, std::size_t size) noexcept
    {
        static constexpr char identifier[] = "JUCEPrivateData";
        constexpr std::size_t identifierSize = sizeof (identifier) - 1;
        constexpr std::size_t wordSize = sizeof (std::uint64_t);

        const auto* bytes = static_cast<const unsigned char*> (data);

        // The layer looks for its identifier once the data holds it and a size.
        if (bytes == nullptr || size < identifierSize + wordSize
            || std::memcmp (bytes + size - identifierSize, identifier, identifierSize) != 0)
            return { FrameworkTrailerStatus::none, bytes == nullptr ? 0 : size, 0, 0 };

        std::uint64_t privateSize = 0;

        for (std::size_t i = wordSize; i-- > 0;)
            privateSize = (privateSize << 8) | bytes[size - identifierSize - wordSize + i];

        // The zero word, the private data, its size and the identifier must
        // all lie inside the data.
        const std::size_t fixedSize = identifierSize + 2 * wordSize;

        if (size < fixedSize || privateSize > size - fixedSize)
            return { FrameworkTrailerStatus::doesNotFit, 0, 0, 0 };

        const auto ownSize = size - fixedSize - (std::size_t) privateSize;
        return { FrameworkTrailerStatus::sound, ownSize, ownSize + wordSize, (std::size_t) privateSize };
    }
}
