#include "tools/artgen/EmbeddedSource.h"

#include <string>

namespace qev::artgen
{
    namespace
    {
        /** The bytes as one string literal, split over lines: printable
            characters as themselves, everything else as three-digit octal
            escapes (which never run into the next character). */
        std::string asStringLiteral (const juce::MemoryBlock& bytes)
        {
            std::string text;
            text.reserve (bytes.getSize() * 3);
            text += '"';
            int lineLength = 0;

            for (size_t i = 0; i < bytes.getSize(); ++i)
            {
                const auto c = static_cast<unsigned char> (bytes[i]);
                const bool plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?';
                if (plain)
                {
                    text += (char) c;
                    ++lineLength;
                }
                else
                {
                    text += '\\';
                    text += (char) ('0' + (c >> 6));
                    text += (char) ('0' + ((c >> 3) & 7));
                    text += (char) ('0' + (c & 7));
                    lineLength += 4;
                }

                if (lineLength >= 100 && i + 1 < bytes.getSize())
                {
                    text += "\"\n    \"";
                    lineLength = 0;
                }
            }

            return text + '"';
        }
    }

    EmbeddedSource::EmbeddedSource() = default;

    void EmbeddedSource::add (const juce::String& symbol, const juce::MemoryBlock& bytes)
    {
        const auto name = symbol.toStdString();
        body += "static const char " + name + "Bytes[] =\n    " + asStringLiteral (bytes) + ";\n" + "const char* const "
                + name + " = " + name + "Bytes;\n" + "const int " + name + "Size = " + std::to_string (bytes.getSize())
                + ";\n\n";
    }

    std::string EmbeddedSource::text() const
    {
        return "// Generated at build time by tools/artgen: the window's pictures as PNG data.\n"
               "// Do not edit; change the drawing code instead.\n\n"
               "#include \"BinaryData.h\"\n\n"
               "namespace BinaryData\n{\n\n"
                + body + "}\n";
    }
}
