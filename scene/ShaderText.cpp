/*
 * Prepares scene GLSL for the current context: forCurrentContext picks JUCE's vertex or fragment
 * translation, and prepare translates again from the text without its own "#version" line when the
 * first result gained one. Both version checks share endOfFirstLine, which skips blank lines.
 */
#include "ShaderText.h"

namespace
{
    bool startsWithVersion (const juce::String& text) { return text.trimStart().startsWith ("#version"); }

    // Index just past the first line that is not blank (the end of the text
    // when it has a single line), and that line's start.
    int endOfFirstLine (const juce::String& text, int& lineStart)
    {
        lineStart = 0;
        while (lineStart < text.length())
        {
            const int end = text.indexOfChar (lineStart, '\n');
            const int lineEnd = end < 0 ? text.length() : end;
            // Example: for "\n#version 120\nfoo" the empty first line is skipped, lineStart
            // becomes 1 and 14 is returned, just past the version line's break.
            if (text.substring (lineStart, lineEnd).trim().isNotEmpty())
                return end < 0 ? text.length() : end + 1;
            lineStart = lineEnd + 1;
        }
        return text.length();
    }
} // namespace

juce::String ShaderText::forCurrentContext (const juce::String& text, Stage stage)
{
    if (stage == Stage::vertex)
        return prepare (text,
                        [] (const juce::String& t) { return juce::OpenGLHelpers::translateVertexShaderToV3 (t); });
    return prepare (text, [] (const juce::String& t) { return juce::OpenGLHelpers::translateFragmentShaderToV3 (t); });
}

juce::String ShaderText::prepare (const juce::String& text, const Translation& translate)
{
    const juce::String translated = translate (text);
    // translated != text separates a context that rewrote the text from one that left it as
    // written, where the text's own version line must stay.
    if (translated != text && startsWithVersion (translated) && hasVersionLine (text))
        return translate (withoutVersionLine (text));
    return translated;
}

bool ShaderText::hasVersionLine (const juce::String& text)
{
    int lineStart = 0;
    const int lineEnd = endOfFirstLine (text, lineStart);
    return startsWithVersion (text.substring (lineStart, lineEnd));
}

juce::String ShaderText::withoutVersionLine (const juce::String& text)
{
    if (! hasVersionLine (text))
        return text;
    int lineStart = 0;
    return text.substring (endOfFirstLine (text, lineStart));
}
