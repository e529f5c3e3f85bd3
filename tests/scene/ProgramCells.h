#pragma once

// One drawing step per scene program, each in its own cell of a row across
// the middle of the frame, the way the scene's frame uses its programs: a
// step looks its program up and skips itself when the program is missing.

#include "GLDrawing.h"

#include "scene/BillboardShape.h"
#include "scene/QuadShape.h"
#include "scene/ShaderProgramSet.h"
#include "scene/SphereShape.h"

#include <memory>

namespace scene_gl_test
{
    struct ProgramCell
    {
        juce::String program;
        float x;           // centre of the cell
        juce::Colour fill; // what the step draws at the centre
    };

    /** The five cells, in build order. */
    inline std::vector<ProgramCell> programCells()
    {
        return { { ShaderProgramSet::unlitShaderName, -0.72f, juce::Colour (51, 153, 102) },
                 { ShaderProgramSet::unlitSphereShaderName, -0.36f, juce::Colour (230, 128, 26) },
                 { ShaderProgramSet::litShaderName, 0.0f, juce::Colour (77, 204, 230) },
                 { ShaderProgramSet::litHeadShaderName, 0.36f, juce::Colour (255, 128, 64) },
                 { ShaderProgramSet::billboardShaderName, 0.72f, juce::Colour (200, 100, 50) } };
    }

    /** The shapes and the texture of the five steps; made, drawn and
        released with the context current. */
    class ProgramCells
    {
    public:
        explicit ProgramCells (juce::OpenGLContext& context)
            : quad (context), sphere (context, 30, 30), billboard (context)
        {
            juce::Image image (juce::Image::ARGB, 4, 4, false);
            image.clear (image.getBounds(), programCells()[4].fill);
            texture.loadImage (image);
        }

        ~ProgramCells() { texture.release(); }

        /** Draws every cell whose program the set has. */
        void draw (juce::OpenGLContext& context, const ShaderProgramSet& programs)
        {
            using namespace juce::gl;
            glEnable (GL_DEPTH_TEST);
            glDepthFunc (GL_LESS);
            const auto cells = programCells();

            if (auto p = programs.get (cells[0].program))
            {
                quad.setTransform ({ cells[0].x, 0, 0 }, juce::Vector3D<float>(), uniformScale (0.12f));
                drawWith (context, *p, quad, cells[0].fill);
            }
            if (auto p = programs.get (cells[1].program))
            {
                // The quad's normals are zero: nothing fades.
                quad.setTransform ({ cells[1].x, 0, 0 }, juce::Vector3D<float>(), uniformScale (0.12f));
                p->program->use();
                setVector (p->uniforms->viewPosition, 0, 0, -5);
                drawWith (context, *p, quad, cells[1].fill);
            }
            if (auto p = programs.get (cells[2].program))
            {
                // The light straight in front of the sphere's near side.
                sphere.setTransform ({ cells[2].x, 0, 0 }, juce::Vector3D<float>(), uniformScale (0.14f));
                p->program->use();
                setPoint (p->uniforms->lightPosition, cells[2].x, 0, -5);
                setMatrix (p->uniforms->mvi, sonarith::scene::identityMatrix());
                drawWith (context, *p, sphere, cells[2].fill);
            }
            if (auto p = programs.get (cells[3].program))
            {
                // Light 0's diffuse part alone, in front of the sphere.
                sphere.setTransform ({ cells[3].x, 0, 0 }, juce::Vector3D<float>(), uniformScale (0.14f));
                p->program->use();
                auto& u = *p->uniforms;
                setMatrix (u.normalMatrix, sonarith::scene::identityMatrix());
                setVector (u.viewPosition, cells[3].x, 0, -5);
                setVector (u.light0Position, cells[3].x, 0, -5);
                setVector (u.light0AmbientColor, 1, 1, 1);
                setVector (u.light0DiffuseColor, cells[3].fill.getFloatRed(), cells[3].fill.getFloatGreen(),
                           cells[3].fill.getFloatBlue());
                setVector (u.light0SpecularColor, 1, 1, 1);
                setScalar (u.light0SpecularReflectionExponent, 16);
                setScalar (u.light0AmbientCoefficient, 0);
                setScalar (u.light0DiffuseCoefficient, 1);
                setScalar (u.light0SpecularCoefficient, 0);
                setVector (u.light1Position, 0, 0, -5);
                setVector (u.light1DiffuseColor, 1, 1, 1);
                setScalar (u.light1DiffuseCoefficient, 0);
                setVector (u.light2Position, 0, 0, -5);
                setVector (u.light2DiffuseColor, 1, 1, 1);
                setScalar (u.light2DiffuseCoefficient, 0);
                drawWith (context, *p, sphere, juce::Colours::black);
            }
            if (auto p = programs.get (cells[4].program))
            {
                billboard.setTransform ({ cells[4].x, 0, 0 }, juce::Vector3D<float>(), uniformScale (0.28f));
                context.extensions.glActiveTexture (GL_TEXTURE0);
                texture.bind();
                drawWith (context, *p, billboard, juce::Colours::white);
                texture.unbind();
            }
            glDisable (GL_DEPTH_TEST);
        }

        QuadShape quad;
        SphereShape sphere;
        BillboardShape billboard;
        juce::OpenGLTexture texture;
    };
}
