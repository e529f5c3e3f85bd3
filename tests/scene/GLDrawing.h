#pragma once

// Drawing helpers of the scene's GL tests: frames with identity projection
// and view, so that a shape's model matrix places it directly in normalised
// device coordinates (x right, y up, -1..1 across the window; of two
// overlapping surfaces the one with the smaller z is nearer).

#include "scene/ShaderProgram.h"
#include "scene/Shape.h"

#include <juce_opengl/juce_opengl.h>

namespace scene_gl_test
{
    /** Colours the frames are cleared to and drawn with. */
    const juce::Colour background { 0xff282c34 };

    inline void clearFrame (juce::Colour colour = background)
    {
        using namespace juce::gl;
        glDisable (GL_DEPTH_TEST);
        glDisable (GL_CULL_FACE);
        glDisable (GL_BLEND);
        glClearColor (colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), 1.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    inline void setMatrix (const Uniforms::Handle& handle, const sonarith::scene::Matrix4& m)
    {
        if (handle != nullptr)
            handle->setMatrix4 (m.data(), 1, false);
    }

    inline void setColour (const Uniforms::Handle& handle, juce::Colour c)
    {
        if (handle != nullptr)
            handle->set (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    }

    inline void setVector (const Uniforms::Handle& handle, float x, float y, float z)
    {
        if (handle != nullptr)
            handle->set (x, y, z);
    }

    /** A point as four components (w = 1). */
    inline void setPoint (const Uniforms::Handle& handle, float x, float y, float z)
    {
        if (handle != nullptr)
            handle->set (x, y, z, 1.0f);
    }

    inline void setScalar (const Uniforms::Handle& handle, float value)
    {
        if (handle != nullptr)
            handle->set (value);
    }

    /** Uses the program with identity projection and view, the shape's model
        matrix and the colour, then draws the shape. */
    inline void drawWith (juce::OpenGLContext& context, ShaderProgram& program, Shape& shape, juce::Colour colour)
    {
        program.program->use();
        const auto identity = sonarith::scene::identityMatrix();
        setMatrix (program.uniforms->projectionMatrix, identity);
        setMatrix (program.uniforms->viewMatrix, identity);
        setMatrix (program.uniforms->modelMatrix, shape.getModelMatrix());
        setColour (program.uniforms->color, colour);
        shape.draw (context, *program.attributes);
    }

    /** The pixel (rows from the top) of a point in normalised device
        coordinates, in a square window of the given size. */
    inline juce::Point<int> pixelAt (float x, float y, int size = 550)
    {
        return { juce::roundToInt ((x + 1.0f) * 0.5f * (float) size - 0.5f),
                 juce::roundToInt ((1.0f - y) * 0.5f * (float) size - 0.5f) };
    }

    inline juce::Vector3D<float> uniformScale (float s) { return { s, s, s }; }
}
