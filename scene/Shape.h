// The scene's meshes: vertices uploaded once to a static OpenGL array
// buffer, index lists kept in client memory and handed to each draw call,
// and a model transform T · R · S (scene/core's ShapeTransform).
//
// Shapes are made, drawn and destroyed with the scene's context current (the
// context callbacks and frames). A buffer name is drawn and deleted only
// while the context that made it is current; a shape destroyed after its
// context has closed, or while a newer context is current, lets its names go
// without a GL call (they died with their context, and the newer context may
// already use the same numbers for its own buffers).
#pragma once

#include "Attributes.h"
#include "GLContextMark.h"

#include "scene/core/ShapeGeometry.h"
#include "scene/core/ShapeTransform.h"
#include "scene/core/Vertex.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

using Vertex = sonarith::scene::Vertex;

class Shape
{
public:
    using VertexList = juce::Array<Vertex>;
    using IndexList = juce::Array<unsigned int>;

    /** One uploaded mesh. */
    struct VertexBuffer
    {
        /** Takes both lists (indices may be null), makes the buffer, binds it
            and uploads the vertices (GL_STATIC_DRAW). No element buffer is
            made: the indices stay here. */
        VertexBuffer (juce::OpenGLContext& context, std::unique_ptr<VertexList> vertices,
                      std::unique_ptr<IndexList> indices);

        /** Frees the lists, then deletes the buffer if its context is current. */
        ~VertexBuffer();

        /** True while the context that made the buffer is current: only then
            may it be drawn or deleted. */
        bool isLive() const;

        GLuint bufferId = 0;
        int numIndices = 0; // entries of the index list, or the vertex count without one
        juce::OpenGLContext& context;
        std::unique_ptr<IndexList> indexList;
        std::unique_ptr<VertexList> vertexList;

    private:
        GLContextMark::Ptr mark;

        JUCE_DECLARE_NON_COPYABLE (VertexBuffer)
    };

    /** One buffer from the given lists (indices may be null). */
    Shape (juce::OpenGLContext& context, std::unique_ptr<VertexList> vertices, std::unique_ptr<IndexList> indices);

    virtual ~Shape();

    /** A new copy of the shape's vertex list (null for shapes read from OBJ texts). */
    virtual std::unique_ptr<VertexList> createVertexList() = 0;

    /** Draws every buffer with the program that attributes belong to, which
        is in use with its uniforms (modelMatrix too) set by the caller. */
    virtual void draw (juce::OpenGLContext& context, Attributes& attributes) = 0;

    /** Ray picking; the base never hits. A miss leaves hitPoint untouched. */
    virtual bool intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                             juce::Vector3D<float>& hitPoint);

    /** The model matrix, column-major (translation in elements 12 to 14). */
    virtual sonarith::scene::Matrix4 getModelMatrix() const;

    /** Position, rotation (see ShapeTransform: the transpose of the camera's
        quaternion convention) and scale; the rotation is not kept. */
    void setTransform (juce::Vector3D<float> position, juce::Quaternion<float> rotation, juce::Vector3D<float> scale);

    /** Position, Euler angles in radians (R = Ry · Rx · Rz) and scale. */
    void setTransform (juce::Vector3D<float> position, juce::Vector3D<float> eulerAngles, juce::Vector3D<float> scale);

    /** Position, a rotation matrix (its columns: where the shape's own axes
        go) and scale. */
    void setTransform (juce::Vector3D<float> position, const sonarith::scene::Mat3& rotation,
                       juce::Vector3D<float> scale);

    /** The last position and scale given to setTransform; (0, 0, 0) before
        the first, although the model matrix starts as the identity. */
    juce::Vector3D<float> getPosition() const;
    juce::Vector3D<float> getScale() const;

    /** Deleted with the shape, last first. */
    juce::OwnedArray<VertexBuffer> vertexBuffers;

protected:
    /** No buffer yet: the shape makes its buffers itself. */
    Shape() = default;

    void addVertexBuffer (juce::OpenGLContext& context, std::unique_ptr<VertexList> vertices,
                          std::unique_ptr<IndexList> indices);

    /** Each buffer in order: bind it, enable the attributes, draw (indexed
        when it has an index list, as arrays otherwise), disable the arrays
        that were enabled. The array buffer stays bound. Buffers of a context
        that is not current (a shape kept past its context) draw nothing: in
        another context their names are nobody's or another buffer's. */
    void drawBuffers (juce::OpenGLContext& context, Attributes& attributes, GLenum primitive);

    static std::unique_ptr<VertexList> toVertexList (const sonarith::scene::VertexList& vertices);
    static std::unique_ptr<IndexList> toIndexList (const sonarith::scene::IndexList& indices);

private:
    sonarith::scene::ShapeTransform transform;

    JUCE_DECLARE_NON_COPYABLE (Shape)
};
