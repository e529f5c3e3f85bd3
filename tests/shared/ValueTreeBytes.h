#pragma once

// Writes the framework's binary value-tree format without JUCE, byte for
// byte as ValueTree::writeToStream writes it (tests/processor checks that
// against JUCE), plus the raw pieces for forging malformed trees.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qev::test::treebytes
{
    using Bytes = std::vector<unsigned char>;

    inline Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    inline Bytes raw (std::initializer_list<int> values)
    {
        Bytes b;

        for (const int v : values)
            b.push_back ((unsigned char) v);

        return b;
    }

    inline Bytes littleEndian (std::uint64_t v, int byteCount)
    {
        Bytes b;

        for (int i = 0; i < byteCount; ++i)
            b.push_back ((unsigned char) (v >> (8 * i)));

        return b;
    }

    /** As OutputStream::writeCompressedInt: a size byte (bit 7 for negative
        values), then the magnitude's significant bytes. */
    inline Bytes compressed (std::int64_t value)
    {
        auto magnitude = (std::uint32_t) (value < 0 ? -value : value);
        Bytes digits;

        for (; magnitude > 0; magnitude >>= 8)
            digits.push_back ((unsigned char) magnitude);

        return Bytes { (unsigned char) (digits.size() | (value < 0 ? 0x80u : 0u)) } + digits;
    }

    /** A name (tree type or property name) with its zero byte. */
    inline Bytes name (const std::string& text)
    {
        Bytes b (text.begin(), text.end());
        b.push_back (0);
        return b;
    }

    // Values, as var::writeToStream writes each kind.
    inline Bytes voidValue() { return compressed (0); }
    inline Bytes undefinedValue() { return compressed (1) + raw ({ 9 }); }
    inline Bytes boolValue (bool v) { return compressed (1) + raw ({ v ? 2 : 3 }); }
    inline Bytes intValue (std::int32_t v)
    {
        return compressed (5) + raw ({ 1 }) + littleEndian ((std::uint32_t) v, 4);
    }

    inline Bytes int64Value (std::int64_t v)
    {
        return compressed (9) + raw ({ 6 }) + littleEndian ((std::uint64_t) v, 8);
    }

    inline Bytes doubleValue (double v)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        return compressed (9) + raw ({ 4 }) + littleEndian (bits, 8);
    }

    /** UTF-8 text; the value holds it with a zero byte. */
    inline Bytes textValue (const std::string& utf8)
    {
        return compressed ((std::int64_t) utf8.size() + 2) + raw ({ 5 }) + name (utf8);
    }

    inline Bytes binaryValue (const Bytes& data)
    {
        return compressed ((std::int64_t) data.size() + 1) + raw ({ 8 }) + data;
    }

    /** An array of already written values. */
    inline Bytes arrayValue (const std::vector<Bytes>& elements)
    {
        Bytes content = compressed ((std::int64_t) elements.size());

        for (const auto& e : elements)
            content = content + e;

        return compressed ((std::int64_t) content.size() + 1) + raw ({ 7 }) + content;
    }

    struct Node
    {
        std::string type;
        std::vector<std::pair<std::string, Bytes>> properties; // name, written value
        std::vector<Node> children;
    };

    inline Bytes tree (const Node& node)
    {
        Bytes b = name (node.type) + compressed ((std::int64_t) node.properties.size());

        for (const auto& [propertyName, value] : node.properties)
            b = b + name (propertyName) + value;

        b = b + compressed ((std::int64_t) node.children.size());

        for (const auto& child : node.children)
            b = b + tree (child);

        return b;
    }

    /** `levels` trees, each the only child of the one before. */
    inline Node chain (int levels)
    {
        Node node { "deepest", {}, {} };

        for (int i = 1; i < levels; ++i)
            node = Node { "level", {}, { node } };

        return node;
    }

    /** The tree the framework's VST3 layer writes as its private data. */
    inline Bytes bypassTree (bool bypassed)
    {
        return tree ({ "JUCEPrivateData", { { "Bypass", boolValue (bypassed) } }, {} });
    }
}
