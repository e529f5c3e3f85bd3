/*
 * Tests checkValueTreeData, which walks value-tree bytes as the framework writes them without
 * building a tree, and reports a status plus the offset where it stopped. The inputs are built
 * with the byte writers from ValueTreeBytes.h. Trees written the framework's way must come back
 * wellFormed, with the offset at their last byte. Malformed trees must be refused with one
 * particular status, at the offset of the item that failed. Cut-short and byte-altered copies
 * check that the walk never leaves the data. Every call goes through check(), so each input sits
 * in its own block of exactly its size.
 */
#include "shared/ValueTreeCheck.h"
#include "tests/shared/ValueTreeBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <cstdio>
#include <string>

using namespace qev::state;
using namespace qev::test::treebytes;

namespace qev::state
{
    // Statuses by name in test messages.
    void PrintTo (ValueTreeStatus status, std::ostream* out) { *out << toString (status); }
}

namespace
{
    // Each check runs on a heap block of exactly the data's size, so that the
    // sanitizer build catches any read past it.
    ValueTreeCheck check (const Bytes& bytes)
    {
        // A copy whose size matches the data exactly. An empty input is passed as nullptr with
        // size 0, so it meets the same path as the NullDataIsTruncated test, whatever data()
        // returns for an empty vector.
        const Bytes exact (bytes.begin(), bytes.end());
        return checkValueTreeData (exact.empty() ? nullptr : exact.data(), exact.size());
    }

    // Renders bytes for trace messages as two lowercase hex digits and a space each, so { 0x2f, 0
    // } becomes "2f 00 ".
    std::string hex (const Bytes& bytes)
    {
        std::string s;
        // Two digits, the space and snprintf's terminating zero fill exactly four chars.
        char digits[4];

        for (const auto b : bytes)
        {
            // The unsigned char is promoted to an int from 0 to 255, so %02x never prints more
            // than two digits.
            std::snprintf (digits, sizeof digits, "%02x ", b);
            s += digits;
        }

        return s;
    }

    // A tree holding every kind of value the framework writes, arrays within
    // arrays, and children three levels deep.
    Bytes everyKindOfValue()
    {
        // The leaf's text has a two-byte UTF-8 sequence between ASCII letters, so the text check
        // must accept multi-byte characters inside a value.
        const Node leaf { "leaf", { { "note", textValue ("f\xc3\xbcr") } }, {} };
        const Node middle { "middle", { { "count", intValue (3) } }, { leaf, Node { "empty", {}, {} } } };
        // One property per value writer, including empty text, empty binary, void and undefined.
        // The array nests an array and ends with an empty one, so the recursion and the zero-count
        // case are both walked.
        return tree ({ "root",
                       { { "int", intValue (-123456) },
                         { "int64", int64Value (-(std::int64_t (1) << 40)) },
                         { "yes", boolValue (true) },
                         { "no", boolValue (false) },
                         { "double", doubleValue (-2.5e-3) },
                         { "text", textValue ("Sonarith") },
                         { "emptyText", textValue ("") },
                         { "binary", binaryValue (raw ({ 0, 1, 2, 0xff, 0 })) },
                         { "emptyBinary", binaryValue ({}) },
                         { "void", voidValue() },
                         { "undefined", undefinedValue() },
                         { "array",
                           arrayValue ({ intValue (1), textValue ("two"),
                                         arrayValue ({ doubleValue (3.0), voidValue() }), arrayValue ({}) }) } },
                       { middle, Node { "second", { { "b", boolValue (true) } }, {} } } });
    }

    // A tree with `count` properties of distinct names.
    Bytes manyProperties (int count)
    {
        Node node { "many", {}, {} };

        // Names run p0, p1, … so none repeats, and only the count limit can refuse the tree.
        for (int i = 0; i < count; ++i)
            node.properties.push_back ({ "p" + std::to_string (i), intValue (i) });

        return tree (node);
    }

