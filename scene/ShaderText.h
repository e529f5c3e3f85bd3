// A GLSL text of the scene (GLSL 1.20 style: attribute, varying,
// gl_FragColor, texture2D) made ready for the context that compiles it.
// JUCE's translation rewrites the text for contexts of version 3.2 and later
// and puts its own "#version" line in front; a text that has a "#version"
// line of its own would then have a second one on line 2, which compilers
// refuse. So the text's own line is dropped whenever the translation writes
// one, and kept (the text compiles as written) when it does not.
#pragma once

#include <juce_opengl/juce_opengl.h>

struct ShaderText
{
    enum class Stage
    {
        vertex,
        fragment
    };

    /** The text as the current context should compile it. Render thread,
        with the context current. */
    static juce::String forCurrentContext (const juce::String& text, Stage stage);

    /** The text after JUCE's translation for the given stage. */
    using Translation = std::function<juce::String (const juce::String&)>;

    /** As forCurrentContext with the translation given: the translated text,
        from the text without its own "#version" line when the translation
        adds one. */
    static juce::String prepare (const juce::String& text, const Translation& translate);

    /** True when the first line that is not blank is a "#version" directive. */
    static bool hasVersionLine (const juce::String& text);

    /** The text from the line after its "#version" line (unchanged when it
        has none): the version line the translation puts in front takes its
        place, so the compiler's line numbers stay those of the text. */
    static juce::String withoutVersionLine (const juce::String& text);
};
