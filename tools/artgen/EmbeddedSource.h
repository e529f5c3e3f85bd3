#pragma once

// Writes the pictures' PNG bytes as a C++ source that defines the symbols
// resources/images/BinaryData.h declares.

#include <juce_core/juce_core.h>

#include <string>

namespace qev::artgen
{
    class EmbeddedSource
    {
    public:
        EmbeddedSource();

        /** Adds BinaryData::<symbol> and BinaryData::<symbol>Size. */
        void add (const juce::String& symbol, const juce::MemoryBlock& bytes);

        /** The complete source text. */
        std::string text() const;

    private:
        std::string body;
    };
}
