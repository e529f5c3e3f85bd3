/*
 * Ties the four vertex inputs of a shader program to their places in the scene's vertex. One table
 * drives it, and the constructor, enable, disable and getPresentNames all walk that table in the
 * same order.
 */
#include "Attributes.h"

#include "scene/core/Vertex.h"

using namespace juce::gl;

// Each offset comes from offsetof on the vertex struct, so the table follows that struct's layout.
// The member pointer lets one loop fill or read any of the four handles.
const std::array<Attributes::Field, 4> Attributes::fields { {
        { "position", &Attributes::position, 3, (int) offsetof (sonarith::scene::Vertex, position) },
        { "sourceColour", &Attributes::sourceColour, 4, (int) offsetof (sonarith::scene::Vertex, colour) },
        { "textureCoordIn", &Attributes::textureCoordIn, 2, (int) offsetof (sonarith::scene::Vertex, textureCoord) },
        { "normal", &Attributes::normal, 3, (int) offsetof (sonarith::scene::Vertex, normal) },
} };

Attributes::Attributes (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program)
{
    for (const Field& field : fields)
        if (context.extensions.glGetAttribLocation (program.getProgramID(), field.name) >= 0)
            this->*field.handle = std::make_unique<juce::OpenGLShaderProgram::Attribute> (program, field.name);
}

void Attributes::enable (juce::OpenGLContext& context)
{
    for (const Field& field : fields)
        if (const auto& handle = this->*field.handle)
        {
            // With a buffer bound, the last argument is read as a byte offset into that buffer, so
            // vertex i's field starts at i times the stride plus byteOffset.
            context.extensions.glVertexAttribPointer (handle->attributeID, field.components, GL_FLOAT, GL_FALSE,
                                                      (GLsizei) sizeof (sonarith::scene::Vertex),
                                                      reinterpret_cast<const GLvoid*> ((size_t) field.byteOffset));
            context.extensions.glEnableVertexAttribArray (handle->attributeID);
        }
}

void Attributes::disable (juce::OpenGLContext& context)
{
    for (const Field& field : fields)
        if (const auto& handle = this->*field.handle)
            context.extensions.glDisableVertexAttribArray (handle->attributeID);
}

juce::StringArray Attributes::getPresentNames() const
{
    juce::StringArray names;
    for (const Field& field : fields)
        if (this->*field.handle != nullptr)
            names.add (field.name);
    return names;
}
