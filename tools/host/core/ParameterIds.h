// How a JUCE plug-in's string parameter IDs appear to a VST3 host: as 32-bit
// hashes of the ID text with the top bit cleared (JUCE's Studio One
// compatible scheme), and the wrapper's own bypass parameter as 'byps'.
#pragma once

#include <cstdint>
#include <string>

namespace sonarith::host
{

    // 31·h + c over the UTF-8 text's code points, in 32 bits, top bit cleared.
    std::uint32_t vst3ParamIdForString (const std::string& utf8Id);

    // Four ASCII characters packed big-endian ("byps" → 0x62797073).
    std::uint32_t fourCharCode (const char* text);

    // The four characters of a packed code, or "" when any is not printable ASCII.
    std::string fourCharText (std::uint32_t code);

} // namespace sonarith::host
