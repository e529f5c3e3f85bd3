// The scene's shader programs by name: "unlitShader", "unlitSphereShader",
// "litShader", "litHeadShader" and "billboardShader", built from the GLSL
// texts compiled into the plug-in (scene/shaders/) each time the scene's
// context is created, and released when it closes.
//
// A text that does not compile, or a pair that does not link, writes one
// line "Error compiling shader program: <log>" on standard error and stores
// nothing under its name; the other programs are built as usual. Every
// drawing step looks its program up with get() and skips itself when it is
// missing.
#pragma once

#include "ShaderProgram.h"

#include <juce_opengl/juce_opengl.h>

#include <vector>

class ShaderProgramSet
{
public:
    static const juce::String unlitShaderName;
    static const juce::String unlitSphereShaderName;
    static const juce::String litShaderName;
    static const juce::String litHeadShaderName;
    static const juce::String billboardShaderName;

    /** The vertex and fragment texts of one program. */
    struct ProgramTexts
    {
        juce::String name, vertexText, fragmentText;
    };

    /** The five programs' embedded texts, in build order. */
    static std::vector<ProgramTexts> sceneProgramTexts();

    explicit ShaderProgramSet (juce::OpenGLContext& context);

    /** Releases what is left; see clear(). */
    ~ShaderProgramSet();

    /** Compiles the vertex text (if it fails, the fragment text is not
        compiled), then the fragment text, links them and stores the program
        under name, replacing (and releasing) one stored before. On a failure
        it writes the one error line and leaves what is stored as it was.
        Render thread, the context current. */
    void createShader (const juce::String& name, const juce::String& vertexText, const juce::String& fragmentText);

    /** createShader for each of the five programs, in order. */
    void createSceneShaders();

    /** The program stored under name, or null. */
    ShaderProgram::Ptr get (const juce::String& name) const;

    int size() const;

    /** Releases every program (each is deleted when its last reference
        goes). Only in the context callbacks, with the context current. */
    void clear();

    /** The text written for a failed compile or link: one line, the log's
        own line breaks replaced by spaces. */
    static juce::String errorLine (const juce::String& log);

private:
    juce::OpenGLContext& context;
    juce::HashMap<juce::String, ShaderProgram::Ptr> programs { 101 };

    JUCE_DECLARE_NON_COPYABLE (ShaderProgramSet)
};
