// The uniforms of one linked program: a handle for each of the 27 uniform
// names the scene's programs may use, present only where the linked program
// has the uniform (a declared but unused uniform has no location). Frames
// and the drag handle set only the handles their program has.
#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

class Uniforms
{
public:
    using Handle = std::unique_ptr<juce::OpenGLShaderProgram::Uniform>;

    /** Looks the 27 locations up in a linked program, in the order below
        (render thread, the program's context current). Each location is
        checked before its handle is made. */
    Uniforms (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program);

    /** The names of the present handles, in order. */
    juce::StringArray getPresentNames() const;

    // Declared in lookup order; destroyed in the reverse.
    Handle projectionMatrix;
    Handle viewMatrix;
    Handle modelMatrix;
    Handle texture;
    Handle yTexture;
    Handle uTexture;
    Handle vTexture;
    Handle color;
    Handle lightPosition;
    Handle mvi;
    Handle textureScale;
    Handle viewPosition;
    Handle normalMatrix;
    Handle light0Position;
    Handle light0AmbientColor;
    Handle light0DiffuseColor;
    Handle light0SpecularColor;
    Handle light0SpecularReflectionExponent;
    Handle light0AmbientCoefficient;
    Handle light0DiffuseCoefficient;
    Handle light0SpecularCoefficient;
    Handle light1Position;
    Handle light1DiffuseColor;
    Handle light1DiffuseCoefficient;
    Handle light2Position;
    Handle light2DiffuseColor;
    Handle light2DiffuseCoefficient;

    struct Name
    {
        const char* name;
        Handle Uniforms::*handle;
    };

    /** The 27 names with their handles, in lookup order. */
    static const std::array<Name, 27> names;

private:
    JUCE_DECLARE_NON_COPYABLE (Uniforms)
};
