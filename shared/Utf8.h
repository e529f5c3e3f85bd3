#pragma once

// UTF-8 as JUCE writes it, checked without JUCE: shortest form, code points
// up to 0x10ffff (lone surrogates pass, as JUCE writes them). JUCE's readers
// walk a cut or malformed sequence past the end of their data, so text from
// outside is checked first.

#include <cstddef>

namespace qev::state
{
    /** The length of the longest prefix of the bytes that is UTF-8 of whole
        characters: `size` when all of them are. Never reads past `size`. */
    std::size_t validUtf8Length (const unsigned char* text, std::size_t size) noexcept;

    inline bool isUtf8 (const unsigned char* text, std::size_t size) noexcept
    {
        return validUtf8Length (text, size) == size;
    }
}
