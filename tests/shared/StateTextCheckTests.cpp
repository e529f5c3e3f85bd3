/*
 * Tests checkStateText, which vets a state text before it is read as XML. It reports a status, the
 * offset where the verdict was reached and the length of text it read. The cases cover what the
 * plug-in writes and plain variations, forms refused with their exact offsets, the nesting limit
 * and the size bound maxStateTextBytes. check hands each text over in an exactly sized heap copy.
 * PrintTo lets gtest name statuses in failure messages.
 */
#include "shared/StateTextCheck.h"
#include "tests/shared/StateTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using namespace qev::state;

namespace qev::state
{
    // Statuses by name in test messages.
    void PrintTo (StateTextStatus status, std::ostream* out) { *out << toString (status); }
}

namespace
{
    // Each check runs on a heap block of exactly the text's size, so that the
    // sanitizer build catches any read past it.
    StateTextCheck check (const std::string& text)
    {
        // An empty text is passed as a null pointer with size zero.
        const std::vector<char> exact (text.begin(), text.end());
        return checkStateText (exact.empty() ? nullptr : exact.data(), exact.size());
    }

    // The plug-in's own form: the declaration, one space, the root and its
    // PARAM children, as JUCE writes them.
    std::string ownState (int params = 58)
    {
        // As the plug-in writes it: the declaration, one space and then the root.
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <zqMH3DParams2>";
        for (int i = 0; i < params; ++i)
            text += "<PARAM id=\"p" + std::to_string (i) + "\" value=\"" + std::to_string (i * 0.25) + "\"/>";
        return text + "</zqMH3DParams2>";
    }

    std::string repeated (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }
}

TEST (StateTextCheck, AcceptsWhatThePluginWritesAndPlainVariations)
{
    // Limits shown at their edge: the root plus 1023 children is 1024 elements, and 64 references
    // pass. After the root's end tag nothing more is checked. A zero byte ends the text.
    const std::vector<std::pair<const char*, std::string>> cases {
        // clang-format off
        { "the plug-in's own state",          ownState() },
        { "no declaration",                   "<zqMH3DParams2><PARAM id=\"width\" value=\"12\"/></zqMH3DParams2>" },
        { "an empty root",                    "<zqMH3DParams2/>" },
        { "white space everywhere allowed",   " \r\n\t<?xml version='1.0'?>\n<r >\n <p  a = 'x'\tb=\"y\" />\n</r\n>\n" },
        { "comments and text",                "<!-- c --><r><!--a-->text<p/>more<!-- b --></r>" },
        { "every reference",                  "<r a=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x41;&#1114111;&#x10FFFF;\">&amp;&#10;</r>" },
        { "names with every character kind",  "<a:b_c.d-e9 _x=\"1\" :y=\"2\"/>" },
        { "UTF-8 in text and values",         "<r a=\"f\xc3\xbcr\">\xe2\x82\xac</r>" },
        { "four levels",                      "<a><b><c><d/></c></b></a>" },
        { "the root's end, then anything",    "<r/><<<&&&\x01" },
        { "cut at the first zero byte",       std::string ("<r/>\0<<<", 8) },
        { "1024 elements",                    "<r>" + repeated ("<p/>", 1023) + "</r>" },
        { "64 references",                    "<r>" + repeated ("&amp;", 64) + "</r>" },
        // clang-format on
    };

    for (const auto& [what, text] : cases)
    {
        const auto result = check (text);
        EXPECT_EQ (result.status, StateTextStatus::wellFormed) << what << " at " << result.offset;
    }

    // The zero byte cuts the text after "<r/>", so only 4 bytes count.
    EXPECT_EQ (check (std::string ("<r/>\0<<<", 8)).length, 4u);
    EXPECT_EQ (check (ownState()).length, ownState().size());
}

