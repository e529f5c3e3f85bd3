/*
 * Measures how much of a byte run is well-formed UTF-8 by decoding one sequence at a time,
 * returning the offset of the first sequence that is cut short, has a bad lead or continuation
 * byte, is overlong or lies past 0x10ffff.
 */
#include "shared/Utf8.h"

#include <cstdint>

namespace qev::state
{
    std::size_t validUtf8Length (const unsigned char* text, std::size_t size) noexcept
    {
        for (std::size_t i = 0; i < size;)
        {
            const unsigned lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            std::size_t extra = 0;
            std::uint32_t smallest = 0;

            // Leads 0xc0 and 0xc1 could only start overlong two-byte forms, and leads above 0xf4
            // only code points past 0x10ffff, so they fall to the else.
            if (lead >= 0xc2 && lead <= 0xdf)
            {
                extra = 1;
                smallest = 0x80;
            }
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                extra = 2;
                smallest = 0x800;
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                extra = 3;
                smallest = 0x10000;
            }
            else
            {
                return i;
            }

            // The bytes after the lead, counted without wrapping since i is below size.
            if (size - i - 1 < extra)
                return i;

            std::uint32_t codePoint = lead & (0x7fu >> (extra + 1));

            for (std::size_t k = 1; k <= extra; ++k)
            {
                const unsigned next = text[i + k];

                if ((next & 0xc0u) != 0x80u)
                    return i;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            // Example: e0 80 80 decodes to 0, under 0x800, and is refused as overlong; ed a0 80
            // decodes to 0xd800 and passes.
            if (codePoint < smallest || codePoint > 0x10ffff)
                return i;

            i += extra + 1;
        }

        return size;
    }
}
