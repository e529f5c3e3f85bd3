#include "processor/SavedStateReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
    // The framework's binary XML wrapper: magic "VC2!", a 32-bit text length,
    // the UTF-8 text and a terminating zero.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int binaryXmlHeaderSize = 8;

    // Bytes of zero after a copied text, so that decoding a multi-byte UTF-8
    // sequence cut off at the end of the data never reads past it.
    constexpr int decodingPadding = 8;

    /** True when the text holds a processing instruction ("<?") other than a
        declaration at its start. The framework's XML reader loops for ever on
        one followed by text inside an element; the plug-in writes none. */
    bool holdsInnerProcessingInstruction (const char* text)
    {
        const char* rest = text + std::strspn (text, " \t\r\n");

        if (std::strncmp (rest, "<?", 2) == 0)
        {
            const char* declarationEnd = std::strstr (rest + 2, "?>");

            if (declarationEnd == nullptr)
                return true;

            rest = declarationEnd + 2;
        }

        return std::strstr (rest, "<?") != nullptr;
    }

    /** Parses the binary XML wrapper from a padded copy of the data. */
    std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= binaryXmlHeaderSize)
            return {};

        const auto* bytes = static_cast<const juce::uint8*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
            return {};

        const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (declaredLength <= 0)
            return {};

        const int textLength = std::min (sizeInBytes - binaryXmlHeaderSize, (int) declaredLength);
        juce::MemoryBlock padded ((size_t) textLength + decodingPadding, true);
        std::memcpy (padded.getData(), bytes + binaryXmlHeaderSize, (size_t) textLength);

        const auto* text = static_cast<const char*> (padded.getData());
        const auto length = (int) std::strlen (text);
        if (length == 0)
            return {};

        // Text that is not valid UTF-8 is refused: the framework's XML reader
        // walks a cut or malformed character past the end of its string.
        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        if (holdsInnerProcessingInstruction (text))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, length));
    }

    /** Gives every parameter of `current` a child with a complete finite
        value (see readSavedState). */
    void completeTree (juce::ValueTree& restored, const std::vector<qev::state::CurrentValue>& current)
    {
        static const juce::Identifier idProperty ("id");
        static const juce::Identifier valueProperty ("value");
        static const juce::Identifier paramType ("PARAM");

        for (const auto& parameter : current)
        {
            bool found = false;

            // Every child carrying the ID is fixed: the framework binds the last
            // one it meets, so none may keep a value it cannot read.
            for (auto child : restored)
            {
                if (child.getProperty (idProperty).toString() != parameter.id)
                    continue;

                found = true;
                if (! qev::state::holdsFiniteNumber (child.getProperty (valueProperty)))
                    child.setProperty (valueProperty, parameter.value, nullptr);
            }

            if (! found)
            {
                juce::ValueTree child (paramType);
                child.setProperty (idProperty, parameter.id, nullptr);
                child.setProperty (valueProperty, parameter.value, nullptr);
                restored.appendChild (child, nullptr);
            }
        }
    }
}

namespace qev::state
{
    bool holdsFiniteNumber (const juce::var& value)
    {
        if (value.isDouble() || value.isInt() || value.isInt64())
            return std::isfinite ((double) value);

        if (! value.isString())
            return false;

        const auto text = value.toString().trim();
        if (text.isEmpty())
            return false;

        const auto utf8 = text.toStdString();
        char* end = nullptr;
        const double number = std::strtod (utf8.c_str(), &end);
        return end == utf8.c_str() + utf8.size() && std::isfinite (number)
                && utf8.find_first_of ("xXpP") == std::string::npos; // no hexadecimal forms
    }

    juce::ValueTree readSavedState (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                    const std::vector<CurrentValue>& current)
    {
        // The root is compared ignoring case by hand: the framework's
        // hasTagName asserts on a match that differs in case.
        const auto xml = parseBinaryXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
            return {};

        auto restored = juce::ValueTree::fromXml (*xml);
        if (! restored.isValid())
            return {};

        completeTree (restored, current);
        return restored;
    }
}
