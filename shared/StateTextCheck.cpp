/*
 * Checks a saved state's XML text in bounded time and space before any XML reader gets it.
 * checkStateText first finds the text's length (its first zero byte, searched no further than one
 * byte past maxStateTextBytes), refuses an empty, oversized or non-UTF-8 text, then runs one Walk
 * over it. Walk::document moves a single position forward through the bytes, calling startTag,
 * endTag, comment and reference, which use value, name and find in turn; none of them recurses,
 * and open element names sit in a fixed array. Each failure records its offset through fail, which
 * checkStateText reports.
 */
#include "shared/StateTextCheck.h"

#include "shared/Utf8.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace qev::state
{
    namespace
    {
        bool isWhiteSpace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        bool isLetter (unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

        bool isDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

        // Names are ASCII only: a byte of 0x80 or above is neither a name start nor a name byte,
        // so a non-ASCII name fails as malformedTag.
        bool isNameStart (unsigned char c) noexcept { return isLetter (c) || c == '_' || c == ':'; }

        bool isNameChar (unsigned char c) noexcept { return isNameStart (c) || isDigit (c) || c == '.' || c == '-'; }

        // The value of a hexadecimal digit of either case, or -1 for any other byte; reference
        // stops reading digits at the -1.
        int hexValue (unsigned char c) noexcept
        {
            if (isDigit (c))
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        // One pass over the text, element by element, with the open
        // elements' names on a stack of at most maxStateNesting entries.
        class Walk
        {
        public:
            Walk (const unsigned char* bytes, std::size_t length) noexcept : data (bytes), end (length) {}

            // Set by fail to where the last fault was found; it has meaning only after document
            // has returned a status other than wellFormed.
            std::size_t faultOffset = 0;

            // Returns wellFormed as soon as the root's end tag, or a self-closing root, is read,
            // without looking at the bytes after it. Example: with "<a/>junk" the first loop stops
            // at "<a", startTag reads "<a/>" and leaves depth at 0, so the second loop returns on
            // its first pass.
            StateTextStatus document() noexcept
            {
                skipWhiteSpace();

                // Only one declaration is allowed, and only before anything but white space; a
                // "<?" met later fails as processingInstruction. The search for "?>" starts after
                // "<?", so "<?>" does not close itself.
                if (startsWith ("<?"))
                {
                    const auto declarationEnd = find ("?>", position + 2);

                    if (declarationEnd == end)
                        return fail (StateTextStatus::unclosed, position);

                    position = declarationEnd + 2;
                }

                // Comments and white space up to the root's start tag.
                for (;;)
                {
                    skipWhiteSpace();

                    if (startsWith ("<!--"))
                    {
                        if (const auto s = comment(); s != StateTextStatus::wellFormed)
                            return s;

                        continue;
                    }

                    if (startsWith ("<?"))
                        return fail (StateTextStatus::processingInstruction, position);

                    if (startsWith ("<!"))
                        return fail (StateTextStatus::markupDeclaration, position);

                    // The root must start here with "<" and a name-start byte, which makes the
                    // next loop's first pass call startTag; any other byte, or the end of the
                    // text, is noRootElement.
                    if (left() < 2 || data[position] != '<' || ! isNameStart (data[position + 1]))
                        return fail (StateTextStatus::noRootElement, position);

                    break;
                }

                // The root and everything inside it, until its end tag.
                for (;;)
                {
                    // The end of text with an element still open is unclosed; after the first
                    // pass, depth is above zero at the top of every pass.
                    if (position == end)
                        return fail (StateTextStatus::unclosed, position);

                    const auto c = data[position];

                    if (c == '&')
                    {
                        if (const auto s = reference(); s != StateTextStatus::wellFormed)
                            return s;

                        continue;
                    }

                    // In content only "&" and "<" have meaning, so any other byte is stepped over
                    // one at a time.
                    if (c != '<')
                    {
                        ++position;
                        continue;
                    }

                    StateTextStatus s;

                    if (startsWith ("<!--"))
                        s = comment();
                    else if (startsWith ("<!"))
                        s = fail (StateTextStatus::markupDeclaration, position);
                    else if (startsWith ("<?"))
                        s = fail (StateTextStatus::processingInstruction, position);
                    else if (startsWith ("</"))
                        s = endTag();
                    else
                        s = startTag();

                    if (s != StateTextStatus::wellFormed)
                        return s;

                    // Returning here when depth drops to 0 means endTag only ever runs with at
                    // least one element open, which keeps its open[depth - 1] in range.
                    if (depth == 0)
                        return StateTextStatus::wellFormed; // the root has ended
                }
            }

        private:
            // Where an open element's name lies in the text, so endTag compares names in place
            // without copying them.
            struct OpenElement
            {
                std::size_t nameAt;
                std::size_t nameLength;
            };

            const unsigned char* data;
            std::size_t end;
            std::size_t position = 0;
            // Fixed storage: startTag refuses to push past maxStateNesting entries, so the walk
            // allocates nothing.
            OpenElement open[maxStateNesting] {};
            int depth = 0;
            // Counted over the whole text, not per element, and checked against maxStateElements
            // and maxStateReferences as each element or reference is met.
            int elements = 0;
            int references = 0;

            StateTextStatus fail (StateTextStatus status, std::size_t at) noexcept
            {
                faultOffset = at;
                return status;
            }

            std::size_t left() const noexcept { return end - position; }

            // Compares without reading past end: a text with fewer bytes left than `text` simply
            // does not start with it.
            bool startsWith (const char* text) const noexcept
            {
                const auto length = std::strlen (text);
                return left() >= length && std::memcmp (data + position, text, length) == 0;
            }

            // Where `text` next starts from `from` on, or `end`.
            std::size_t find (const char* text, std::size_t from) const noexcept
            {
                // Uses memchr to jump to each next occurrence of the first byte, then compares the
                // whole pattern; a failed match moves one byte on. Example: finding "-->" in
                // "a--b-->" from 0 tries 1, then 2, then finds it at 4.
                const auto length = std::strlen (text);

                for (auto at = from; at + length <= end; ++at)
                {
                    const auto* first = static_cast<const unsigned char*> (std::memchr (data + at, text[0], end - at));

                    if (first == nullptr)
                        break;

                    at = (std::size_t) (first - data);

                    if (at + length <= end && std::memcmp (data + at, text, length) == 0)
                        return at;
                }

                return end;
            }

            // How many white-space bytes were skipped.
            std::size_t skipWhiteSpace() noexcept
            {
                const auto start = position;

                while (position < end && isWhiteSpace (data[position]))
                    ++position;

                return position - start;
            }

            // A name at the position: true, with the position after it.
            bool name() noexcept
            {
                // A name-start byte, then any run of name bytes; on false the position is left
                // where it was.
                if (position == end || ! isNameStart (data[position]))
                    return false;

                while (position < end && isNameChar (data[position]))
                    ++position;

                return true;
            }

            StateTextStatus comment() noexcept
            {
                // The search starts after "<!--", so "<!-->" does not close itself; the bytes
                // inside a comment are not checked beyond the UTF-8 check already made.
                const auto commentEnd = find ("-->", position + 4);

                if (commentEnd == end)
                    return fail (StateTextStatus::unclosed, position);

                position = commentEnd + 3;
                return StateTextStatus::wellFormed;
            }

            // One of the references above, at its "&".
            StateTextStatus reference() noexcept
            {
                const auto at = position;

                // Every reference, in content or in an attribute value, counts against
                // maxStateReferences before it is checked, so even refused ones count.
                if (++references > maxStateReferences)
                    return fail (StateTextStatus::tooManyReferences, at);

                ++position;

                // Each named form is matched with its ";", so "&amp" without it falls through to
                // the numeric check and fails as badReference.
                for (const char* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                {
                    if (startsWith (named))
                    {
                        position += std::strlen (named);
                        return StateTextStatus::wellFormed;
                    }
                }

                if (! startsWith ("#"))
                    return fail (StateTextStatus::badReference, at);

                ++position;
                // Only a lower-case "x" marks hexadecimal: "&#X41;" is read as decimal, finds no
                // digit and is refused.
                const bool hexadecimal = startsWith ("x");
                position += hexadecimal ? 1 : 0;
                const int base = hexadecimal ? 16 : 10;
                const int mostDigits = hexadecimal ? 6 : 7; // enough for 0x10ffff and 1114111
                std::uint32_t codePoint = 0;
                int digits = 0;

                // Reads at most one digit more than mostDigits so that a longer run is seen and
                // refused; with at most eight decimal or seven hexadecimal digits codePoint stays
                // below 2^32. Leading zeros count: "&#00000065;" has eight digits and fails.
                for (; position < end && digits <= mostDigits; ++position, ++digits)
                {
                    const int digit = hexadecimal ? hexValue (data[position])
                                                  : (isDigit (data[position]) ? data[position] - '0' : -1);

                    if (digit < 0)
                        break;

                    codePoint = codePoint * (std::uint32_t) base + (std::uint32_t) digit;
                }

                // Example: "&#x41;" gives 0x41 from two digits and passes; "&#0;", "&#xd800;" and
                // "&#x110000;" are refused, as is any numeric reference without its ";".
                if (digits == 0 || digits > mostDigits || ! startsWith (";") || codePoint == 0 || codePoint > 0x10ffff
                    || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                    return fail (StateTextStatus::badReference, at);

                ++position;
                return StateTextStatus::wellFormed;
            }

            // An attribute's quoted value, at its quote.
            StateTextStatus value (std::size_t tagAt) noexcept
            {
                // Running out of text reports the tag's start (tagAt), while a wrong byte reports
                // its own offset.
                if (position == end)
                    return fail (StateTextStatus::unclosed, tagAt);

                const auto quote = data[position];

                if (quote != '"' && quote != '\'')
                    return fail (StateTextStatus::malformedTag, position);

                ++position;

                for (;;)
                {
                    if (position == end)
                        return fail (StateTextStatus::unclosed, tagAt);

                    const auto c = data[position];

                    if (c == quote)
                    {
                        ++position;
                        return StateTextStatus::wellFormed;
                    }

                    // A "<" inside a value is refused outright rather than taken as text.
                    if (c == '<')
                        return fail (StateTextStatus::malformedTag, position);

                    if (c == '&')
                    {
                        if (const auto s = reference(); s != StateTextStatus::wellFormed)
                            return s;
                    }
                    else
                    {
                        ++position;
                    }
                }
            }

            // Counts the element and checks depth before reading attributes, so an element one
            // level past maxStateNesting is refused even when it is self-closing and would never
            // be pushed.
            StateTextStatus startTag() noexcept
            {
                const auto tagAt = position;
                ++position;
                const auto nameAt = position;

                if (! name())
                    return fail (StateTextStatus::malformedTag, nameAt);

                const auto nameLength = position - nameAt;

                if (++elements > maxStateElements)
                    return fail (StateTextStatus::tooManyElements, tagAt);

                if (depth >= maxStateNesting)
                    return fail (StateTextStatus::nestingTooDeep, tagAt);

                for (;;)
                {
                    // Each attribute must follow white space: in "<a b='1'c='2'>" the second name
                    // fails as malformedTag. Attribute names are not checked for repeats.
                    const bool spaced = skipWhiteSpace() > 0;

                    if (position == end)
                        return fail (StateTextStatus::unclosed, tagAt);

                    if (startsWith ("/>"))
                    {
                        position += 2;
                        return StateTextStatus::wellFormed;
                    }

                    if (data[position] == '>')
                    {
                        ++position;
                        // Only a start tag ending in ">" opens an element; "/>" closes it at once
                        // and pushes nothing.
                        open[depth++] = { nameAt, nameLength };
                        return StateTextStatus::wellFormed;
                    }

                    if (! spaced || ! name())
                        return fail (StateTextStatus::malformedTag, position);

                    skipWhiteSpace();

                    if (position == end)
                        return fail (StateTextStatus::unclosed, tagAt);

                    if (data[position] != '=')
                        return fail (StateTextStatus::malformedTag, position);

                    ++position;
                    skipWhiteSpace();

                    if (const auto s = value (tagAt); s != StateTextStatus::wellFormed)
                        return s;
                }
            }

            StateTextStatus endTag() noexcept
            {
                const auto tagAt = position;
                position += 2;
                const auto nameAt = position;

                // A name cut off by the end of the text is unclosed; any other byte where the name
                // should start is malformedTag.
                if (! name())
                    return fail (position == end ? StateTextStatus::unclosed : StateTextStatus::malformedTag, nameAt);

                const auto nameLength = position - nameAt;
                skipWhiteSpace();

                if (position == end)
                    return fail (StateTextStatus::unclosed, tagAt);

                if (data[position] != '>')
                    return fail (StateTextStatus::malformedTag, position);

                const auto& element = open[depth - 1];

                // Names are compared byte for byte with the start tag's name in the text, so
                // "<a></A>" is mismatchedEndTag.
                if (nameLength != element.nameLength
                    || std::memcmp (data + nameAt, data + element.nameAt, nameLength) != 0)
                    return fail (StateTextStatus::mismatchedEndTag, tagAt);

                ++position;
                --depth;
                return StateTextStatus::wellFormed;
            }
        };
    }

    StateTextCheck checkStateText (const void* text, std::size_t size) noexcept
    {
        // A null text becomes an empty one, so memchr and the UTF-8 check are never handed a null
        // pointer.
        if (text == nullptr)
            size = 0;

        // Look for the terminating zero no further than one byte past the
        // longest text taken.
        const auto* bytes = static_cast<const unsigned char*> (text);
        // Searching one byte past the limit tells a text of exactly maxStateTextBytes bytes from a
        // longer one: with no zero in the first maxStateTextBytes + 1 bytes the length comes out
        // above the limit. The search never goes past size.
        const auto searched = size < maxStateTextBytes + 1 ? size : maxStateTextBytes + 1;
        const auto* zero
                = searched > 0 ? static_cast<const unsigned char*> (std::memchr (bytes, 0, searched)) : nullptr;
        const auto length = zero != nullptr ? (std::size_t) (zero - bytes) : searched;

        // The offset is the limit itself, and the length reported is maxStateTextBytes + 1, not
        // the true size.
        if (length > maxStateTextBytes)
            return { StateTextStatus::tooLarge, maxStateTextBytes, length };

        if (length == 0)
            return { StateTextStatus::empty, 0, 0 };

        // The walk runs only over text already known to be UTF-8; a bad sequence reports the
        // offset where it starts.
        if (const auto utf8 = validUtf8Length (bytes, length); utf8 != length)
            return { StateTextStatus::badText, utf8, length };

        Walk walk (bytes, length);
        const auto status = walk.document();
        return { status, status == StateTextStatus::wellFormed ? 0 : walk.faultOffset, length };
    }

    const char* toString (StateTextStatus status) noexcept
    {
        switch (status)
        {
            case StateTextStatus::wellFormed: return "wellFormed";
            case StateTextStatus::empty: return "empty";
            case StateTextStatus::tooLarge: return "tooLarge";
            case StateTextStatus::badText: return "badText";
            case StateTextStatus::nestingTooDeep: return "nestingTooDeep";
            case StateTextStatus::tooManyElements: return "tooManyElements";
            case StateTextStatus::tooManyReferences: return "tooManyReferences";
            case StateTextStatus::processingInstruction: return "processingInstruction";
            case StateTextStatus::markupDeclaration: return "markupDeclaration";
            case StateTextStatus::badReference: return "badReference";
            case StateTextStatus::malformedTag: return "malformedTag";
            case StateTextStatus::mismatchedEndTag: return "mismatchedEndTag";
            case StateTextStatus::noRootElement: return "noRootElement";
            case StateTextStatus::unclosed: return "unclosed";
        }

        // Reached only for a value that is none of the enumerators.
        return "unknown";
    }
}
