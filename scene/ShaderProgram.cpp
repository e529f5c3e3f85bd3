#include "ShaderProgram.h"

ShaderProgram::ShaderProgram (juce::OpenGLContext& context, std::unique_ptr<juce::OpenGLShaderProgram> linkedProgram)
    : program (std::move (linkedProgram)), attributes (std::make_unique<Attributes> (context, *program)),
      uniforms (std::make_unique<Uniforms> (context, *program)), mark (GLContextMark::ofCurrentContext())
{
}

ShaderProgram::~ShaderProgram()
{
    uniforms.reset();
    attributes.reset();
    if (mark == nullptr || ! mark->isCurrent())
    {
        // Programs are released in the context callbacks; getting here means
        // an owner let one outlive its context.
        jassertfalse;
        (void) program.release();
    }
}
