#include "processor/PluginProcessor.h"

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

    /** Parses the binary XML wrapper from a padded copy of the data. Returns
        nothing for a block of 8 bytes or fewer, a wrong magic, a length of 0
        or less, or text that is not a complete XML document. A length larger
        than the data is cut at the end of the data. */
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
        if (text[0] == 0)
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, (int) std::strlen (text)));
    }

    /** True for a property holding a complete, finite decimal number (a
        number type, or a text that is nothing but such a number). */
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
}

void VstpluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState flushes every parameter into the tree and deep-copies it
    // under the tree's lock.
    const auto tree = valueTreeState.copyState();
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VstpluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseBinaryXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid())
        return;

    completeRestoredTree (restored);

    // replaceState takes the tree's lock itself.
    valueTreeState.replaceState (restored);

    // A restored room must be heard: when it differs from the room of the
    // last rebuild, run the fade-out, rebuild and fade-in cycle. (Before the
    // first rebuild there is nothing to follow: that rebuild reads these
    // values.)
    double restoredRoom[roomParameterCount];
    roomParameters (restoredRoom);
    const std::lock_guard<std::mutex> lock (builtRoomLock);
    if (roomBuiltOnce && std::memcmp (restoredRoom, builtRoomParameters, sizeof (restoredRoom)) != 0)
        fadeState = 0;
}

void VstpluginAudioProcessor::completeRestoredTree (juce::ValueTree& restored) const
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier paramType ("PARAM");

    for (auto* parameter : getParameters())
    {
        auto* withID = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (withID == nullptr)
            continue;

        const auto& id = withID->paramID;
        const float current = withID->convertFrom0to1 (withID->getValue());
        bool found = false;

        // Every child carrying the ID is fixed: the framework binds the last
        // one it meets, so none may keep a value it cannot read.
        for (auto child : restored)
        {
            if (child.getProperty (idProperty).toString() != id)
                continue;

            found = true;
            if (! holdsFiniteNumber (child.getProperty (valueProperty)))
                child.setProperty (valueProperty, current, nullptr);
        }

        if (! found)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, current, nullptr);
            restored.appendChild (child, nullptr);
        }
    }
}
