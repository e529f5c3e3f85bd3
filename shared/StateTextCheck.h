#pragma once

// A bounded check of a saved state's XML text, without JUCE and without
// recursion, made before JUCE's XML reader sees the text. That reader
// recurses once per nesting level (tens of thousands of levels run a
// thread's stack out), expands entities from a document type declaration
// without limit, loops for ever on some processing instructions, asserts on
// names it reads but calls invalid, and appends each reference in an
// attribute value by copying the whole value again.
//
// The check accepts a plain subset of XML that holds everything the
// plug-in writes, each form of which JUCE's reader reads exactly as the
// check walks it:
//   text        white space, a declaration "<?" ... "?>", then white space
//               and comments around one root element; what follows the
//               root's end tag is left alone (JUCE's reader stops there)
//   element     "<" name, then (white space, name, white space?, "=",
//               white space?, value)*, white space?, and "/>", or ">"
//               content "</" name white space? ">" with the element's name
//   content     character data ("&" only as a reference), comments, elements
//   name        ASCII: a letter, "_" or ":", then letters, digits, "_", ":",
//               "." or "-"
//   value       in double or single quotes: no "<", no quote of its kind,
//               "&" only as a reference
//   reference   &amp; &lt; &gt; &quot; &apos;, or &#N; / &#xH; for a code
//               point from 1 to 0x10ffff that is no surrogate
//   comment     "<!--" to the next "-->"
//   white space space, tab, carriage return, line feed
// and within the limits below. The text is UTF-8 and runs to its first zero
// byte or to the size given. The check never reads outside it and allocates
// nothing.

#include <cstddef>

namespace qev::state
{
    enum class StateTextStatus
    {
        wellFormed,
        empty,                 // no byte before the first zero byte
        tooLarge,              // more than maxStateTextBytes bytes
        badText,               // not UTF-8
        nestingTooDeep,        // an element deeper than maxStateNesting
        tooManyElements,       // more than maxStateElements elements
        tooManyReferences,     // more than maxStateReferences references
        processingInstruction, // "<?" other than the declaration at the start
        markupDeclaration,     // "<!" other than a comment: a document type or a CDATA section
        badReference,          // "&" that starts none of the references above
        malformedTag,          // a tag outside the subset: its name, an attribute, a quote, "<" in a value
        mismatchedEndTag,      // an end tag naming another element than the one it closes
        noRootElement,         // something other than a start tag where the root should begin
        unclosed               // the text ends inside the declaration, a comment, a tag or an element
    };

    /** Texts longer than this are refused: the plug-in writes about 2 KB. */
    inline constexpr std::size_t maxStateTextBytes = 256 * 1024;

    /** Elements nested deeper than this are refused (the root is level 1; the
        plug-in writes two levels). */
    inline constexpr int maxStateNesting = 4;

    /** A text with more elements than this is refused (the plug-in writes 59). */
    inline constexpr int maxStateElements = 1024;

    /** A text with more references than this is refused (the plug-in writes
        none: its IDs are names and its values numbers). */
    inline constexpr int maxStateReferences = 64;

    struct StateTextCheck
    {
        StateTextStatus status = StateTextStatus::empty;

        /** Where the fault was found (0 when well formed). */
        std::size_t offset = 0;

        /** The text's length: the bytes before the first zero byte, or all of
            them. */
        std::size_t length = 0;
    };

    /** Checks the text at `text`, which runs to its first zero byte or to
        `size` bytes. Never reads outside [text, text + size); text may be null
        when size is 0. */
    StateTextCheck checkStateText (const void* text, std::size_t size) noexcept;

    /** The status's name, as written above ("wellFormed", "empty", ...). */
    const char* toString (StateTextStatus status) noexcept;
}
