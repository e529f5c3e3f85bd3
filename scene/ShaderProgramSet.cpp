/*
 * Builds, holds and looks up the scene's shader programs by name. sceneProgramTexts pairs each of
 * five names with the embedded texts name_vert and name_frag. createSceneShaders passes each pair
 * to createShader, which compiles and links it with this set's context current. A program is
 * stored under its name only when every step succeeds; otherwise one error line goes to stderr.
 * get returns null for a name never built, and the drawing code skips its step then.
 */
#include "ShaderProgramSet.h"

#include "ShaderText.h"

#include <SceneData.h>

#include <cstdio>

// Map keys for the built programs, and prefixes of their embedded resource names.
const juce::String ShaderProgramSet::unlitShaderName { "unlitShader" };
const juce::String ShaderProgramSet::unlitSphereShaderName { "unlitSphereShader" };
const juce::String ShaderProgramSet::litShaderName { "litShader" };
const juce::String ShaderProgramSet::litHeadShaderName { "litHeadShader" };
const juce::String ShaderProgramSet::billboardShaderName { "billboardShader" };

namespace
{
    // An embedded text by its resource name (the file name with '.' as '_').
    juce::String embeddedText (const juce::String& resourceName)
    {
        int size = 0;
        // size is filled in by the lookup. A missing resource asserts in debug builds and gives an
        // empty String otherwise.
        const char* data = SceneData::getNamedResource (resourceName.toRawUTF8(), size);
        jassert (data != nullptr);
        return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
    }

    void reportFailure (const juce::String& log)
    {
        // A single line on stderr, flushed at once so it appears immediately.
        std::fputs ((ShaderProgramSet::errorLine (log) + "\n").toRawUTF8(), stderr);
        std::fflush (stderr);
    }
} // namespace

std::vector<ShaderProgramSet::ProgramTexts> ShaderProgramSet::sceneProgramTexts()
{
    std::vector<ProgramTexts> texts;
    for (const juce::String& name :
         { unlitShaderName, unlitSphereShaderName, litShaderName, litHeadShaderName, billboardShaderName })
        texts.push_back ({ name, embeddedText (name + "_vert"), embeddedText (name + "_frag") });
    return texts;
}

ShaderProgramSet::ShaderProgramSet (juce::OpenGLContext& c) : context (c) {}

ShaderProgramSet::~ShaderProgramSet() { clear(); }

void ShaderProgramSet::createShader (const juce::String& name, const juce::String& vertexText,
                                     const juce::String& fragmentText)
{
    // Programs are built only with their context current.
    if (juce::OpenGLContext::getCurrentContext() != &context)
    {
        // Returns without building anything when called on another context.
        jassertfalse;
        return;
    }

    // The partly built program is released with this object on every
    // failure path, while the context is current.
    auto program = std::make_unique<juce::OpenGLShaderProgram> (context);
    if (! program->addVertexShader (ShaderText::forCurrentContext (vertexText, ShaderText::Stage::vertex))
        || ! program->addFragmentShader (ShaderText::forCurrentContext (fragmentText, ShaderText::Stage::fragment))
        || ! program->link())
    {
        reportFailure (program->getLastError());
        return;
    }
    // Stored only after a successful link, so get never hands out a half-built program.
    programs.set (name, new ShaderProgram (context, std::move (program)));
}

void ShaderProgramSet::createSceneShaders()
{
    for (const ProgramTexts& texts : sceneProgramTexts())
        createShader (texts.name, texts.vertexText, texts.fragmentText);
}

ShaderProgram::Ptr ShaderProgramSet::get (const juce::String& name) const
{
    // The contains check turns an unknown name into null instead of a default entry.
    return programs.contains (name) ? programs[name] : nullptr;
}

int ShaderProgramSet::size() const { return programs.size(); }

void ShaderProgramSet::clear() { programs.clear(); }

juce::String ShaderProgramSet::errorLine (const juce::String& log)
{
    // Example: the log "  a\n\n b " becomes "Error compiling shader program: a b".
    auto lines = juce::StringArray::fromLines (log);
    lines.trim();
    lines.removeEmptyStrings();
    return "Error compiling shader program: " + lines.joinIntoString (" ");
}
