/*
 * Computes the numeric forms of parameter IDs: a hash of a string ID taken over its decoded code
 * points, and conversion between four-character codes and their text. The local decoder makes a
 * multi-byte character add one term to the hash rather than one per byte.
 */
#include "ParameterIds.h"

namespace sonarith::host
{

    namespace
    {

        // Next code point of well-formed UTF-8; malformed bytes count as themselves.
        std::uint32_t nextCodePoint (const std::string& s, size_t& i)
        {
            const auto b0 = (unsigned char) s[i++];

            int extra = 0;
            std::uint32_t cp = b0;

            // A byte that is no lead byte (ASCII, a stray continuation byte, 0xf8 and above)
            // leaves extra at 0 and is returned as itself.
            if ((b0 & 0xe0) == 0xc0)
            {
                extra = 1;
                cp = b0 & 0x1f;
            }
            else if ((b0 & 0xf0) == 0xe0)
            {
                extra = 2;
                cp = b0 & 0x0f;
            }
            else if ((b0 & 0xf8) == 0xf0)
            {
                extra = 3;
                cp = b0 & 0x07;
            }

            // A sequence cut short by the end returns the lead byte alone, with i just past it.
            if (i + (size_t) extra > s.size())
                return b0;

            for (int k = 0; k < extra; ++k)
            {
                const auto b = (unsigned char) s[i + (size_t) k];

                // On a bad continuation byte, i still points just after the lead, so the next call
                // decodes that byte anew.
                if ((b & 0xc0) != 0x80)
                    return b0;

                cp = (cp << 6) | (b & 0x3f);
            }

            i += (size_t) extra;
            return cp;
        }

    } // namespace

    std::uint32_t vst3ParamIdForString (const std::string& utf8Id)
    {
        std::uint32_t h = 0;

        for (size_t i = 0; i < utf8Id.size();)
            h = 31u * h + nextCodePoint (utf8Id, i);

        // Example: "ab" gives 31·97 + 98 = 3105; clearing the top bit keeps the result below 2^31.
        return h & 0x7fffffffu;
    }

    std::uint32_t fourCharCode (const char* text)
    {
        // Shorter texts are padded with spaces, as four-character codes are.
        std::uint32_t code = 0;
        bool ended = false;

        for (int i = 0; i < 4; ++i)
        {
            // Once the terminator is seen no further bytes of text are read, so a short string is
            // padded and never read past its end.
            ended = ended || text[i] == 0;
            code = (code << 8) | (unsigned char) (ended ? ' ' : text[i]);
        }

        return code;
    }

    std::string fourCharText (std::uint32_t code)
    {
        std::string s;

        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const auto c = (char) ((code >> shift) & 0xff);

            if (c < 0x20 || c > 0x7e)
                return {};

            s += c;
        }

        return s;
    }

} // namespace sonarith::host
