#include "processor/SavedStateReader.h"

#include "shared/StateTextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{
    // The framework's binary XML wrapper: magic "VC2!", a 32-bit text length,
    // the UTF-8 text and a terminating zero.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int binaryXmlHeaderSize = 8;

    /** Parses the binary XML wrapper's text, once the bounded check
        (shared/StateTextCheck.h) has accepted it: JUCE's XML reader recurses
        once per nesting level and reads some forms badly. */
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

        const auto* text = reinterpret_cast<const char*> (bytes + binaryXmlHeaderSize);
        const auto available = std::min (sizeInBytes - binaryXmlHeaderSize, (int) declaredLength);
        const auto check = qev::state::checkStateText (text, (size_t) available);
        if (check.status != qev::state::StateTextStatus::wellFormed)
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, (int) check.length));
    }

    /** What the plug-in writes, taken from the document: a root with the
        document's tag and, in document order, the PARAM children that name
        a parameter of `current`, each with its "id" and (when it has one)
        its "value". Everything else is dropped, so that a later save never
        writes it back; of several PARAMs naming one parameter the last
        counts, as the framework bound the last. */
    juce::ValueTree parametersOf (const juce::XmlElement& root, const std::vector<qev::state::CurrentValue>& current)
    {
        static const juce::Identifier idProperty ("id");
        static const juce::Identifier valueProperty ("value");
        static const juce::Identifier paramType ("PARAM");
        const auto id = idProperty.toString();
        const auto value = valueProperty.toString();

        auto namesAParameter = [&current] (const juce::String& text)
        {
            return std::any_of (current.begin(), current.end(),
                                [&text] (const qev::state::CurrentValue& parameter) { return parameter.id == text; });
        };

        std::vector<const juce::XmlElement*> kept;
        for (const auto* child : root.getChildIterator())
        {
            // Text has no tag; the tag is compared exactly (hasTagName
            // asserts on a match that differs in case).
            if (child->getTagName() != paramType.toString() || ! child->hasAttribute (id))
                continue;

            const auto parameterID = child->getStringAttribute (id);
            if (! namesAParameter (parameterID))
                continue;

            kept.erase (std::remove_if (kept.begin(), kept.end(),
                                        [&] (const juce::XmlElement* earlier)
                                        { return earlier->getStringAttribute (id) == parameterID; }),
                        kept.end());
            kept.push_back (child);
        }

        juce::ValueTree tree (root.getTagName());
        for (const auto* element : kept)
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, element->getStringAttribute (id), nullptr);
            if (element->hasAttribute (value))
                param.setProperty (valueProperty, element->getStringAttribute (value), nullptr);
            tree.appendChild (param, nullptr);
        }
        return tree;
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

                // The number read replaces its text, so that a later save
                // writes it at its usual length, not a text as long as the
                // one read.
                found = true;
                const auto number = qev::state::finiteNumberIn (child.getProperty (valueProperty));
                child.setProperty (valueProperty, number ? *number : (double) parameter.value, nullptr);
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
    std::optional<double> finiteNumberIn (const juce::var& value)
    {
        if (value.isDouble() || value.isInt() || value.isInt64())
            return std::isfinite ((double) value) ? std::optional<double> ((double) value) : std::nullopt;

        if (! value.isString())
            return std::nullopt;

        const auto text = value.toString().trim();
        if (text.isEmpty())
            return std::nullopt;

        // The whole text must be one decimal number (strtod reads it all);
        // the number is the framework's reading of it, which the parameter
        // takes.
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        const double number = std::strtod (utf8.c_str(), &end);
        const double asRead = text.getDoubleValue();
        if (end != utf8.c_str() + utf8.size() || ! std::isfinite (number) || ! std::isfinite (asRead)
            || utf8.find_first_of ("xXpP") != std::string::npos) // no hexadecimal forms
            return std::nullopt;

        return asRead;
    }

    bool holdsFiniteNumber (const juce::var& value) { return finiteNumberIn (value).has_value(); }

    juce::ValueTree readSavedState (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                    const std::vector<CurrentValue>& current)
    {
        // The root is compared ignoring case by hand: the framework's
        // hasTagName asserts on a match that differs in case.
        const auto xml = parseBinaryXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
            return {};

        auto restored = parametersOf (*xml, current);
        completeTree (restored, current);
        return restored;
    }
}
