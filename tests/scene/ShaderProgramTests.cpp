// The scene's five shader programs on the machine's OpenGL (Mesa llvmpipe
// under Xvfb): they link, their handles are those their texts use, a failed
// compile or link writes one error line and leaves the other programs
// drawing, and what each program draws follows its formulas.
#include "GLDrawing.h"
#include "GLTestWindow.h"
#include "ProgramCells.h"

#include "scene/ShaderProgramSet.h"
#include "scene/ShaderText.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{

    using qev::test::GLTestWindow;
    using qev::test::StandardErrorCapture;
    using namespace scene_gl_test;
    using namespace juce::gl;

    // Fixed start of every error line the set writes; tests use it to tell a compile or link
    // failure apart from other output captured on standard error, and an empty log yields this
    // prefix alone.
    const juce::String errorPrefix = "Error compiling shader program: ";

    // Splits captured standard error into lines and drops the empty ones, so a trailing newline is
    // not counted as a second line when tests require exactly one.
    juce::StringArray linesOf (const juce::String& text)
    {
        auto lines = juce::StringArray::fromLines (text);
        lines.removeEmptyStrings();
        return lines;
    }

    //==============================================================================
    struct VersionCase
    {
        // Shown by SCOPED_TRACE so a failing row can be identified.
        const char* name;
        juce::String text;
        // Chooses how the loop's lambda translates: true prepends "#version 150" and turns
        // "attribute" into "in", as a newer context would; false returns the text unchanged, as an
        // older one would.
        bool translationAddsVersion;
        juce::String expected;
    };

    // Checks ShaderText::prepare against a translation given by each case, so it runs without a GL
    // context. Trace of the first row: the own "#version 120" line is removed, then the
    // translation adds "#version 150" and rewrites "attribute", leaving exactly one version line.
    // With the old-context rows the own line is kept because nothing else writes one.
    TEST (ShaderText, OwnVersionLineGivesWayToTheTranslations)
    {
        const juce::String body = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
        const VersionCase cases[] = {
            { "own line, translation adds one", "#version 120\n" + body, true,
              "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n" },
            { "own line after blank lines", "\n  \n#version 120\n" + body, true,
              "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n" },
            { "own line, old context", "#version 120\n" + body, false, "#version 120\n" + body },
            { "no own line", body, true, "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n" },
            { "no own line, old context", body, false, body },
            { "a version word later on", body + "// #version 120\n", true,
              "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n// #version 120\n" },
        };
        for (const VersionCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto translate = [&c] (const juce::String& text)
            { return c.translationAddsVersion ? "#version 150\n" + text.replace ("attribute", "in") : text; };
            // The blank-line row shows that blank and whitespace-only lines before the version
            // line are removed along with it; the last row shows that a "#version" further down,
            // here inside a comment, is left as it is.
            EXPECT_EQ (ShaderText::prepare (c.text, translate), c.expected);
        }
    }

    // A version line counts only when it is the first non-blank content, so leading newlines and
    // tabs are allowed. Removing it also removes its line ending, including "\r\n", and text
    // without one comes back unchanged.
    TEST (ShaderText, VersionLineOnlyWhenFirst)
    {
        EXPECT_TRUE (ShaderText::hasVersionLine ("#version 120\nvoid main() {}"));
        EXPECT_TRUE (ShaderText::hasVersionLine ("\n\t#version 120"));
        EXPECT_FALSE (ShaderText::hasVersionLine ("void main() {}\n#version 120\n"));
        EXPECT_FALSE (ShaderText::hasVersionLine (""));
        EXPECT_EQ (ShaderText::withoutVersionLine ("#version 120"), "");
        EXPECT_EQ (ShaderText::withoutVersionLine ("#version 120\r\nx\n"), "x\n");
        EXPECT_EQ (ShaderText::withoutVersionLine ("x\n"), "x\n");
    }

    // The log's lines are joined with single spaces after the prefix, so a two-line log such as
    // "a\n...b\n" becomes "...a ...b" on one line, with no trailing space from the final newline.
    TEST (ShaderProgramSet, ErrorLineIsOneLine)
    {
        EXPECT_EQ (ShaderProgramSet::errorLine ("0:3(1): error: a\n0:4(2): error: b\n"),
                   "Error compiling shader program: 0:3(1): error: a 0:4(2): error: b");
        EXPECT_EQ (ShaderProgramSet::errorLine (""), "Error compiling shader program: ");
    }

    // Texts come in a fixed order, which the names array mirrors index by index; each vertex text
    // must define main and each fragment text must write gl_FragColor.
    TEST (ShaderProgramSet, EmbeddedTextsOfTheFivePrograms)
    {
        const auto texts = ShaderProgramSet::sceneProgramTexts();
        ASSERT_EQ (texts.size(), 5u);
        const char* names[] = { "unlitShader", "unlitSphereShader", "litShader", "litHeadShader", "billboardShader" };
        for (size_t i = 0; i < texts.size(); ++i)
        {
            SCOPED_TRACE (names[i]);
            EXPECT_EQ (texts[i].name, names[i]);
            EXPECT_TRUE (texts[i].vertexText.contains ("void main()"));
            EXPECT_TRUE (texts[i].fragmentText.contains ("gl_FragColor"));
            // Three vertex texts ask for GLSL 1.20; the other seven name no version.
            const bool wantsVersion = i >= 1 && i <= 3;
            // Indices 1 to 3 are unlitSphereShader, litShader and litHeadShader; the check is
            // exact, so a version line in any other text also fails.
            EXPECT_EQ (texts[i].vertexText.startsWith ("#version 120\n"), wantsVersion);
            EXPECT_FALSE (texts[i].fragmentText.contains ("#version"));
            // JUCE's translation is a plain word replacement: no name may hide
            // one of the words it replaces.
            for (const auto& text : { texts[i].vertexText, texts[i].fragmentText })
            {
                // After every "attribute " followed by a space is removed, any remaining
                // occurrence of the word lies inside some other identifier, which the replacement
                // would corrupt.
                EXPECT_EQ (text.replace ("attribute ", "").replace ("varying ", "").indexOf ("attribute"), -1);
                EXPECT_EQ (text.replace ("varying ", "").indexOf ("varying"), -1);
            }
        }
    }

    //==============================================================================
    class ShaderProgramsOnMesa : public ::testing::Test
    {
    protected:
        // The ASSERT stops the test before its body when no GL context appears.
        void SetUp() override
        {
            window = std::make_unique<GLTestWindow>();
            ASSERT_TRUE (window->waitForContext());
        }

        // GL objects are released inside a rendered frame, so their context is current, and only
        // then is the window, with its context, destroyed.
        void TearDown() override
        {
            if (window == nullptr)
                return;
            window->renderFrame ([this] (juce::OpenGLContext&) { releaseGL(); });
            window.reset();
        }

        // GL objects go with their context current.
        void releaseGL()
        {
            // Each pointer owns GL objects or references to them. Because releaseGL also serves as
            // the onContextClosing handler, they are always dropped while a context is current.
            kept = nullptr;
            cells.reset();
            programs.reset();
        }

        /** Builds the five programs (one of them from other texts when given)
        and returns what they wrote on standard error. */
        juce::String buildPrograms (const ShaderProgramSet::ProgramTexts* replacement = nullptr)
        {
            // The capture spans the whole frame, so everything the set writes while creating the
            // programs is returned.
            StandardErrorCapture capture;
            window->renderFrame (
                    [&] (juce::OpenGLContext& context)
                    {
                        // A fresh set replaces any earlier one, so each call starts from no stored
                        // programs.
                        programs = std::make_unique<ShaderProgramSet> (context);
                        for (auto texts : ShaderProgramSet::sceneProgramTexts())
                        {
                            // The replacement is matched by name, so it takes the place of the
                            // original text in the same build order.
                            if (replacement != nullptr && replacement->name == texts.name)
                                texts = *replacement;
                            // Called inside the frame so the context is current; the context test
                            // shows that outside a frame the call asserts and builds nothing.
                            programs->createShader (texts.name, texts.vertexText, texts.fragmentText);
                        }
                    });
            return capture.finish();
        }

        // Clears the frame and draws every program's cell. ProgramCells is created on first use
        // and kept until releaseGL; the frame is saved as a screenshot and returned for pixel
        // checks.
        juce::Image drawCells (const juce::String& screenshot)
        {
            auto frame = window->renderFrame (
                    [this] (juce::OpenGLContext& context)
                    {
                        clearFrame();
                        if (cells == nullptr)
                            cells = std::make_unique<ProgramCells> (context);
                        cells->draw (context, *programs);
                    });
            qev::test::saveScreenshot (frame, screenshot);
            return frame;
        }

        std::unique_ptr<GLTestWindow> window;
        std::unique_ptr<ShaderProgramSet> programs;
        std::unique_ptr<ProgramCells> cells;
        // Holds a program past its replacement in the set; releaseGL drops it with the context
        // current.
        ShaderProgram::Ptr kept;
    };

    // Expected present names for one program. StringArray equality compares element by element, so
    // the order listed must match the order the program reports.
    struct HandleTable
    {
        juce::String program;
        juce::StringArray attributes, uniforms;
    };

    TEST_F (ShaderProgramsOnMesa, AllFiveLinkWithTheHandlesTheirTextsUse)
    {
        const auto errors = buildPrograms();
        EXPECT_FALSE (errors.contains (errorPrefix)) << errors;
        ASSERT_EQ (programs->size(), 5);

        // Every program uses these three matrix uniforms; the lambda puts them first and appends
        // each program's own names.
        const juce::StringArray matrices { "projectionMatrix", "viewMatrix", "modelMatrix" };
        auto uniforms = [&] (juce::StringArray more)
        {
            auto names = matrices;
            names.addArray (more);
            return names;
        };
        const HandleTable tables[] = {
            { "unlitShader", { "position", "sourceColour" }, uniforms ({ "color" }) },
            { "unlitSphereShader", { "position", "sourceColour", "normal" }, uniforms ({ "color", "viewPosition" }) },
            { "litShader", { "position", "sourceColour", "normal" }, uniforms ({ "color", "lightPosition", "mvi" }) },
            { "litHeadShader",
              { "position", "normal" },
              uniforms ({ "viewPosition", "normalMatrix", "light0Position", "light0AmbientColor", "light0DiffuseColor",
                          "light0SpecularColor", "light0SpecularReflectionExponent", "light0AmbientCoefficient",
                          "light0DiffuseCoefficient", "light0SpecularCoefficient", "light1Position",
                          "light1DiffuseColor", "light1DiffuseCoefficient", "light2Position", "light2DiffuseColor",
                          "light2DiffuseCoefficient" }) },
            { "billboardShader", { "position", "sourceColour", "textureCoordIn" }, uniforms ({ "color" }) },
        };
        for (const HandleTable& table : tables)
        {
            SCOPED_TRACE (table.program);
            const auto program = programs->get (table.program);
            ASSERT_NE (program, nullptr);
            EXPECT_EQ (program->attributes->getPresentNames(), table.attributes);
            EXPECT_EQ (program->uniforms->getPresentNames(), table.uniforms);
            // None of the texture uniforms may be present in any of the five programs.
            for (const auto* absent : { "texture", "yTexture", "uTexture", "vTexture", "textureScale" })
                EXPECT_FALSE (program->uniforms->getPresentNames().contains (absent));
        }
        // The handles keep the locations the program reports.
        window->renderFrame (
                [this] (juce::OpenGLContext& context)
                {
                    const auto lit = programs->get ("litShader");
                    // The cast gives both sides GLint, the type glGetAttribLocation returns, where
                    // -1 would mean absent.
                    EXPECT_EQ ((GLint) lit->attributes->normal->attributeID,
                               context.extensions.glGetAttribLocation (lit->program->getProgramID(), "normal"));
                    EXPECT_EQ (lit->uniforms->mvi->uniformID,
                               context.extensions.glGetUniformLocation (lit->program->getProgramID(), "mvi"));
                });

        // Each cell is sampled at its own x and y 0 and must show its fill within 8.
        const auto frame = drawCells ("programs_all_five");
        for (const ProgramCell& cell : programCells())
        {
            SCOPED_TRACE (cell.program);
            const auto p = pixelAt (cell.x, 0.0f);
            EXPECT_TRUE (qev::test::pixelNear (frame, p.x, p.y, cell.fill, 8));
        }
        // A pixel that no cell should touch must be exactly the background colour, with tolerance
        // 0.
        EXPECT_TRUE (qev::test::pixelNear (frame, 275, 60, background, 0));
    }

    TEST_F (ShaderProgramsOnMesa, ATextsOwnVersionLineIsDroppedWhenTheTranslationWritesOne)
    {
        // Assertions raised from JUCE's shader program source while this is in scope are expected,
        // because this test compiles a failing text on purpose.
        qev::test::ScopedExpectedAssertions glslChecks ("juce_OpenGLShaderProgram.cpp");
        window->renderFrame (
                [] (juce::OpenGLContext& context)
                {
                    // Probe: when the translation leaves "x" unchanged, the context needs no v3
                    // translation and nothing here applies.
                    if (juce::OpenGLHelpers::translateVertexShaderToV3 ("x") == "x")
                        return; // an older context: the translation leaves the texts as they are

                    for (const auto& texts : ShaderProgramSet::sceneProgramTexts())
                    {
                        // Only texts with their own version line can end up with two after
                        // translation.
                        if (! ShaderText::hasVersionLine (texts.vertexText))
                            continue;
                        SCOPED_TRACE (texts.name);
                        // As JUCE translates it, the text has two version lines and does not compile.
                        juce::OpenGLShaderProgram plain (context);
                        const juce::String translated
                                = juce::OpenGLHelpers::translateVertexShaderToV3 (texts.vertexText);
                        // Reproduces the failure that preparation avoids; the compiler's log names
                        // the version directive.
                        EXPECT_FALSE (plain.addVertexShader (translated));
                        EXPECT_TRUE (plain.getLastError().contains ("#version")) << plain.getLastError();

                        const auto prepared
                                = ShaderText::forCurrentContext (texts.vertexText, ShaderText::Stage::vertex);
                        // indexOf from position 1 finding nothing proves the prepared text has
                        // exactly one version line, at the very start.
                        EXPECT_TRUE (prepared.startsWith ("#version"));
                        EXPECT_EQ (prepared.indexOf (1, "#version"), -1);
                        juce::OpenGLShaderProgram mended (context);
                        EXPECT_TRUE (mended.addVertexShader (prepared)) << mended.getLastError();
                    }
                });
    }

    // unlitShader is rebuilt from broken texts while the other four build normally.
    TEST_F (ShaderProgramsOnMesa, ABrokenVertexTextGivesOneErrorLineAndTheOtherFourDraw)
    {
        // Both texts broken: only the vertex compiler's complaint may appear.
        ShaderProgramSet::ProgramTexts broken = ShaderProgramSet::sceneProgramTexts()[0];
        // Both stages reference undeclared names, so either compiler would fail on its own.
        broken.vertexText = broken.vertexText.replace ("sourceColour * color", "sourceColour * brokenVertexName");
        broken.fragmentText = broken.fragmentText.replace ("destinationColour;\n}", "brokenFragmentName;\n}");

        juce::String errors;
        {
            qev::test::ScopedExpectedAssertions glslChecks ("juce_OpenGLShaderProgram.cpp");
            errors = buildPrograms (&broken);
        }
        const auto lines = linesOf (errors);
        // Exactly one line, mentioning only the vertex name: the fragment compiler's complaint
        // never reaches standard error.
        ASSERT_EQ (lines.size(), 1) << errors;
        EXPECT_TRUE (lines[0].startsWith (errorPrefix)) << lines[0];
        EXPECT_TRUE (lines[0].contains ("brokenVertexName")) << lines[0];
        EXPECT_FALSE (lines[0].contains ("brokenFragmentName")) << lines[0];

        // The failed program is not stored, and the other four are.
        EXPECT_EQ (programs->size(), 4);
        EXPECT_EQ (programs->get ("unlitShader"), nullptr);

        const auto frame = drawCells ("programs_without_unlit");
        for (const ProgramCell& cell : programCells())
        {
            SCOPED_TRACE (cell.program);
            const auto p = pixelAt (cell.x, 0.0f);
            // unlitShader's cell is expected to show background, since nothing is drawn there.
            const bool missing = cell.program == "unlitShader";
            EXPECT_TRUE (qev::test::pixelNear (frame, p.x, p.y, missing ? background : cell.fill, 8));
        }
    }

    // breakTexts edits a copy of unlitShader's texts; logMentions is a word the one error line
    // must contain.
    struct FailureCase
    {
        const char* name;
        std::function<void (ShaderProgramSet::ProgramTexts&)> breakTexts;
        const char* logMentions;
    };

    // After all five build, unlitShader is rebuilt three times, failing at vertex compile,
    // fragment compile and link in turn.
    TEST_F (ShaderProgramsOnMesa, EachFailureWritesOneLineAndKeepsWhatWasStored)
    {
        buildPrograms();
        ASSERT_EQ (programs->size(), 5);

        const FailureCase cases[] = {
            { "vertex compile",
              [] (auto& t)
              { t.vertexText = t.vertexText.replace ("gl_Position =", "gl_Position = undeclaredInVertex +"); },
              "undeclaredInVertex" },
            { "fragment compile",
              [] (auto& t)
              { t.fragmentText = t.fragmentText.replace ("= destinationColour", "= undeclaredInFragment"); },
              "undeclaredInFragment" },
            // Each stage compiles alone; the stages disagree on the colour's type.
            { "link",
              [] (auto& t)
              {
                  // The fragment side declares the varying as vec3 and widens it to vec4 for
                  // output, so it compiles; the vertex side still writes vec4, and the mismatch
                  // surfaces only when linking.
                  t.fragmentText
                          = t.fragmentText.replace ("varying vec4 destinationColour", "varying vec3 destinationColour")
                                    .replace ("= destinationColour", "= vec4 (destinationColour, 1.0)");
              },
              "destinationColour" },
        };
        const auto original = ShaderProgramSet::sceneProgramTexts()[0];
        for (const FailureCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto texts = original;
            c.breakTexts (texts);
            // Ensures each replace found its target, so the case really rebuilds from altered
            // texts rather than intact ones.
            ASSERT_NE (texts.vertexText + texts.fragmentText, original.vertexText + original.fragmentText);

            // Raw address of the stored program; seeing the same address afterwards shows the
            // failed build left the stored one in place.
            const auto* before = programs->get (original.name).get();
            StandardErrorCapture capture;
            {
                qev::test::ScopedExpectedAssertions glslChecks ("juce_OpenGLShaderProgram.cpp");
                // Built inside a frame so the context is current and the failure comes from GLSL,
                // not from the context check.
                window->renderFrame ([&] (juce::OpenGLContext&)
                                     { programs->createShader (texts.name, texts.vertexText, texts.fragmentText); });
            }
            const auto lines = linesOf (capture.finish());
            ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
            EXPECT_TRUE (lines[0].startsWith (errorPrefix));
            EXPECT_TRUE (lines[0].contains (c.logMentions)) << lines[0];
            EXPECT_EQ (programs->get (original.name).get(), before);
            EXPECT_EQ (programs->size(), 5);
        }
    }

    // Between frames on the message thread, createShader raises exactly one assertion from
    // ShaderProgramSet.cpp and leaves the stored program untouched.
    TEST_F (ShaderProgramsOnMesa, NothingIsBuiltWithoutItsContextCurrent)
    {
        buildPrograms();
        const auto* before = programs->get ("unlitShader").get();
        const auto texts = ShaderProgramSet::sceneProgramTexts()[0];
        {
            // The message thread between frames: no context is current.
            qev::test::ScopedExpectedAssertions check ("ShaderProgramSet.cpp");
            programs->createShader (texts.name, texts.vertexText, texts.fragmentText);
            EXPECT_EQ (check.count(), 1);
        }
        EXPECT_EQ (programs->get ("unlitShader").get(), before);
    }

    TEST_F (ShaderProgramsOnMesa, BuildingUnderAStoredNameReplacesIt)
    {
        buildPrograms();
        // Keeps a reference to the current litShader so the set is not its only owner.
        kept = programs->get ("litShader");
        const auto texts = ShaderProgramSet::sceneProgramTexts()[2];
        window->renderFrame (
                [&] (juce::OpenGLContext&)
                {
                    // The GL id is read before replacement, so it can be checked after the set
                    // drops the program.
                    const GLuint keptId = kept->program->getProgramID();
                    programs->createShader (texts.name, texts.vertexText, texts.fragmentText);
                    const auto now = programs->get ("litShader");
                    ASSERT_NE (now, nullptr);
                    // Both the object and its GL program id differ, so the replacement is a new
                    // build, not a reuse of the old one.
                    EXPECT_NE (now, kept);
                    EXPECT_NE (now->program->getProgramID(), keptId);
                    EXPECT_EQ (programs->size(), 5);

                    // The replaced program lives while it is referenced, and its GL
                    // program goes with the last reference.
                    EXPECT_TRUE (glIsProgram (keptId));
                    // Dropping this reference deletes the GL program. It happens inside the frame,
                    // so the context is current.
                    kept = nullptr;
                    EXPECT_FALSE (glIsProgram (keptId));
                });
    }

    TEST_F (ShaderProgramsOnMesa, ProgramsFollowTheirFormulas)
    {
        buildPrograms();
        ASSERT_EQ (programs->size(), 5);
        // Opaque colour, so any transparency seen comes from the shader's alpha.
        const juce::Colour colour (0xff3080e0);

        // The sphere's triangles face its centre: with back faces culled, the
        // identity projection keeps the half with z < 0, whose centre has the
        // normal (0, 0, -1).
        auto drawSphere = [&] (const juce::String& name, std::function<void (ShaderProgram&)> setUniforms,
                               const juce::String& screenshot)
        {
            // Draws one sphere of radius 0.6 and 30 by 30 segments with the named program. Culling
            // and alpha blending are on only for this draw, then switched off so later frames are
            // unaffected.
            auto frame = window->renderFrame (
                    [&] (juce::OpenGLContext& context)
                    {
                        clearFrame();
                        SphereShape sphere (context, 30, 30);
                        sphere.setTransform ({}, juce::Vector3D<float>(), uniformScale (0.6f));
                        // Culling keeps one half of the sphere, per the comment above; blending
                        // lets unlitSphereShader's alpha show the background through.
                        glEnable (GL_CULL_FACE);
                        glEnable (GL_BLEND);
                        glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                        auto program = programs->get (name);
                        program->program->use();
                        setUniforms (*program);
                        drawWith (context, *program, sphere, colour);
                        glDisable (GL_CULL_FACE);
                        glDisable (GL_BLEND);
                    });
            qev::test::saveScreenshot (frame, screenshot);
            return frame;
        };
        // Screen pixel for the point (0, 0); nearRim lies at x = 0.57, just inside the 0.6 radius.
        const auto centre = pixelAt (0, 0);
        const auto nearRim = pixelAt (0.57f, 0);

        // unlitSphereShader: seen from a camera at viewPosition, the far side
        // fades. From (0, 0, -5) the kept half is the near side, opaque; from
        // (0, 0, 5) it is the far side: transparent at the centre, opaque towards
        // the rim where it is seen edge-on.
        auto fromFront = drawSphere (
                "unlitSphereShader", [] (ShaderProgram& p) { setVector (p.uniforms->viewPosition, 0, 0, -5); },
                "formula_sphere_near_side");
        // From z = -5 the camera is on the kept half's side, so the centre and the rim are both
        // opaque colour.
        EXPECT_TRUE (qev::test::pixelNear (fromFront, centre.x, centre.y, colour, 3));
        EXPECT_TRUE (qev::test::pixelNear (fromFront, nearRim.x, nearRim.y, colour, 3));
        auto fromBehind = drawSphere (
                "unlitSphereShader", [] (ShaderProgram& p) { setVector (p.uniforms->viewPosition, 0, 0, 5); },
                "formula_sphere_far_side");
        // From z = 5 the kept half is the far side: at the centre it fades to background, within
        // 6.
        EXPECT_TRUE (qev::test::pixelNear (fromBehind, centre.x, centre.y, background, 6));
        // At x = 0.57 of a radius 0.6: n.z = -0.31, alpha 1 - 0.098.
        EXPECT_TRUE (qev::test::pixelNear (fromBehind, nearRim.x, nearRim.y,
                                           background.interpolatedWith (colour, 0.90f), 8));

        // litShader: grey-scaled by the cosine to the light, never below 0.
        auto litFront = drawSphere (
                "litShader",
                [] (ShaderProgram& p)
                {
                    // At the centre the normal is (0, 0, -1) and the light lies straight along -z,
                    // so the cosine is 1 and the full colour shows.
                    setPoint (p.uniforms->lightPosition, 0, 0, -5);
                    setMatrix (p.uniforms->mvi, sonarith::scene::identityMatrix());
                },
                "formula_lit_front");
        EXPECT_TRUE (qev::test::pixelNear (litFront, centre.x, centre.y, colour, 4));
        auto litBehind = drawSphere (
                "litShader",
                [] (ShaderProgram& p)
                {
                    // With the light on the +z side the cosine at the centre is -1, which is
                    // clamped to 0, giving black.
                    setPoint (p.uniforms->lightPosition, 0, 0, 5);
                    setMatrix (p.uniforms->mvi, sonarith::scene::identityMatrix());
                },
                "formula_lit_behind");
        EXPECT_TRUE (qev::test::pixelNear (litBehind, centre.x, centre.y, juce::Colours::black, 1));

        // litHeadShader: vertex colours and "color" play no part; with every
        // coefficient 0 the head is black; ambient light alone is flat.
        auto headLights = [] (float ambient, float diffuse)
        {
            // Returns a uniform setter in which only light0's ambient and diffuse coefficients
            // vary. The specular coefficient and lights 1 and 2 get 0, so light0 alone
            // contributes.
            return [=] (ShaderProgram& p)
            {
                auto& u = *p.uniforms;
                setMatrix (u.normalMatrix, sonarith::scene::identityMatrix());
                setVector (u.viewPosition, 0, 0, -5);
                setVector (u.light0Position, 0, 0, -5);
                setVector (u.light0AmbientColor, 0.5f, 0.25f, 1.0f);
                setVector (u.light0DiffuseColor, 1, 1, 1);
                setVector (u.light0SpecularColor, 1, 1, 1);
                setScalar (u.light0SpecularReflectionExponent, 16);
                setScalar (u.light0AmbientCoefficient, ambient);
                setScalar (u.light0DiffuseCoefficient, diffuse);
                setScalar (u.light0SpecularCoefficient, 0);
                for (auto* light : { &u.light1Position, &u.light2Position })
                    setVector (*light, 0, 0, -5);
                for (auto* light : { &u.light1DiffuseColor, &u.light2DiffuseColor })
                    setVector (*light, 1, 1, 1);
                setScalar (u.light1DiffuseCoefficient, 0);
                setScalar (u.light2DiffuseCoefficient, 0);
            };
        };
        auto dark = drawSphere ("litHeadShader", headLights (0, 0), "formula_head_dark");
        EXPECT_TRUE (qev::test::pixelNear (dark, centre.x, centre.y, juce::Colours::black, 0));
        auto ambient = drawSphere ("litHeadShader", headLights (0.8f, 0), "formula_head_ambient");
        // Ambient 0.8 times colour (0.5, 0.25, 1.0) gives (0.4, 0.2, 0.8), which times 255 is
        // (102, 51, 204). The rim matches the centre because ambient ignores the normal.
        EXPECT_TRUE (qev::test::pixelNear (ambient, centre.x, centre.y, juce::Colour (102, 51, 204), 2));
        EXPECT_TRUE (qev::test::pixelNear (ambient, nearRim.x, nearRim.y, juce::Colour (102, 51, 204), 2));
        auto diffuse = drawSphere ("litHeadShader", headLights (0, 1), "formula_head_diffuse");
        // A white diffuse light, coefficient 1 and cosine 1 at the centre give white.
        EXPECT_TRUE (qev::test::pixelNear (diffuse, centre.x, centre.y, juce::Colours::white, 4));
        // Towards the rim the surface turns away from the light.
        EXPECT_LT (diffuse.getPixelAt (nearRim.x, nearRim.y).getBrightness(), 0.5f);
    }

    TEST_F (ShaderProgramsOnMesa, ProgramsAreRebuiltInEachNewContext)
    {
        // The scene's pattern: built when a context is created, released when it
        // closes, with that context current.
        window->onContextCreated = [this] (juce::OpenGLContext& context)
        {
            // Each new context gets its own set with all five scene programs built while that
            // context is current.
            programs = std::make_unique<ShaderProgramSet> (context);
            programs->createSceneShaders();
        };
        window->onContextClosing = [this] (juce::OpenGLContext&) { releaseGL(); };
        // Recreating closes the context from SetUp and runs onContextCreated for the new one.
        ASSERT_TRUE (window->recreateContext());
        ASSERT_NE (programs, nullptr);
        EXPECT_EQ (programs->size(), 5);
        drawCells ("programs_first_context");

        ASSERT_TRUE (window->recreateContext());
        // Two recreations have closed two contexts, the one from SetUp and the first recreated
        // one, each releasing its programs through releaseGL.
        EXPECT_EQ (window->contextsClosed.load(), 2);
        ASSERT_NE (programs, nullptr);
        EXPECT_EQ (programs->size(), 5);
        // The second context's programs must draw every cell just as the first did.
        const auto frame = drawCells ("programs_second_context");
        for (const ProgramCell& cell : programCells())
        {
            SCOPED_TRACE (cell.program);
            const auto p = pixelAt (cell.x, 0.0f);
            EXPECT_TRUE (qev::test::pixelNear (frame, p.x, p.y, cell.fill, 8));
        }
        // Cleared so no callback set here runs after the test body; TearDown releases the GL
        // objects itself.
        window->onContextCreated = nullptr;
        window->onContextClosing = nullptr;
    }

} // namespace
