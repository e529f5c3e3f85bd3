/*
 * Tests splitting a saved state into the plug-in's own bytes and a framework trailer, laid out as
 * an eight-byte zero word, the private data, an eight-byte size field and the identifier
 * "JUCEPrivateData" at the very end. withTrailer builds such blocks, with a forged size or without
 * the zero word when asked. split hands each one to splitFrameworkTrailer in an exactly sized heap
 * copy. Every case checks the status and the own size, private offset and private size that come
 * back.
 */
#include "shared/FrameworkTrailer.h"
#include "tests/shared/ValueTreeBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qev::state;

namespace
{
    // Own state, the zero word, the private data, a size field (true or
    // forged) and the identifier.
    std::string withTrailer (const std::string& own, const std::string& privateData, std::uint64_t sizeField,
                             bool zeroWord = true)
    {
        // With zeroWord false the eight zero bytes are left out, so the bytes just before the
        // private data must stand in their place.
        std::string s = own + (zeroWord ? std::string (8, '\0') : std::string()) + privateData;
        // The size goes in lowest byte first, so a size of 4 is written as 04 followed by seven
        // zero bytes.
        for (int i = 0; i < 8; ++i)
            s += (char) ((sizeField >> (8 * i)) & 0xff);
        return s + "JUCEPrivateData";
    }

    // The split of a heap block of exactly the data's size, so that the
    // sanitizer build catches any read past it.
    FrameworkTrailer split (const std::string& bytes)
    {
        // An empty text reaches the splitter as a null pointer with size zero, the form the
        // "empty" case expects.
        const std::vector<char> exact (bytes.begin(), bytes.end());
        return splitFrameworkTrailer (exact.empty() ? nullptr : exact.data(), exact.size());
    }
}

TEST (FrameworkTrailer, SplitsOnlyATrailerThatFitsWithItsZeroWord)
{
    namespace tb = qev::test::treebytes;
    using tb::operator+;
    // A private tree of 15 bytes that turns the bypass on.
    const auto tree
            = tb::name ("B") + tb::compressed (1) + tb::name ("Bypass") + tb::boolValue (true) + tb::compressed (0);
    // The assert pins the 15 bytes that the size fields of the private-tree cases below rely on.
    const std::string privateTree (tree.begin(), tree.end());
    ASSERT_EQ (privateTree.size(), 15u);

    using S = FrameworkTrailerStatus;
    struct Case
    {
        const char* what;
        std::string bytes;
        S status;
        std::size_t ownSize, privateOffset, privateSize;
    };
    // Worked case: "<own/>" is 6 bytes and the zero word 8, so the private data starts at 14.
    // Without the zero word, "12345678" is taken as that word's place, giving own size 0 and
    // private data at 8; seven bytes are one too few. When the status is none, the whole input
    // counts as own state: "JUCEPrivateData" alone has own size 15.
    const std::vector<Case> cases {
        // clang-format off
        { "own state and private data",        withTrailer ("<own/>", "PRIV", 4),                   S::sound,      6, 14, 4 },
        { "empty private data",                withTrailer ("<own/>", "", 0),                       S::sound,      6, 14, 0 },
        { "no own state",                      withTrailer ("", "PRIV", 4),                         S::sound,      0, 8, 4 },
        { "the trailer alone, no private data", withTrailer ("", "", 0),                            S::sound,      0, 8, 0 },
        { "size one beyond the bytes",         withTrailer ("<own/>", "PRIV", 15),                  S::doesNotFit, 0, 0, 0 },
        { "size near 2^64",                    withTrailer ("<own/>", "PRIV", ~(std::uint64_t) 0),  S::doesNotFit, 0, 0, 0 },
        { "no room for the zero word",         withTrailer ("", privateTree, 15, false),            S::doesNotFit, 0, 0, 0 },
        { "seven bytes for the zero word",     withTrailer ("1234567", privateTree, 15, false),     S::doesNotFit, 0, 0, 0 },
        { "eight bytes for the zero word",     withTrailer ("12345678", privateTree, 15, false),    S::sound,      0, 8, 15 },
        { "identifier and size alone",         withTrailer ("", "", 0, false),                      S::doesNotFit, 0, 0, 0 },
        { "no trailer",                        "<own/>",                                            S::none,       6, 0, 0 },
        { "identifier alone",                  "JUCEPrivateData",                                   S::none,       15, 0, 0 },
        { "empty",                             "",                                                  S::none,       0, 0, 0 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto t = split (c.bytes);
        // Both statuses are cast to int, so a mismatch prints as a number.
        EXPECT_EQ ((int) t.status, (int) c.status);
        EXPECT_EQ (t.ownSize, c.ownSize);
        EXPECT_EQ (t.privateOffset, c.privateOffset);
        EXPECT_EQ (t.privateSize, c.privateSize);
    }

    // The 38 bytes of a 15-byte private tree, its size and the identifier.
    EXPECT_EQ (withTrailer ("", privateTree, 15, false).size(), 38u);
    // A null pointer reports no trailer even when a size is given.
    EXPECT_EQ (splitFrameworkTrailer (nullptr, 100).status, S::none);
}
