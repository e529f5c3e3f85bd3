/*
 * Uploads each shape's vertices to an OpenGL array buffer and draws them. The constructor or
 * addVertexBuffer makes a VertexBuffer, drawBuffers binds and draws each live one, and the
 * destructor deletes them last first. Transforms are passed to the scene core's ShapeTransform
 * after the JUCE vectors are converted.
 */
#include "Shape.h"

#include "scene/VectorConversion.h"

using namespace juce::gl;

Shape::VertexBuffer::VertexBuffer (juce::OpenGLContext& c, std::unique_ptr<VertexList> vertices,
                                   std::unique_ptr<IndexList> indices)
    : context (c), indexList (std::move (indices)),
      vertexList (vertices != nullptr ? std::move (vertices) : std::make_unique<VertexList>()),
      mark (GLContextMark::ofCurrentContext())
{
    // Buffers are made only with their context current.
    jassert (mark != nullptr);
    // Without a current context no buffer is made: bufferId stays 0, so isLive is false and the
    // buffer is neither drawn nor deleted.
    if (mark == nullptr)
        return;

    context.extensions.glGenBuffers (1, &bufferId);
    context.extensions.glBindBuffer (GL_ARRAY_BUFFER, bufferId);
    // Size in bytes: 100 vertices upload 100 * sizeof (Vertex) bytes, and the lists stay owned
    // here after the upload.
    context.extensions.glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) ((size_t) vertexList->size() * sizeof (Vertex)),
                                     vertexList->getRawDataPointer(), GL_STATIC_DRAW);
    // Indexed draws count index entries and plain draws count vertices; an empty list gives 0 and
    // draws nothing.
    numIndices = indexList != nullptr ? indexList->size() : vertexList->size();
}

Shape::VertexBuffer::~VertexBuffer()
{
    if (indexList != nullptr)
        indexList->clear();
    indexList.reset();
    vertexList->clear();
    vertexList.reset();

    // The lists are freed whatever the context, but the GL name is deleted only in the context
    // that made it.
    if (isLive())
        context.extensions.glDeleteBuffers (1, &bufferId);
}

bool Shape::VertexBuffer::isLive() const { return bufferId != 0 && mark != nullptr && mark->isCurrent(); }

Shape::Shape (juce::OpenGLContext& context, std::unique_ptr<VertexList> vertices, std::unique_ptr<IndexList> indices)
{
    addVertexBuffer (context, std::move (vertices), std::move (indices));
}

Shape::~Shape()
{
    // Last first.
    for (int i = vertexBuffers.size(); --i >= 0;)
        vertexBuffers.remove (i);
}

bool Shape::intersects (juce::Vector3D<float>, juce::Vector3D<float>, juce::Vector3D<float>&) { return false; }

sonarith::scene::Matrix4 Shape::getModelMatrix() const { return transform.getModelMatrix(); }

void Shape::setTransform (juce::Vector3D<float> position, juce::Quaternion<float> rotation, juce::Vector3D<float> scale)
{
    // The core quaternion takes x, y and z first, then the scalar part.
    transform.setTransform (
            toVec3 (position),
            sonarith::scene::Quat { rotation.vector.x, rotation.vector.y, rotation.vector.z, rotation.scalar },
            toVec3 (scale));
}

void Shape::setTransform (juce::Vector3D<float> position, juce::Vector3D<float> eulerAngles,
                          juce::Vector3D<float> scale)
{
    transform.setTransform (toVec3 (position), toVec3 (eulerAngles), toVec3 (scale));
}

void Shape::setTransform (juce::Vector3D<float> position, const sonarith::scene::Mat3& rotation,
                          juce::Vector3D<float> scale)
{
    transform.setTransform (toVec3 (position), rotation, toVec3 (scale));
}

juce::Vector3D<float> Shape::getPosition() const { return toVector3D (transform.position); }

juce::Vector3D<float> Shape::getScale() const { return toVector3D (transform.scale); }

void Shape::addVertexBuffer (juce::OpenGLContext& context, std::unique_ptr<VertexList> vertices,
                             std::unique_ptr<IndexList> indices)
{
    // The OwnedArray takes the buffer and deletes it with the shape.
    vertexBuffers.add (new VertexBuffer (context, std::move (vertices), std::move (indices)));
}

void Shape::drawBuffers (juce::OpenGLContext& context, Attributes& attributes, GLenum primitive)
{
    for (auto* buffer : vertexBuffers)
    {
        // Buffers of another or a closed context are skipped before any GL call.
        if (! buffer->isLive())
            continue;

        context.extensions.glBindBuffer (GL_ARRAY_BUFFER, buffer->bufferId);
        attributes.enable (context);

        // With no entries the attributes are still enabled and disabled, but nothing is drawn.
        if (buffer->numIndices > 0)
        {
            if (buffer->indexList != nullptr)
            {
                // The indices are read from client memory: an element buffer
                // left bound (JUCE's own drawing binds one) would turn the
                // pointer into an offset into that buffer.
                context.extensions.glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
                // GL_UNSIGNED_INT matches the unsigned int entries of IndexList.
                glDrawElements (primitive, buffer->numIndices, GL_UNSIGNED_INT, buffer->indexList->getRawDataPointer());
            }
            else
            {
                glDrawArrays (primitive, 0, buffer->numIndices);
            }
        }

        attributes.disable (context);
    }
}

std::unique_ptr<Shape::VertexList> Shape::toVertexList (const sonarith::scene::VertexList& vertices)
{
    // The core list's elements are copied into a JUCE array, and the size is narrowed to int.
    return std::make_unique<VertexList> (vertices.data(), (int) vertices.size());
}

std::unique_ptr<Shape::IndexList> Shape::toIndexList (const sonarith::scene::IndexList& indices)
{
    return std::make_unique<IndexList> (indices.data(), (int) indices.size());
}
