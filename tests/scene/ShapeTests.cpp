// The scene's mesh shapes on the machine's OpenGL (Mesa llvmpipe under
// Xvfb): their uploaded counts, a known fill at a known pixel for each, their
// picking and transforms, and buffer names that are deleted only in the
// context that made them.
#include "GLDrawing.h"
#include "GLTestWindow.h"

#include "scene/BillboardShape.h"
#include "scene/CubeShape.h"
#include "scene/LineShape.h"
#include "scene/OBJShape.h"
#include "scene/QuadShape.h"
#include "scene/ShaderProgramSet.h"
#include "scene/SphereShape.h"
#include "scene/TorusShape.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <SceneData.h>

#include <gtest/gtest.h>

#include <map>

namespace
{

    using qev::test::GLTestWindow;
    using namespace scene_gl_test;
    using namespace juce::gl;

    // Used by the picking cases, where a quarter turn about x lays the quad flat on a floor plane.
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    // Compares component by component with no tolerance. It suits values that are only stored and
    // read back, such as a position or scale passed to setTransform, or a hit vector that a missed
    // ray must leave as it was.
    testing::AssertionResult sameVector (juce::Vector3D<float> actual, juce::Vector3D<float> expected)
    {
        if (actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                           << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }

    // One object, three vertices and one face. The count test expects 3 vertices and 3 indices
    // from it, and the fill test expects its face to cover points below its apex.
    const char* const triangleObj = "o triangle\nv -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0 0.5 0\nf 1 2 3\n";

    class MeshShapesOnMesa : public ::testing::Test
    {
    protected:
        // The shader programs are built inside a frame because compiling them needs the window's
        // GL context current on the render thread. The ASSERTs abort the test before any body runs
        // if the context never arrives or if fewer or more than five programs come out.
        void SetUp() override
        {
            window = std::make_unique<GLTestWindow>();
            ASSERT_TRUE (window->waitForContext());
            window->renderFrame (
                    [this] (juce::OpenGLContext& context)
                    {
                        programs = std::make_unique<ShaderProgramSet> (context);
                        programs->createSceneShaders();
                    });
            ASSERT_EQ (programs->size(), 5);
        }

        void TearDown() override
        {
            // The window is null only if SetUp never created it, and then there is nothing to
            // release.
            if (window == nullptr)
                return;
            // Shapes and programs are released inside a frame so that their GL objects are deleted
            // while the context that made them is current.
            // BuffersAreDeletedOnlyInTheContextThatMadeThem shows that a shape destroyed with no
            // context current leaves its buffer behind.
            window->renderFrame (
                    [this] (juce::OpenGLContext&)
                    {
                        shapes.clear();
                        programs.reset();
                    });
            window.reset();
        }

        // Dereferences whatever the set returns for the name. The names used here are
        // ShaderProgramSet's own constants.
        ShaderProgram& program (const juce::String& name) { return *programs->get (name); }

        std::unique_ptr<GLTestWindow> window;
        std::unique_ptr<ShaderProgramSet> programs;
        // Shapes that must outlive a single frame. TearDown clears them in a frame, before the
        // programs and the window go.
        std::vector<std::unique_ptr<Shape>> shapes;
    };

    //==============================================================================
    struct CountCase
    {
        const char* name;
        // Called inside a frame with the current context. It returns a new shape that the test
        // takes ownership of.
        std::function<Shape*(juce::OpenGLContext&)> make;
        int vertices, indices; // indices -1: drawn without an index list
    };

    TEST_F (MeshShapesOnMesa, UploadedCountsAreThoseOfEachShape)
    {
        // The expected counts follow each shape's parameters. The 30 x 30 sphere has 961 = 31 x 31
        // vertices and 5400 = 30 x 30 x 6 indices. A 6 x 32 torus has 192 = 6 x 32 vertices and
        // six indices per vertex, 1152. A torus with 0 in that parameter uploads nothing.
        const CountCase cases[] = {
            { "line", [] (auto& c) { return new LineShape (c); }, 2, -1 },
            { "cube", [] (auto& c) { return new CubeShape (c); }, 8, 24 },
            { "quad", [] (auto& c) { return new QuadShape (c); }, 4, 6 },
            { "billboard", [] (auto& c) { return new BillboardShape (c); }, 4, 6 },
            { "sphere 30 x 30", [] (auto& c) { return new SphereShape (c, 30, 30); }, 961, 5400 },
            // The loudspeaker's five rings.
            { "ring 0", [] (auto& c) { return new TorusShape (c, 0.0f, 0.0f, 6, 32); }, 192, 1152 },
            { "ring 1", [] (auto& c) { return new TorusShape (c, 0.04f, 0.006f, 6, 32); }, 192, 1152 },
            { "ring 2", [] (auto& c) { return new TorusShape (c, 0.07f, 0.008f, 6, 24); }, 144, 864 },
            { "ring 3", [] (auto& c) { return new TorusShape (c, 0.086f, 0.012f, 6, 24); }, 144, 864 },
            { "ring 4", [] (auto& c) { return new TorusShape (c, 0.133f, 0.019f, 6, 64); }, 384, 2304 },
            { "empty ring", [] (auto& c) { return new TorusShape (c, 0.1f, 0.01f, 0, 32); }, 0, 0 },
            { "OBJ triangle", [] (auto& c) { return new OBJShape (c, triangleObj); }, 3, 3 },
        };
        window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    for (const CountCase& c : cases)
                    {
                        // Names the case in each failure. An ASSERT failing inside the lambda
                        // returns from the whole frame, so the cases after it go unchecked.
                        SCOPED_TRACE (c.name);
                        std::unique_ptr<Shape> shape (c.make (context));
                        ASSERT_EQ (shape->vertexBuffers.size(), 1);
                        const auto& buffer = *shape->vertexBuffers[0];
                        EXPECT_NE (buffer.bufferId, 0u);
                        EXPECT_TRUE (glIsBuffer (buffer.bufferId));
                        EXPECT_EQ (buffer.vertexList->size(), c.vertices);
                        // A shape without an index list still reports numIndices, equal to its
                        // vertex count. The line, for example, reports 2.
                        EXPECT_EQ (buffer.indexList != nullptr, c.indices >= 0);
                        EXPECT_EQ (buffer.numIndices, c.indices >= 0 ? c.indices : c.vertices);

                        // The whole vertex list is on the GPU.
                        context.extensions.glBindBuffer (GL_ARRAY_BUFFER, buffer.bufferId);
                        // Starts at -1 so that a query that writes nothing cannot pass for a size.
                        GLint uploaded = -1;
                        glGetBufferParameteriv (GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &uploaded);
                        // Every vertex takes 48 bytes of the buffer. The sphere's 961 vertices
                        // should therefore occupy 46128 bytes.
                        EXPECT_EQ (uploaded, 48 * c.vertices);

                        if (buffer.indexList != nullptr)
                        {
                            // Any index at or beyond the vertex count would read past the uploaded
                            // data.
                            for (auto index : *buffer.indexList)
                                ASSERT_LT ((int) index, c.vertices);
                        }
                        // createVertexList may return null. Multi-object OBJ models do so in the
                        // next test. When it returns a list, that list must have the uploaded
                        // size.
                        if (auto fresh = shape->createVertexList())
                        {
                            EXPECT_EQ (fresh->size(), c.vertices);
                        }
                    }
                });
    }

    // The generator's manifest is the reference, so the counts are not written into this test.
    TEST_F (MeshShapesOnMesa, ModelsUploadOneBufferPerObjectWithTheGeneratorsCounts)
    {
        // "object <file> <name> triangles <n> quads <n> vertices <n> indices <n>"
        const auto manifest = juce::File (SONARITH_SCENE_MODELS_DIR).getChildFile ("models.manifest");
        juce::StringArray lines;
        lines.addLines (manifest.loadFileAsString());
        std::map<juce::String, std::vector<std::pair<int, int>>> expected;
        for (const auto& line : lines)
        {
            // An object line has eleven words. Word 8 is the vertex count and word 10 the index
            // count, counting from 0 at "object". Any other line is skipped.
            const auto words = juce::StringArray::fromTokens (line, " ", "");
            if (words.size() == 11 && words[0] == "object")
                expected[words[1].replace (".", "_")].emplace_back (words[8].getIntValue(), words[10].getIntValue());
        }
        // Seven model files, so a manifest that fails to load or has the wrong format fails here
        // instead of passing with nothing to check.
        ASSERT_EQ (expected.size(), 7u);

        window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    for (const auto& [resource, objects] : expected)
                    {
                        SCOPED_TRACE (resource);
                        int size = 0;
                        const char* text = SceneData::getNamedResource (resource.toRawUTF8(), size);
                        ASSERT_NE (text, nullptr);
                        OBJShape shape (context, text);
                        ASSERT_EQ (shape.vertexBuffers.size(), (int) objects.size());
                        for (int i = 0; i < shape.vertexBuffers.size(); ++i)
                        {
                            EXPECT_EQ (shape.vertexBuffers[i]->vertexList->size(), objects[(size_t) i].first);
                            EXPECT_EQ (shape.vertexBuffers[i]->numIndices, objects[(size_t) i].second);
                        }
                        // A parsed model returns no fresh vertex list.
                        EXPECT_EQ (shape.createVertexList(), nullptr);
                    }

                    // A null text, an empty text and a vertex with no face all give a shape with
                    // no buffers. None of them is an error.
                    for (const char* text : { (const char*) nullptr, "", "# nothing but a comment\nv 1 2 3\n" })
                        EXPECT_TRUE (OBJShape (context, text).vertexBuffers.isEmpty());
                });
    }

    //==============================================================================
    struct FillCase
    {
        const char* name;
        std::function<Shape*(juce::OpenGLContext&)> make;
        juce::Vector3D<float> position, eulerAngles, scale;
        juce::String program;
        // Inside points only need the fill somewhere nearby, within a tolerance of 6. Outside
        // points must be exactly the background.
        std::vector<juce::Point<float>> inside, outside; // normalised device coordinates
    };

    TEST_F (MeshShapesOnMesa, EachShapeDrawsItsFillAtItsPlace)
    {
        const juce::Colour fill (0xffe0a030);
        // The points bracket each shape's extent. The quad centred at (0.2, 0.1) with scale 0.5
        // has inside points at most 0.45 from its centre on each axis and outside points 0.6 away.
        // The sphere with scale 0.6 has inside points at radius 0.5 and 0.55 and outside points at
        // 0.7 and about 0.707.
        const FillCase cases[] = {
            // The segment along z, turned onto x and halved: -0.5..0.5 on y = 0.
            { "line",
              [] (auto& c) { return new LineShape (c); },
              {},
              { 0, halfPi, 0 },
              uniformScale (0.5f),
              ShaderProgramSet::unlitShaderName,
              { { 0.25f, 0 }, { -0.4f, 0 } },
              { { 0.7f, 0 }, { 0.25f, 0.2f } } },
            // Seen along z, the cube's edges are the outline of a square.
            { "cube",
              [] (auto& c) { return new CubeShape (c); },
              {},
              {},
              uniformScale (1.2f),
              ShaderProgramSet::unlitShaderName,
              { { -0.6f, 0 }, { 0.6f, 0.3f }, { 0, 0.6f } },
              { { 0, 0 }, { 0.8f, 0 } } },
            { "quad",
              [] (auto& c) { return new QuadShape (c); },
              { 0.2f, 0.1f, 0 },
              {},
              uniformScale (0.5f),
              ShaderProgramSet::unlitShaderName,
              { { 0.2f, 0.1f }, { 0.6f, 0.5f }, { -0.25f, -0.35f } },
              { { 0.8f, 0.1f }, { 0.2f, -0.5f } } },
            { "billboard",
              [] (auto& c) { return new BillboardShape (c); },
              { -0.3f, 0, 0 },
              {},
              uniformScale (0.8f),
              ShaderProgramSet::unlitShaderName,
              { { -0.3f, 0 }, { -0.65f, 0.35f } },
              { { 0.2f, 0 } } },
            { "sphere",
              [] (auto& c) { return new SphereShape (c, 30, 30); },
              {},
              {},
              uniformScale (0.6f),
              ShaderProgramSet::unlitSphereShaderName,
              { { 0, 0 }, { 0.5f, 0 }, { 0, -0.55f } },
              { { 0.7f, 0 }, { 0.5f, 0.5f } } },
            // The ring lies in the x-y plane: an annulus from 0.4 to 0.6.
            { "torus",
              [] (auto& c) { return new TorusShape (c, 0.5f, 0.1f, 6, 32); },
              {},
              {},
              uniformScale (1.0f),
              ShaderProgramSet::unlitShaderName,
              { { 0.5f, 0 }, { 0, 0.5f }, { -0.35f, -0.35f } },
              { { 0, 0 }, { 0.7f, 0 } } },
            { "OBJ triangle",
              [] (auto& c) { return new OBJShape (c, triangleObj); },
              {},
              {},
              uniformScale (1.0f),
              ShaderProgramSet::unlitShaderName,
              { { 0, -0.2f }, { -0.4f, -0.45f } },
              { { -0.4f, 0.4f } } },
            { "coarse head",
              [] (auto& c) { return new OBJShape (c, SceneData::head_obj); },
              {},
              {},
              uniformScale (3.0f),
              ShaderProgramSet::unlitShaderName,
              { { 0, 0 }, { 0, 0.2f } },
              { { 0.8f, 0.8f }, { -0.8f, -0.8f } } },
            { "fine head",
              [] (auto& c) { return new OBJShape (c, SceneData::head_scaled_obj); },
              {},
              {},
              uniformScale (3.0f),
              ShaderProgramSet::unlitShaderName,
              { { 0, 0 }, { 0, -0.2f } },
              { { 0.8f, 0.8f } } },
        };
        for (const FillCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto frame = window->renderFrame (
                    [&] (juce::OpenGLContext& context)
                    {
                        clearFrame();
                        // Each case builds and drops its shape within its own frame, so its
                        // buffers are deleted with the context current.
                        std::unique_ptr<Shape> shape (c.make (context));
                        shape->setTransform (c.position, c.eulerAngles, c.scale);
                        // A 3-pixel width lets the sampled point on the line and on the cube's
                        // edges hit a lit pixel. Width is context state, so it is put back to 1
                        // before the next case.
                        glLineWidth (3.0f);
                        auto& p = program (c.program);
                        p.program->use();
                        setVector (p.uniforms->viewPosition, 0, 0, -5);
                        drawWith (context, p, *shape, fill);
                        glLineWidth (1.0f);
                    });
            // Screenshot names replace spaces with underscores, giving names such as
            // shape_coarse_head.
            qev::test::saveScreenshot (frame, juce::String ("shape_") + juce::String (c.name).replace (" ", "_"));
            for (auto point : c.inside)
            {
                const auto pixel = pixelAt (point.x, point.y);
                EXPECT_TRUE (qev::test::pixelNearAround (frame, pixel.x, pixel.y, fill, 6)) << point.toString();
            }
            for (auto point : c.outside)
            {
                const auto pixel = pixelAt (point.x, point.y);
                EXPECT_TRUE (qev::test::pixelNear (frame, pixel.x, pixel.y, background, 0)) << point.toString();
            }
        }
    }

    // The expected colours are the texel multiplied by the tint. Red (255, 0, 0) times (1,
    // 128/255, 1) stays red. Cyan (0, 255, 255) becomes (0, 128, 255).
    TEST_F (MeshShapesOnMesa, BillboardProgramSpreadsTheSquareAlongTheCameraAndSamplesUnitZero)
    {
        // A texture whose left half differs from its right half, tinted by "color".
        const juce::Colour left (255, 0, 0), right (0, 255, 255), tint (0xffff80ff);
        const auto frame = window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    clearFrame();
                    // A 4 x 4 image whose two left columns are red and two right columns are cyan,
                    // so the halves of the square sample different colours.
                    juce::Image image (juce::Image::ARGB, 4, 4, false);
                    image.clear ({ 0, 0, 2, 4 }, left);
                    image.clear ({ 2, 0, 2, 4 }, right);
                    juce::OpenGLTexture texture;
                    texture.loadImage (image);
                    // The texture goes on unit 0, the unit the billboard program is expected to
                    // sample.
                    context.extensions.glActiveTexture (GL_TEXTURE0);
                    texture.bind();

                    BillboardShape billboard (context);
                    billboard.setTransform ({}, juce::Vector3D<float>(), uniformScale (1.0f));
                    drawWith (context, program (ShaderProgramSet::billboardShaderName), billboard, tint);
                    // The texture is unbound and released within the frame that created it, while
                    // its context is current.
                    texture.unbind();
                    texture.release();
                });
        qev::test::saveScreenshot (frame, "shape_billboard_textured");
        // At scale 1 the square covers x = -0.25 and x = 0.25 on either half, and x = 0.7 lies
        // outside it.
        const auto l = pixelAt (-0.25f, 0), r = pixelAt (0.25f, 0), out = pixelAt (0.7f, 0);
        EXPECT_TRUE (qev::test::pixelNear (frame, l.x, l.y, juce::Colour (255, 0, 0), 3));
        EXPECT_TRUE (qev::test::pixelNear (frame, r.x, r.y, juce::Colour (0, 128, 255), 3));
        EXPECT_TRUE (qev::test::pixelNear (frame, out.x, out.y, background, 0));
    }

    TEST_F (MeshShapesOnMesa, IndexedDrawingIgnoresAnElementBufferLeftBound)
    {
        // JUCE's own drawing binds element buffers; the shapes' indices live in
        // client memory and must still be read from there.
        const juce::Colour fill (0xff40c080);
        const auto frame = window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    clearFrame();
                    GLuint stray = 0;
                    // Indices far beyond the quad's four vertices. A draw that read them from the
                    // bound buffer would not cover the centre with the fill.
                    const unsigned int junk[6] = { 900, 901, 902, 903, 904, 905 };
                    context.extensions.glGenBuffers (1, &stray);
                    context.extensions.glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, stray);
                    context.extensions.glBufferData (GL_ELEMENT_ARRAY_BUFFER, sizeof (junk), junk, GL_STATIC_DRAW);

                    QuadShape quad (context);
                    quad.setTransform ({}, juce::Vector3D<float>(), uniformScale (0.5f));
                    drawWith (context, program (ShaderProgramSet::unlitShaderName), quad, fill);
                    // The stray buffer is deleted in the same frame and context that generated it.
                    context.extensions.glDeleteBuffers (1, &stray);
                });
        const auto centre = pixelAt (0, 0);
        EXPECT_TRUE (qev::test::pixelNear (frame, centre.x, centre.y, fill, 2));
    }

    //==============================================================================
    TEST_F (MeshShapesOnMesa, TransformsAndPickingUseTheCoreMaths)
    {
        window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    QuadShape quad (context);
                    // A fresh quad has an identity model matrix, but getScale reports a zero
                    // vector until setTransform is called.
                    EXPECT_EQ (quad.getModelMatrix(), sonarith::scene::identityMatrix());
                    EXPECT_TRUE (sameVector (quad.getScale(), juce::Vector3D<float>()));

                    // Both overloads give what scene/core's transform gives.
                    sonarith::scene::ShapeTransform expected;
                    // The quaternion overload is compared with core's quaternion transform, and
                    // the Euler overload below with core's Euler transform. uniformScale (2) must
                    // equal { 2, 2, 2 }.
                    expected.setTransform ({ 1, 2, 3 }, sonarith::scene::Quat { 0.1f, 0.2f, 0.3f, 0.9f }, { 2, 2, 2 });
                    quad.setTransform ({ 1, 2, 3 }, juce::Quaternion<float> (0.1f, 0.2f, 0.3f, 0.9f), uniformScale (2));
                    EXPECT_EQ (quad.getModelMatrix(), expected.getModelMatrix());
                    expected.setTransform ({ -1, 0, 4 }, sonarith::scene::Vec3 { 0.3f, -1.1f, 0.2f }, { 1, 3, 0.5f });
                    quad.setTransform ({ -1, 0, 4 }, juce::Vector3D<float> (0.3f, -1.1f, 0.2f), { 1, 3, 0.5f });
                    EXPECT_EQ (quad.getModelMatrix(), expected.getModelMatrix());
                    EXPECT_TRUE (sameVector (quad.getPosition(), juce::Vector3D<float> (-1, 0, 4)));
                    EXPECT_TRUE (sameVector (quad.getScale(), juce::Vector3D<float> (1, 3, 0.5f)));

                    // The quad picked where its model matrix put it: lying on the floor
                    // plane y = 1 (turned a quarter about x), 0.5 across.
                    quad.setTransform ({ 0, 1, 0 }, juce::Vector3D<float> (halfPi, 0, 0), uniformScale (0.5f));
                    // Preset to (9, 9, 9) so that the misses below can show that hit is left
                    // untouched.
                    juce::Vector3D<float> hit (9, 9, 9);
                    // A ray straight down from (0.2, 5, -0.3) meets the plane y = 1 at (0.2, 1,
                    // -0.3), inside the quad's 0.5 half-extent.
                    EXPECT_TRUE (quad.intersects ({ 0.2f, 5, -0.3f }, { 0, -1, 0 }, hit));
                    EXPECT_NEAR (hit.x, 0.2f, 1.0e-5f);
                    EXPECT_NEAR (hit.y, 1.0f, 1.0e-5f);
                    EXPECT_NEAR (hit.z, -0.3f, 1.0e-5f);
                    hit = { 9, 9, 9 };
                    // x = 0.7 is beyond the 0.5 edge, and the next ray runs parallel to the plane.
                    // Both miss.
                    EXPECT_FALSE (quad.intersects ({ 0.7f, 5, 0 }, { 0, -1, 0 }, hit));
                    EXPECT_FALSE (quad.intersects ({ 0, 5, 0 }, { 1, 0, 0 }, hit));
                    EXPECT_TRUE (sameVector (hit, juce::Vector3D<float> (9, 9, 9)));

                    // The billboard's camera vectors are never set, so it is never hit;
                    // the other shapes do no picking.
                    BillboardShape billboard (context);
                    billboard.setTransform ({}, juce::Vector3D<float>(), uniformScale (1));
                    EXPECT_FALSE (billboard.intersects ({ 0, 0, 5 }, { 0, 0, -1 }, hit));
                    billboard.cameraRight = { 1, 0, 0 };
                    billboard.cameraUp = { 0, 1, 0 };
                    // Once cameraRight and cameraUp are set, the square faces +z, and a ray along
                    // -z at (0.2, 0.1) hits it at x = 0.2.
                    EXPECT_TRUE (billboard.intersects ({ 0.2f, 0.1f, 5 }, { 0, 0, -1 }, hit));
                    EXPECT_NEAR (hit.x, 0.2f, 1.0e-6f);
                    SphereShape sphere (context, 8, 8);
                    hit = { 9, 9, 9 };
                    EXPECT_FALSE (sphere.intersects ({ 0, 0, 5 }, { 0, 0, -1 }, hit));
                    EXPECT_TRUE (sameVector (hit, juce::Vector3D<float> (9, 9, 9)));
                });
    }

    //==============================================================================
    TEST_F (MeshShapesOnMesa, BuffersAreDeletedOnlyInTheContextThatMadeThem)
    {
        // A shape kept past its context: the new context hands out the same
        // numbers again, and destroying the old shape there must leave the new
        // one's buffer alone.
        window->renderFrame ([&] (juce::OpenGLContext& context) { shapes.emplace_back (new QuadShape (context)); });
        // The number is kept for comparison with the new context's buffer after recreateContext.
        const GLuint oldId = shapes[0]->vertexBuffers[0]->bufferId;

        // Deleted with the shape while its context is current.
        window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    GLuint id = 0;
                    {
                        // The cube's scope ends inside the frame, so its destructor runs with the
                        // making context current and the buffer stops existing.
                        CubeShape cube (context);
                        id = cube.vertexBuffers[0]->bufferId;
                        EXPECT_TRUE (glIsBuffer (id));
                    }
                    EXPECT_FALSE (glIsBuffer (id));
                });

        // The programs belong to the old context. They are dropped as it closes and rebuilt when
        // the new one is created, so that program() still finds them in later frames.
        window->onContextClosing = [this] (juce::OpenGLContext&) { programs.reset(); };
        window->onContextCreated = [this] (juce::OpenGLContext& context)
        {
            programs = std::make_unique<ShaderProgramSet> (context);
            programs->createSceneShaders();
        };
        // The quad in shapes survives this, still holding the old context's buffer number.
        ASSERT_TRUE (window->recreateContext());

        const juce::Colour fill (0xff8040f0);
        GLuint newId = 0;
        const auto frame = window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    clearFrame();
                    QuadShape fresh (context);
                    newId = fresh.vertexBuffers[0]->bufferId;
                    fresh.setTransform ({}, juce::Vector3D<float>(), uniformScale (0.5f));

                    // The old quad draws nothing here, wherever it is put.
                    shapes[0]->setTransform ({ 0.6f, 0.6f, 0 }, juce::Vector3D<float>(), uniformScale (0.2f));
                    drawWith (context, program (ShaderProgramSet::unlitShaderName), *shapes[0], juce::Colours::red);

                    // If this deleted by number, it would delete the fresh quad's buffer whenever
                    // the new context reused oldId.
                    shapes.clear(); // the old quad goes while the new context is current
                    EXPECT_TRUE (glIsBuffer (newId));
                    drawWith (context, program (ShaderProgramSet::unlitShaderName), fresh, fill);
                });
        qev::test::saveScreenshot (frame, "shape_after_new_context");
        EXPECT_EQ (newId, oldId) << "the new context did not reuse the number, so this run proves less";
        const auto centre = pixelAt (0, 0), oldPlace = pixelAt (0.6f, 0.6f);
        EXPECT_TRUE (qev::test::pixelNear (frame, centre.x, centre.y, fill, 2));
        EXPECT_TRUE (qev::test::pixelNear (frame, oldPlace.x, oldPlace.y, background, 0));

        // With no context current (the message thread, between frames) a shape
        // makes no GL call when it goes.
        window->renderFrame ([&] (juce::OpenGLContext& context)
                             { shapes.emplace_back (new SphereShape (context, 4, 4)); });
        const GLuint sphereId = shapes[0]->vertexBuffers[0]->bufferId;
        // The clear below must run with no context current on this thread.
        ASSERT_EQ (juce::OpenGLContext::getCurrentContext(), nullptr);
        shapes.clear();
        window->renderFrame (
                [&] (juce::OpenGLContext& context)
                {
                    // Still there: only its own context, current, may delete it.
                    EXPECT_TRUE (glIsBuffer (sphereId));
                    // The test deletes the sphere's buffer itself, since the shape's destruction
                    // left it alive.
                    context.extensions.glDeleteBuffers (1, &sphereId);
                });
        // The callbacks capture this test's state, so they are removed before the window is torn
        // down.
        window->onContextClosing = nullptr;
        window->onContextCreated = nullptr;
    }

    //==============================================================================
    TEST (GLComponent, KeepsDrawingWhileTheMessageThreadIsBusyUnlessItIsRepainted)
    {
        // Set up as the scene is: JUCE paints the component over frame after
        // frame. Frames need the message thread only after repaint() (JUCE then
        // holds the message lock through a frame), so a GL component is never
        // repainted.
        GLTestWindow window ({ 160, 160, true, true });
        // Frames are counted only after the context exists.
        ASSERT_TRUE (window.waitForContext());

        // Frames ended while the message thread does something else (it
        // only watches the count), until there are `count` or `ms` passed.
        auto framesWhileBusy = [&window] (int count, int ms)
        {
            // The message thread only sleeps and polls framesRendered here, so every frame counted
            // ended without the message thread running. Polling stops at count frames or after ms
            // milliseconds, whichever comes first.
            const int before = window.framesRendered;
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
            while (window.framesRendered - before < count && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
            return window.framesRendered - before;
        };
        // The first frames (and any repaint the window system asks for) wait for
        // the message thread; once those are through, frames flow on their own.
        auto keepsDrawingWhileBusy = [&]
        {
            // Up to three tries. Each first pumps messages until three more frames have ended,
            // within 30 seconds, then requires five frames within 10 seconds while the message
            // thread does not pump.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const int before = window.framesRendered;
                if (! qev::test::runMessageLoopUntil ([&] { return window.framesRendered >= before + 3; }, 30000))
                    return false;
                if (framesWhileBusy (5, 10000) >= 5)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE (keepsDrawingWhileBusy());

        // After repaint() the next frame is drawn holding the message
        // thread's lock, so none ends while the message thread is busy (for
        // 0.4 s: a loaded machine only makes fewer frames come then); one
        // of the two after it (the first may have begun before) held it.
        const int repaintedAt = window.framesRendered;
        window.repaint();
        // At most one frame may end in the busy 0.4 s, the frame that may have begun before the
        // repaint.
        EXPECT_LE (framesWhileBusy (2, 400), 1);
        // The message loop runs so that the repainted frames can take the lock and finish.
        ASSERT_TRUE (qev::test::runMessageLoopUntil ([&] { return window.framesRendered >= repaintedAt + 2; }, 30000));
        EXPECT_TRUE (window.frameHeldMessageLock (repaintedAt + 1) || window.frameHeldMessageLock (repaintedAt + 2))
                << "the frame after repaint() holds the message thread's lock";
        // Once the repainted frames are through, frames must again flow without the message
        // thread.
        EXPECT_TRUE (keepsDrawingWhileBusy());
    }

} // namespace
