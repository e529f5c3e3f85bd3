// One linked program of the scene with the locations of its vertex
// attributes and uniforms, shared by reference count. Made by
// ShaderProgramSet::createShader on the render thread and released with the
// set in the context callbacks, while its context is current.
#pragma once

#include "Attributes.h"
#include "GLContextMark.h"
#include "Uniforms.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

class ShaderProgram : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ShaderProgram>;

    /** Takes a linked program and looks its handles up (its context current). */
    ShaderProgram (juce::OpenGLContext& context, std::unique_ptr<juce::OpenGLShaderProgram> linkedProgram);

    /** Deletes the uniforms, the attributes, then the program, whose
        destruction deletes the OpenGL program object. That happens only while
        the program's own context is current: a program that outlives its
        context is let go without a GL call (its name died with the
        context), at the cost of its small wrapper, because JUCE's program
        object cannot forget its name. */
    ~ShaderProgram() override;

    // Declared in this order, destroyed in the reverse.
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::unique_ptr<Attributes> attributes;
    std::unique_ptr<Uniforms> uniforms;

private:
    GLContextMark::Ptr mark;

    JUCE_DECLARE_NON_COPYABLE (ShaderProgram)
};
