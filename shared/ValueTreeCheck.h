#pragma once

// A bounded check of the framework's binary value-tree format, without JUCE:
// the bytes ValueTree::writeToStream writes and ValueTree::readFromData reads.
// JUCE's reader trusts every count and size it finds (it reserves room for a
// child count before reading a single child, allocates a value's byte count,
// negates the compressed integer -2^31 and recurses as deep as the bytes
// nest), so bytes from outside go through this check first.
//
// The format, as the check walks it (little-endian throughout):
//   tree      type name, property count, properties, child count, children
//   name      UTF-8 text up to a zero byte (the zero belongs to the name)
//   property  name, value
//   value     byte count (compressed), then, when the count is above zero, a
//             marker byte and count - 1 bytes:
//               1 int      4 bytes         4 double   8 bytes
//               2 true     nothing         5 text     UTF-8 text, then a zero byte
//               3 false    nothing         6 int64    8 bytes
//               7 array    element count (compressed), then the elements (values),
//                          exactly filling the byte count
//               8 binary   the bytes
//             any other marker: its bytes are skipped (JUCE reads a void)
//   compressed integer  a size byte (bit 7: negative; bits 0-6: 0 to 4), then
//             that many bytes of the magnitude
//
// The check never reads outside [data, data + size) and allocates nothing.
// It is stricter than JUCE's reader where JUCE would read garbage or lose
// its place: every item must end inside the data (a name needs its zero
// byte), a fixed-size value's byte count must match its marker, a tree's
// property names differ (JUCE never writes one twice; reading the second it
// compares the values, which for two empty blocks is undefined), and text is
// UTF-8 as JUCE writes it (shortest form, code points up to 0x10ffff; lone
// surrogates pass, as JUCE writes them): JUCE reads other bytes into strings
// whose characters, zeros among them, it cannot write back.

#include <cstddef>

namespace qev::state
{
    enum class ValueTreeStatus
    {
        wellFormed,
        truncated,             // the data ends inside the tree (a name, a number or a value's bytes)
        badCompressedInt,      // a size byte announcing more than 4 bytes, or the value -2^31
        negativeCount,         // a negative property, child or array element count
        negativeSize,          // a value's byte count is negative
        countTooLarge,         // a count claims more items than the bytes left could hold, or a tree
                               // more than maxValueTreeProperties properties
        nestingTooDeep,        // trees and arrays nested deeper than maxValueTreeNesting
        emptyTypeName,         // a tree without a type (JUCE reads an invalid tree)
        emptyPropertyName,     // a property without a name (JUCE loses its place)
        duplicatePropertyName, // two properties of one tree with one name (JUCE compares their values)
        malformedValue,        // a byte count that disagrees with its marker or an array's elements,
                               // or a text value with a zero byte before its end
        badText                // a name or text value that is not UTF-8
    };

    /** Trees and arrays nested deeper than this are refused (the root tree is
        level 1; each child tree and each array value adds one). */
    inline constexpr int maxValueTreeNesting = 64;

    /** A tree with more properties than this is refused: JUCE's reader looks
        each name up among the tree's earlier ones, and so does the check for
        duplicate names, so the work grows with the square of the count. */
    inline constexpr int maxValueTreeProperties = 1024;

    struct ValueTreeCheck
    {
        ValueTreeStatus status = ValueTreeStatus::truncated;

        /** Well formed: the number of bytes the tree takes (bytes after it
            are left alone, as JUCE's reader leaves them). Otherwise: the
            offset at which the fault was found. */
        std::size_t offset = 0;
    };

    /** Checks the tree at the start of `data`. Bytes after a well-formed tree
        are allowed. Never reads outside the data; data may be null when size
        is 0. */
    ValueTreeCheck checkValueTreeData (const void* data, std::size_t size) noexcept;

    /** The status's name, as written above ("wellFormed", "truncated", ...). */
    const char* toString (ValueTreeStatus status) noexcept;
}
