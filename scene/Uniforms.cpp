/*
 * Binds each uniform name of a linked shader program to its Uniforms member through the static
 * names table. The constructor queries every name's location once and creates a handle only where
 * the program reports one. getPresentNames walks the same table to list which members are
 * non-null, so callers test a member for nullptr before setting it.
 */
#include "Uniforms.h"

// Each entry pairs a GLSL name with the member that receives its handle. The constructor and
// getPresentNames both iterate this one array, so a new uniform needs a member, an entry here and
// a larger array size.
const std::array<Uniforms::Name, 27> Uniforms::names { {
        { "projectionMatrix", &Uniforms::projectionMatrix },
        { "viewMatrix", &Uniforms::viewMatrix },
        { "modelMatrix", &Uniforms::modelMatrix },
        { "texture", &Uniforms::texture },
        { "yTexture", &Uniforms::yTexture },
        { "uTexture", &Uniforms::uTexture },
        { "vTexture", &Uniforms::vTexture },
        { "color", &Uniforms::color },
        { "lightPosition", &Uniforms::lightPosition },
        { "mvi", &Uniforms::mvi },
        { "textureScale", &Uniforms::textureScale },
        { "viewPosition", &Uniforms::viewPosition },
        { "normalMatrix", &Uniforms::normalMatrix },
        { "light0Position", &Uniforms::light0Position },
        { "light0AmbientColor", &Uniforms::light0AmbientColor },
        { "light0DiffuseColor", &Uniforms::light0DiffuseColor },
        { "light0SpecularColor", &Uniforms::light0SpecularColor },
        { "light0SpecularReflectionExponent", &Uniforms::light0SpecularReflectionExponent },
        { "light0AmbientCoefficient", &Uniforms::light0AmbientCoefficient },
        { "light0DiffuseCoefficient", &Uniforms::light0DiffuseCoefficient },
        { "light0SpecularCoefficient", &Uniforms::light0SpecularCoefficient },
        { "light1Position", &Uniforms::light1Position },
        { "light1DiffuseColor", &Uniforms::light1DiffuseColor },
        { "light1DiffuseCoefficient", &Uniforms::light1DiffuseCoefficient },
        { "light2Position", &Uniforms::light2Position },
        { "light2DiffuseColor", &Uniforms::light2DiffuseColor },
        { "light2DiffuseCoefficient", &Uniforms::light2DiffuseCoefficient },
} };

Uniforms::Uniforms (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program)
{
    for (const Name& entry : names)
        if (context.extensions.glGetUniformLocation (program.getProgramID(), entry.name) >= 0)
            this->*entry.handle = std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, entry.name);
}

juce::StringArray Uniforms::getPresentNames() const
{
    juce::StringArray present;
    for (const Name& entry : names)
        if (this->*entry.handle != nullptr)
            present.add (entry.name);
    return present;
}
