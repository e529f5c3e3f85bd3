// The value-tree check against JUCE itself: what ValueTree::writeToStream
// writes is accepted whole, the check ends exactly where JUCE's reader stops,
// and the JUCE-free tests' byte writer matches JUCE's.
#include "shared/ValueTreeCheck.h"
#include "tests/shared/ValueTreeBytes.h"
#include "value_tree_samples.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <ostream>

namespace qev::state
{
    // Google Test finds this overload through the status type's namespace, so a failed comparison
    // of two statuses prints the name from toString rather than a bare enum number.
    void PrintTo (ValueTreeStatus status, std::ostream* out) { *out << toString (status); }
}

namespace
{
    using qev::state::checkValueTreeData;
    using qev::state::ValueTreeStatus;
    namespace tb = qev::test::treebytes;
    using value_tree_samples::bypass_tree;
    using value_tree_samples::chain;
    using value_tree_samples::every_kind_of_value;
    using value_tree_samples::wide_tree;
    using value_tree_samples::written;

    // Gives the tree properties named p0 to p(count - 1), each holding its own index; for example,
    // count 3 gives p0 = 0, p1 = 1 and p2 = 2. The tests use it at maxValueTreeProperties and one
    // past it.
    juce::ValueTree manyProperties (int count)
    {
        juce::ValueTree tree ("many");

        for (int i = 0; i < count; ++i)
            tree.setProperty ("p" + juce::String (i), i, nullptr);

        return tree;
    }

    // Builds values whose lengths need more than a byte to write: a 100000-byte zeroed block,
    // 90000 characters of repeated "abc", and a 1000-element array that alternates between int and
    // string.
    juce::ValueTree longValues()
    {
        juce::MemoryBlock big (100000, true);
        juce::Array<juce::var> many;

        for (int i = 0; i < 1000; ++i)
            many.add (i % 2 == 0 ? juce::var (i) : juce::var (juce::String (i)));

        // setProperty returns the tree, so the three calls chain on the temporary and the result
        // is returned whole.
        return juce::ValueTree ("long")
                .setProperty ("binary", big, nullptr)
                .setProperty ("text", juce::String::repeatedString ("abc", 30000), nullptr)
                .setProperty ("array", many, nullptr);
    }
}