    // The private data of the state CI's fuzzer found: a tree of type "/",
    // no properties and 0x690052b9 children in 30 bytes. JUCE reserved room
    // for all of them (an int overflow inside its array) before reading one.
    Bytes privateDataFoundByTheFuzzer()
    {
        return raw ({ 0x2f, 0x00, 0x00, 0x04, 0xb9, 0x52, 0x00, 0x69, 0x76, 0x61, 0x74, 0x65, 0x44, 0x61, 0x74,
                      0x61, 0x00, 0x01, 0x01, 0x42, 0x79, 0x70, 0x61, 0x73, 0x73, 0x00, 0x01, 0x01, 0x02, 0x00 });
    }
}

// An offset equal to the input's size shows that the check consumed the whole tree and no more.
TEST (ValueTreeCheck, TreesAsTheFrameworkWritesThemAreWellFormed)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The last two cases are not what the framework writes. They encode counts with more bytes
    // than needed, or as a negative zero, which readers of the format still take as zero. For
    // example, 4,0,0,0,0 is a property count of 0, and 0x80 alone is a child count of -0.
    const Case cases[] = {
        { "the VST3 layer's private data, bypassed", bypassTree (true) },
        { "the VST3 layer's private data, not bypassed", bypassTree (false) },
        { "a bare tree", tree ({ "a", {}, {} }) },
        { "every kind of value, nested children and arrays", everyKindOfValue() },
        { "children 64 levels deep", tree (chain (maxValueTreeNesting)) },
        { "text of one to four bytes a character, and a lone surrogate as JUCE writes it",
          tree ({ "\x7f\xc2\x80\xdf\xbf",
                  { { "\xe0\xa0\x80\xef\xbf\xbf", textValue ("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\xed\xa0\x80") } },
                  {} }) },
        { "names that share their beginning",
          tree ({ "t", { { "p", voidValue() }, { "pq", voidValue() }, { "q", voidValue() } }, {} }) },
        { "as many properties as allowed", manyProperties (maxValueTreeProperties) },
        { "an unknown marker, skipped", tree ({ "t", { { "p", compressed (3) + raw ({ 0x2a, 7, 7 }) } }, {} }) },
        { "a count written in more bytes than it needs", raw ({ 'a', 0, 4, 0, 0, 0, 0, 0x80 }) },
        { "a negative zero count", raw ({ 'a', 0, 0x80, 0x80 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = check (c.bytes);
        // The offset is printed with a wrong status to show how far the walk got.
        EXPECT_EQ (result.status, ValueTreeStatus::wellFormed) << " at " << result.offset;
        EXPECT_EQ (result.offset, c.bytes.size());
    }
}

TEST (ValueTreeCheck, BytesAfterTheTreeAreLeftAlone)
{
    const auto tree = bypassTree (true);
    // The trailing bytes start with a size byte of 0x85, which the malformed cases refuse. A
    // wellFormed result with the offset at the tree's end therefore shows that they were never
    // read.
    const auto result = check (tree + raw ({ 0xff, 0x85, 0, 'J', 'U', 'C', 'E' }));
    EXPECT_EQ (result.status, ValueTreeStatus::wellFormed);
    EXPECT_EQ (result.offset, tree.size());
}

TEST (ValueTreeCheck, MalformedTreesAreRefusedWithTheirStatusAndOffset)
{
    const auto a = name ("a");
    const auto noChildren = compressed (0);
    const auto noProperties = compressed (0);
    // A tree "a" with one property "p" holding `value`, and no children.
    auto withValue = [&] (const Bytes& value) { return a + compressed (1) + name ("p") + value + noChildren; };
    // For example, withValue (voidValue()) is 61 00 01 01 70 00 00 01 00, and its single 00 value
    // byte sits at offset 6.
    const std::size_t valueAt = 6; // "a\0", the count (2 bytes), "p\0"

    // 64 arrays, each the only element of the one before: with the root at
    // level 1 the deepest is at level 65. Each array's element is the last of
    // its bytes, so the deepest array ends its outermost one.
    const Bytes deepestArray = arrayValue ({ voidValue() });
    Bytes arraysTooDeep = deepestArray;

    // The loop adds 63 wrappers around deepestArray, making 64 arrays in all.
    for (int i = 1; i < maxValueTreeNesting; ++i)
        arraysTooDeep = arrayValue ({ arraysTooDeep });

    struct Case
    {
        const char* what;
        Bytes bytes;
        ValueTreeStatus expected;
        std::size_t offset;
    };
    using S = ValueTreeStatus;
    // Offsets point at the item that failed, not at the byte that revealed it. A type of "a" takes
    // two bytes, so its property count is at 2 and its child count at 3. In the first duplicate
    // case, "p\0" at 4 and an empty binary of 3 bytes at 6 put the second "p" at 9. With 64
    // "level" trees of 9 bytes each ("level\0", 0, 1 1), the 65th level starts at 576. An array's
    // count is at valueAt + 3, after the 2-byte size and the marker.
    const Case cases[] = {
        // clang-format off
        { "no bytes",                                 {},                                                       S::truncated,         0 },
        { "a type without its zero byte",             raw ({ 'a', 'b', 'c' }),                                  S::truncated,         0 },
        { "a type and nothing else",                  a,                                                        S::truncated,         2 },
        { "no child count",                           a + noProperties,                                         S::truncated,         3 },
        { "a count cut inside its bytes",             a + raw ({ 0x02, 0x01 }),                                 S::truncated,         2 },
        { "an empty type",                            raw ({ 0, 0, 0 }),                                        S::emptyTypeName,     0 },
        { "an empty child type",                      a + noProperties + compressed (1) + raw ({ 0, 0, 0, 0 }), S::emptyTypeName,     5 },
        { "a size byte of 5",                         a + raw ({ 0x05, 1, 2, 3, 4, 5 }),                        S::badCompressedInt,  2 },
        { "a negative size byte of 5",                a + raw ({ 0x85, 1, 2, 3, 4, 5 }),                        S::badCompressedInt,  2 },
        { "a size byte of 0x7f",                      a + noProperties + raw ({ 0x7f }),                        S::badCompressedInt,  3 },
        { "a child count of -2^31",                   a + noProperties + raw ({ 0x84, 0, 0, 0, 0x80 }),         S::badCompressedInt,  3 },
        { "a negative property count",                a + compressed (-1) + noChildren,                         S::negativeCount,     2 },
        { "a negative child count",                   a + noProperties + compressed (-3),                       S::negativeCount,     3 },
        { "a child count with its top bit set",       a + noProperties + raw ({ 0x04, 0xff, 0xff, 0xff, 0xff }), S::negativeCount,    3 },
        { "the child count the fuzzer found",         privateDataFoundByTheFuzzer(),                            S::countTooLarge,     3 },
        { "INT_MAX children",                         a + noProperties + compressed (INT_MAX),                  S::countTooLarge,     3 },
        { "two children, bytes for one",              a + noProperties + compressed (2) + tree ({ "b", {}, {} }), S::countTooLarge,   3 },
        { "more properties than bytes",               a + compressed (3) + name ("p") + voidValue() + noChildren, S::countTooLarge,   2 },
        { "one name twice, two empty blocks",         a + compressed (2) + name ("p") + binaryValue ({}) + name ("p") + binaryValue ({}) + noChildren, S::duplicatePropertyName, 9 },
        { "one name twice, another between",          a + compressed (3) + name ("p") + voidValue() + name ("q") + voidValue() + name ("p") + voidValue() + noChildren, S::duplicatePropertyName, 10 },
        { "one property more than allowed",           manyProperties (maxValueTreeProperties + 1),              S::countTooLarge,     5 },
        { "an empty property name",                   a + compressed (1) + name ("") + voidValue() + raw ({ 0, 0 }), S::emptyPropertyName, 4 },
        { "a negative value size",                    withValue (compressed (-2) + raw ({ 1, 0 })),             S::negativeSize,      valueAt },
        { "a value size of -2^31",                    withValue (raw ({ 0x84, 0, 0, 0, 0x80 })),                S::badCompressedInt,  valueAt },
        { "a value larger than the data",             withValue (compressed (1000) + raw ({ 8, 1, 2 })),        S::truncated,         valueAt },
        { "an int of 3 bytes",                        withValue (compressed (4) + raw ({ 1, 1, 2, 3 })),        S::malformedValue,    valueAt },
        { "an int of 8 bytes",                        withValue (compressed (9) + raw ({ 1, 1, 2, 3, 4, 5, 6, 7, 8 })), S::malformedValue, valueAt },
        { "an int64 of 4 bytes",                      withValue (compressed (5) + raw ({ 6, 1, 2, 3, 4 })),     S::malformedValue,    valueAt },
        { "a double of 4 bytes",                      withValue (compressed (5) + raw ({ 4, 1, 2, 3, 4 })),     S::malformedValue,    valueAt },
        { "a true with a byte",                       withValue (compressed (2) + raw ({ 2, 1 })),              S::malformedValue,    valueAt },
        { "a false with a byte",                      withValue (compressed (2) + raw ({ 3, 0 })),              S::malformedValue,    valueAt },
        { "a text without its zero byte",             withValue (compressed (3) + raw ({ 5, 'h', 'i' })),       S::malformedValue,    valueAt },
        { "a text without bytes",                     withValue (compressed (1) + raw ({ 5 })),                 S::malformedValue,    valueAt },
        { "a text with a zero inside",                withValue (compressed (4) + raw ({ 5, 'a', 0, 0 })),      S::malformedValue,    valueAt },
        { "a type with a stray continuation byte",    raw ({ 'a', 0x80, 0, 0, 0 }),                             S::badText,           0 },
        { "a type with a cut character",              raw ({ 0xd0, 0xe0, '/', 0, 0, 0 }),                       S::badText,           0 },
        { "a property name with a zero written long", a + compressed (1) + raw ({ 'p', 0xc0, 0x80, 0 }) + voidValue() + noChildren, S::badText, 4 },
        { "a text with a character written long",     withValue (textValue ("\xe0\x80\x80")),                S::badText,           valueAt },
        { "a text beyond 0x10ffff",                   withValue (textValue ("\xf4\x90\x80\x80")),           S::badText,           valueAt },
        { "a text with a byte UTF-8 never holds",     withValue (textValue ("ok\xff")),                        S::badText,           valueAt },
        { "a text ending inside a character",         withValue (textValue ("\xe2\x82")),                     S::badText,           valueAt },
        { "an array without a count",                 withValue (compressed (1) + raw ({ 7 })),                 S::malformedValue,    valueAt + 3 },
        { "an array with a negative count",           withValue (compressed (3) + raw ({ 7, 0x81, 1 })),        S::negativeCount,     valueAt + 3 },
        { "an array counting more than its bytes",    withValue (compressed (4) + raw ({ 7, 1, 5, 0 })),        S::countTooLarge,     valueAt + 3 },
        { "an array with bytes left over",            withValue (compressed (5) + raw ({ 7, 1, 1, 0, 0 })),     S::malformedValue,    valueAt },
        { "an array whose element overruns it",       withValue (compressed (5) + raw ({ 7, 1, 1, 1, 5, 1, 2, 3, 4 })), S::malformedValue, valueAt + 5 },
        { "an array of 2^31-1 elements",              withValue (compressed (6) + raw ({ 7, 0x04, 0xff, 0xff, 0xff, 0x7f })), S::countTooLarge, valueAt + 3 },
        { "children 65 levels deep",                  tree (chain (maxValueTreeNesting + 1)),                   S::nestingTooDeep,    64 * 9 },
        { "arrays nested 64 deep in the root",        withValue (arraysTooDeep),                                S::nestingTooDeep,    valueAt + arraysTooDeep.size() - deepestArray.size() },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // The hex dump in the trace shows the exact input of a failing case.
        SCOPED_TRACE (std::string (c.what) + ": " + hex (c.bytes));
        const auto result = check (c.bytes);
        EXPECT_EQ (result.status, c.expected);
        EXPECT_EQ (result.offset, c.offset);
    }
}

TEST (ValueTreeCheck, NestingCountsTreesAndArraysTogether)
{
    // 63 tree levels leave room for one array value in the deepest tree,
    // not for an array within it.
    auto nested = [] (int arrays)
    {
        auto node = chain (maxValueTreeNesting - 1);
        Bytes value = voidValue();

        for (int i = 0; i < arrays; ++i)
            value = arrayValue ({ value });

        // Descends through each first child to the innermost node. Nothing is added to any vector
        // during the walk, so the pointers stay valid until the push_back below.
        Node* deepest = &node;

        while (! deepest->children.empty())
            deepest = &deepest->children.front();

        // The 63 chain levels plus 1 array make 64 levels, at the limit. Two arrays make 65 and
        // must be refused.
        deepest->properties.push_back ({ "p", value });
        return tree (node);
    };

    EXPECT_EQ (check (nested (1)).status, ValueTreeStatus::wellFormed);
    EXPECT_EQ (check (nested (2)).status, ValueTreeStatus::nestingTooDeep);
}

TEST (ValueTreeCheck, EveryCutOfAWellFormedTreeIsRefused)
{
    // Every item must end inside the data, so no prefix of a tree is a tree:
    // the data is refused as cut short, or a count as larger than the bytes
    // left. Cuts at or past the end leave the whole tree.
    for (const auto& whole : { everyKindOfValue(), bypassTree (true), tree (chain (12)) })
    {
        // Cuts run from 0 to size - 1, so each proper prefix, including the empty one, is checked.
        for (std::size_t cut = 0; cut < whole.size(); ++cut)
        {
            const Bytes prefix (whole.begin(), whole.begin() + (std::ptrdiff_t) cut);
            const auto result = check (prefix);
            SCOPED_TRACE ("cut at " + std::to_string (cut) + " of " + std::to_string (whole.size()));
            EXPECT_TRUE (result.status == ValueTreeStatus::truncated || result.status == ValueTreeStatus::countTooLarge)
                    << ::testing::PrintToString (result.status);
            // The failure must be reported at or before the cut, never at an offset the prefix
            // does not hold.
            EXPECT_LE (result.offset, cut);
        }

        // The whole tree with bytes after it passes and stops at its own end, as in
        // BytesAfterTheTreeAreLeftAlone.
        const auto result = check (whole + raw ({ 1, 2, 3 }));
        EXPECT_EQ (result.status, ValueTreeStatus::wellFormed);
        EXPECT_EQ (result.offset, whole.size());
    }
}

TEST (ValueTreeCheck, EveryChangedByteStaysInsideTheData)
{
    // Each byte of a tree set to each value: the check ends inside the data
    // (the sanitizer build catches any read past it) and reports a
    // well-formed tree only within it.
    const auto whole = everyKindOfValue();

    // Each byte position gets all 256 values, while every other byte keeps its original value.
    for (std::size_t i = 0; i < whole.size(); ++i)
    {
        auto changed = whole;

        for (int v = 0; v < 256; ++v)
        {
            changed[i] = (unsigned char) v;
            const auto result = check (changed);
            // ASSERT stops at the first bad offset, so one fault does not flood the output with
            // the rest of the loop.
            ASSERT_LE (result.offset, changed.size()) << "byte " << i << " = " << v;

            if (result.status == ValueTreeStatus::wellFormed)
            {
                // A wellFormed result must have consumed at least one byte, so an altered tree is
                // never accepted as empty.
                ASSERT_GT (result.offset, 0u);
            }
        }
    }
}

TEST (ValueTreeCheck, NullDataIsTruncated)
{
    // Null data of size 0 is refused as cut short at offset 0, not read.
    const auto result = checkValueTreeData (nullptr, 0);
    EXPECT_EQ (result.status, ValueTreeStatus::truncated);
    EXPECT_EQ (result.offset, 0u);
    // toString spells each status as its enumerator, which PrintTo relies on above.
    EXPECT_STREQ (toString (ValueTreeStatus::countTooLarge), "countTooLarge");
}
