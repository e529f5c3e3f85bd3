#include "JuceTrailer.h"

#include <cstdint>
#include <cstring>

namespace sonarith::host
{

    std::optional<std::size_t> lengthBeforeJuceTrailer (const char* bytes, std::size_t size)
    {
        static constexpr char trailerId[] = "JUCEPrivateData";
        constexpr std::size_t idLength = sizeof (trailerId) - 1;

        if (size < idLength + 16 || std::memcmp (bytes + size - idLength, trailerId, idLength) != 0)
            return std::nullopt;

        std::uint64_t privateSize = 0;

        for (int i = 7; i >= 0; --i)
            privateSize = (privateSize << 8) | (unsigned char) bytes[size - idLength - 8 + (std::size_t) i];

        if (privateSize > size - idLength - 16)
            return std::nullopt;

        return size - idLength - 16 - (std::size_t) privateSize;
    }

} // namespace sonarith::host