TEST (StateTextCheck, RefusesWhatJuceReadsBadlyWithItsStatusAndOffset)
{
    struct Case
    {
        const char* what;
        std::string text;
        StateTextStatus status;
        std::size_t offset;
    };
    using S = StateTextStatus;

    // Offsets mark where the verdict falls. "<a><b><c><d>" is 12 bytes, so the fifth level opens
    // at 12. The 1025th element starts at 3 + 4·1023 and the 65th "&lt;" at 3 + 4·64. An unclosed
    // tag or value points back to its own start, and an unclosed element points at the end of the
    // text.
    const std::vector<Case> cases {
        // clang-format off
        { "nothing",                              "",                                 S::empty,                 0 },
        { "a zero byte first",                    std::string ("\0<r/>", 5),         S::empty,                 0 },
        { "a cut character",                      "<r a=\"\xc3\"/>",                   S::badText,               6 },
        { "an overlong character",                "<r>\xc0\xaf</r>",                  S::badText,               3 },
        { "five levels",                          "<a><b><c><d><e/></d></c></b></a>", S::nestingTooDeep,        12 },
        { "1025 elements",                        "<r>" + repeated ("<p/>", 1024) + "</r>", S::tooManyElements, 3 + 4 * 1023 },
        { "65 references",                        "<r>" + repeated ("&lt;", 65) + "</r>", S::tooManyReferences, 3 + 4 * 64 },
        { "an instruction inside",                "<r><?pi?>text</r>",                S::processingInstruction, 3 },
        { "an instruction before the root",       "<?xml?><?pi?><r/>",                S::processingInstruction, 7 },
        { "a document type",                      "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>", S::markupDeclaration, 0 },
        { "a CDATA section",                      "<r><![CDATA[<x>]]></r>",           S::markupDeclaration,     3 },
        { "an unknown entity",                    "<r>&a;</r>",                       S::badReference,          3 },
        { "an entity in upper case",              "<r>&AMP;</r>",                     S::badReference,          3 },
        { "a bare ampersand",                     "<r a=\"x & y\"/>",                  S::badReference,          8 },
        { "character zero",                       "<r>&#0;</r>",                      S::badReference,          3 },
        { "a surrogate",                          "<r>&#xD800;</r>",                  S::badReference,          3 },
        { "beyond Unicode",                       "<r>&#1114112;</r>",                S::badReference,          3 },
        { "too many digits",                      "<r>&#x0010FFFF;</r>",              S::badReference,          3 },
        { "a number without its semicolon",       "<r>&#65</r>",                      S::badReference,          3 },
        { "a name starting with a digit",         "<r><1a/></r>",                     S::malformedTag,          4 },
        { "an attribute starting with a digit",   "<r 1a=\"x\"/>",                     S::malformedTag,          3 },
        { "a name that is not ASCII",             "<r\xc3\xa9/>",                      S::malformedTag,          2 },
        { "a gap after the opening bracket",      "<r>< p/></r>",                     S::malformedTag,          4 },
        { "attributes without white space",       "<r a=\"1\"b=\"2\"/>",                S::malformedTag,          8 },
        { "an attribute without a value",         "<r a/>",                           S::malformedTag,          4 },
        { "an unquoted value",                    "<r a=1/>",                         S::malformedTag,          5 },
        { "a bracket in a value",                 "<r a=\"<\"/>",                      S::malformedTag,          6 },
        { "an end tag of another name",           "<r><p></q></r>",                   S::mismatchedEndTag,      6 },
        { "text before the root",                 "text<r/>",                         S::noRootElement,         0 },
        { "an end tag first",                     "</r>",                             S::noRootElement,         0 },
        { "white space alone",                    " \n ",                             S::noRootElement,         3 },
        { "an unclosed declaration",              "<?xml <r/>",                       S::unclosed,              0 },
        { "an unclosed comment",                  "<r><!-- x </r>",                   S::unclosed,              3 },
        { "an unclosed tag",                      "<r a=\"1\"",                        S::unclosed,              0 },
        { "an unclosed value",                    "<r a=\"1/>",                        S::unclosed,              0 },
        { "an unclosed element",                  "<r><p>",                           S::unclosed,              6 },
        { "an unclosed end tag",                  "<r></r",                           S::unclosed,              3 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        const auto result = check (c.text);
        EXPECT_EQ (result.status, c.status) << c.what;
        EXPECT_EQ (result.offset, c.offset) << c.what;
    }
}

TEST (StateTextCheck, DeepNestingIsRefusedAtItsFifthLevel)
{
    // Closed or not, however deep: the walk stops at the fifth level, so a
    // deep text costs no more than its first few tags (or, beyond the size
    // bound, nothing at all).
    const auto fifthLevel = std::string ("<zqMH3DParams2>").size() + 3 * std::string ("<PARAM>").size();

    for (const int depth : { 5, 100, 5000, 10000, 50000 })
        for (const bool closed : { true, false })
        {
            const auto text = qev::test::nestedState (depth, closed);
            const auto result = check (text);
            // Deep texts beyond the bound are refused for their size before any nesting is seen,
            // so no offset is checked for them.
            if (text.size() > maxStateTextBytes)
            {
                EXPECT_EQ (result.status, StateTextStatus::tooLarge) << depth;
                continue;
            }

            EXPECT_EQ (result.status, StateTextStatus::nestingTooDeep) << depth << (closed ? " closed" : " unclosed");
            EXPECT_EQ (result.offset, fifthLevel) << depth;
        }

    EXPECT_EQ (check (qev::test::nestedState (4, true)).status, StateTextStatus::wellFormed);
    // Four levels pass the nesting limit, so an unclosed text of that depth is refused for being
    // unclosed instead.
    EXPECT_EQ (check (qev::test::nestedState (4, false)).status, StateTextStatus::unclosed);
}

TEST (StateTextCheck, SizeIsBoundedBeforeAnythingIsRead)
{
    // A text up to the bound is read to its end; one byte more is refused
    // without a look at its content, zero byte or not further on.
    auto padded = [] (std::size_t size)
    {
        std::string text = "<r>";
        // "<r>" is 3 bytes and "</r>" 4, so the filler brings the text to exactly size bytes.
        text += std::string (size - text.size() - 4, 'x');
        return text + "</r>";
    };

    EXPECT_EQ (check (padded (maxStateTextBytes)).status, StateTextStatus::wellFormed);
    EXPECT_EQ (check (padded (maxStateTextBytes + 1)).status, StateTextStatus::tooLarge);
    EXPECT_EQ (check (padded (maxStateTextBytes + 1) + std::string (1, '\0')).status, StateTextStatus::tooLarge);
    // Here the zero byte comes right after maxStateTextBytes bytes and ends the text within the
    // bound, so the 1000 bytes after it are never read. On the line before, the zero byte only
    // comes after one byte too many.
    EXPECT_EQ (check (padded (maxStateTextBytes) + std::string (1, '\0') + std::string (1000, 'x')).status,
               StateTextStatus::wellFormed);

    // A null pointer counts as empty, whatever size comes with it.
    EXPECT_EQ (checkStateText (nullptr, 100).status, StateTextStatus::empty);
}