TEST (ValueTreeCheckWithJuce, WhatJuceWritesIsWellFormedAndEndsWhereJuceStopsReading)
{
    struct Case
    {
        const char* what;
        juce::ValueTree tree;
    };
    // Nesting at exactly maxValueTreeNesting and properties at exactly maxValueTreeProperties must
    // still pass; one more of either is refused in the next test.
    const Case cases[] = {
        { "the VST3 layer's private data", bypass_tree (true) },
        { "a bare tree", juce::ValueTree ("a") },
        { "every kind of value", every_kind_of_value() },
        { "children as deep as allowed", chain (qev::state::maxValueTreeNesting) },
        { "a thousand children", wide_tree (1000) },
        { "as many properties as allowed", manyProperties (qev::state::maxValueTreeProperties) },
        { "long texts, blocks and arrays", longValues() },
        { "a lone surrogate in a text",
          juce::ValueTree ("t").setProperty ("s", juce::String::charToString ((juce::juce_wchar) 0xd800), nullptr) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = written (c.tree);
        const auto treeSize = bytes.size();
        // The trailing bytes must not be read as part of the tree, so they show whether the check
        // stops where the tree ends.
        bytes.insert (bytes.end(), { 0x7f, 0x85, 0xff }); // what follows is not the tree's

        const auto result = checkValueTreeData (bytes.data(), bytes.size());
        EXPECT_EQ (result.status, ValueTreeStatus::wellFormed);
        // An offset equal to treeSize shows the check used every byte of the tree and none of the
        // bytes after it.
        EXPECT_EQ (result.offset, treeSize);

        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        const auto read = juce::ValueTree::readFromStream (in);
        // JUCE's reader has to stop at the same treeSize, so the check and JUCE agree on where the
        // tree ends, not only on whether it is valid.
        EXPECT_EQ ((std::size_t) in.getPosition(), treeSize);
        EXPECT_TRUE (read.isEquivalentTo (c.tree));
    }
}

TEST (ValueTreeCheckWithJuce, TreesBeyondTheLimitsAreRefusedThoughJuceWritesThem)
{
    // JUCE writes a chain one level deeper than the limit without complaint, but the check refuses
    // it as too deep.
    const auto deep = written (chain (qev::state::maxValueTreeNesting + 1));
    EXPECT_EQ (checkValueTreeData (deep.data(), deep.size()).status, ValueTreeStatus::nestingTooDeep);

    const auto many = written (manyProperties (qev::state::maxValueTreeProperties + 1));
    EXPECT_EQ (checkValueTreeData (many.data(), many.size()).status, ValueTreeStatus::countTooLarge);
}

TEST (ValueTreeCheckWithJuce, EveryCutOfAJuceTreeIsRefused)
{
    const auto whole = written (every_kind_of_value());

    // Every prefix that is strictly shorter than the whole is tried, from the empty one at cut 0
    // up to one byte short.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
    {
        const tb::Bytes prefix (whole.begin(), whole.begin() + (std::ptrdiff_t) cut);
        const auto status = checkValueTreeData (prefix.data(), prefix.size()).status;
        // A prefix may be refused as truncated or as countTooLarge. Any other status, wellFormed
        // included, fails and reports the cut position and the status name.
        EXPECT_TRUE (status == ValueTreeStatus::truncated || status == ValueTreeStatus::countTooLarge)
                << "cut at " << cut << ": " << qev::state::toString (status);
    }
}

TEST (ValueTreeCheckWithJuce, TheTestsByteWriterWritesWhatJuceWrites)
{
    namespace t = tb;
    const t::Node leaf { "leaf", { { "note", t::textValue ("deep") } }, {} };
    const t::Node middle { "middle", { { "count", t::intValue (3) } }, { leaf, t::Node { "empty", {}, {} } } };
    // The same tree as every_kind_of_value, written out node by node with the test byte writer.
    // Its bytes must equal JUCE's bytes, so the JUCE-free tests can trust the writer.
    const auto fromTheWriter = t::tree (
            { "root",
              { { "int", t::intValue (-123456) },
                { "int64", t::int64Value (-(std::int64_t (1) << 40)) },
                { "yes", t::boolValue (true) },
                { "no", t::boolValue (false) },
                { "double", t::doubleValue (-2.5e-3) },
                { "text", t::textValue ("Sonarith") },
                { "emptyText", t::textValue ("") },
                { "unicode", t::textValue ("f\xc3\xbcr \xe2\x82\xac \xf0\x9f\x8e\xa7") },
                { "binary", t::binaryValue (t::raw ({ 0, 1, 0xff })) },
                { "emptyBinary", t::binaryValue ({}) },
                { "void", t::voidValue() },
                { "undefined", t::undefinedValue() },
                { "array",
                  t::arrayValue ({ t::intValue (1), t::textValue ("two"),
                                   t::arrayValue ({ t::doubleValue (3.0), t::voidValue() }), t::arrayValue ({}) }) } },
              { middle, t::Node { "second", { { "b", t::boolValue (true) } }, {} } } });

    EXPECT_EQ (fromTheWriter, written (every_kind_of_value()));
    EXPECT_EQ (t::bypassTree (true), written (bypass_tree (true)));
    // Two nodes named level wrap one named deepest, a chain of three nodes that t::chain (3) is
    // expected to write byte for byte.
    juce::ValueTree level ("level"), inner ("level");
    inner.appendChild (juce::ValueTree ("deepest"), nullptr);
    level.appendChild (inner, nullptr);
    EXPECT_EQ (t::tree (t::chain (3)), written (level));
}
