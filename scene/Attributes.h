// The vertex attributes of one linked program: a handle for each of the
// four inputs of the scene's vertices that the program uses. A program that
// declares an input but never reads it has no location for it, so no handle.
#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

class Attributes
{
public:
    using Handle = std::unique_ptr<juce::OpenGLShaderProgram::Attribute>;

    /** Looks the four locations up in a linked program (render thread, the
        program's context current). Each location is checked before its
        handle is made. */
    Attributes (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program);

    /** With a mesh's vertex buffer bound: points every present handle at its
        field of the 48-byte vertex and enables its array, in the order
        position, sourceColour, textureCoordIn, normal. Each mesh's draw
        disables the arrays again. */
    void enable (juce::OpenGLContext& context);

    /** Disables the arrays of the present handles, in the same order. */
    void disable (juce::OpenGLContext& context);

    /** The names of the present handles, in order. */
    juce::StringArray getPresentNames() const;

    Handle position;       // 3 floats at byte 0
    Handle sourceColour;   // 4 floats at byte 12
    Handle textureCoordIn; // 2 floats at byte 28
    Handle normal;         // 3 floats at byte 36

    /** One attribute's place in the vertex. */
    struct Field
    {
        const char* name;
        Handle Attributes::*handle;
        int components;
        int byteOffset;
    };

    /** The four fields in the order above; the stride is 48 bytes. */
    static const std::array<Field, 4> fields;

private:
    JUCE_DECLARE_NON_COPYABLE (Attributes)
};
