// The OBJ reader: faces, names, shared vertices, and malformed texts.
#include "scene/core/WavefrontObjFile.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

    using sonarith::scene::Vec3;
    using sonarith::scene::WavefrontObjFile;
    using Indices = std::vector<std::uint32_t>;
    using scene_test::near;

    // Four positions, numbered 1 to 4 in the order read, at the corners of the unit square in z =
    // 0. fiveCorners adds vertex 5 at (-1, 0.5, 0) so that five-sided faces and renumbering can be
    // tested.
    const std::string fourCorners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const std::string fiveCorners = fourCorners + "v -1 0.5 0\n";

    // Every index of every mesh names one of its vertices.
    testing::AssertionResult indicesInRange (const WavefrontObjFile& reader)
    {
        // Returns the first fault it finds, so its message names the mesh at fault. gtest prints
        // that message when the EXPECT_TRUE that receives it fails.
        for (const auto& shape : reader.shapes)
        {
            // A count not divisible by three means a triangle was cut short. For example, 7
            // indices give two triangles and one stray index.
            if (shape.mesh.indices.size() % 3 != 0)
                return testing::AssertionFailure() << "mesh \"" << shape.name << "\" has a partial triangle";
            // Indices are local to each mesh, so each must be below that mesh's own position
            // count, not the file's.
            for (std::uint32_t index : shape.mesh.indices)
                if (index >= shape.mesh.positions.size())
                    return testing::AssertionFailure() << "mesh \"" << shape.name << "\": index " << index << " of "
                                                       << shape.mesh.positions.size() << " vertices";
        }
        return testing::AssertionSuccess();
    }

    struct FaceCase
    {
        const char* name;
        std::string text;
        Indices indices; // of the only mesh
        // The number of positions the mesh keeps. Only vertices that some kept triangle uses are
        // kept, so this can be below the number of v lines.
        size_t vertices;
    };

    TEST (ObjReader, FacesBecomeTriangleFans)
    {
        // A face of n corners becomes n - 2 triangles that share its first corner: corners a b c d
        // e give (a b c), (a c d) and (a d e). Vertices are renumbered from 0 in the order faces
        // first use them, so "f 5 3 4" gives 0 1 2 and only three positions. A negative number
        // counts back from the last vertex read so far: -3 after three v lines is vertex 1, and
        // the "v 5 5 5" read after the face does not shift it.
        const FaceCase cases[] = {
            { "triangle", fourCorners + "f 1 2 3\n", { 0, 1, 2 }, 3 },
            { "quad", fourCorners + "f 1 2 3 4\n", { 0, 1, 2, 0, 2, 3 }, 4 },
            { "five corners", fiveCorners + "f 1 2 3 4 5\n", { 0, 1, 2, 0, 2, 3, 0, 3, 4 }, 5 },
            { "renumbered from the first used vertex", fiveCorners + "f 5 3 4\n", { 0, 1, 2 }, 3 },
            { "shared corners", fourCorners + "f 1 2 3\nf 1 3 4\n", { 0, 1, 2, 0, 2, 3 }, 4 },
            { "relative numbers", fourCorners + "f -4 -3 -2 -1\n", { 0, 1, 2, 0, 2, 3 }, 4 },
            { "relative to the lines read so far", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 5 5 5\n", { 0, 1, 2 }, 3 },
            { "tabs and a carriage return", fourCorners + "f\t1\t2 \t3\r\n", { 0, 1, 2 }, 3 },
            { "lone carriage returns", "v 0 0 0\rv 1 0 0\rv 1 1 0\rf 1 2 3\r", { 0, 1, 2 }, 3 },
            { "texture and normal forms", fourCorners + "vt 0 0\nvn 0 0 1\nf 1/1 2//1 3/1/1\n", { 0, 1, 2 }, 3 },
            { "leading white space", fourCorners + "   \t f 1 2 3\n", { 0, 1, 2 }, 3 },
            // Positions may follow their faces within a group.
            { "positions after the face", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\n", { 0, 1, 2 }, 3 },
            { "two corners and upper-case keywords ignored",
              fourCorners + "f 1 2\nF 1 2 3\nV 1 1 1\nf 1 2 3\n",
              { 0, 1, 2 },
              3 },
            { "a comment and other keywords", fourCorners + "# f 1 2 3\ns off\nl 1 2\np 1\nf 2 3 4\n", { 0, 1, 2 }, 3 },
        };
        // Each case parses into a fresh reader, so no shapes carry over from the previous case.
        for (const FaceCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            WavefrontObjFile reader;
            const auto result = reader.parseObjText (c.text);
            EXPECT_TRUE (result.wasOk()) << result.firstProblem;
            // A failing ASSERT returns from the whole test and skips the later cases, but it stops
            // shapes[0] from being read out of range.
            ASSERT_EQ (reader.shapes.size(), 1u);
            // No o or g line comes before the faces, so the mesh takes the empty name.
            EXPECT_EQ (reader.shapes[0].name, "");
            EXPECT_EQ (reader.shapes[0].mesh.indices, c.indices);
            EXPECT_EQ (reader.shapes[0].mesh.positions.size(), c.vertices);
        }
    }

    TEST (ObjReader, VertexNumbersKeepTheirPositions)
    {
        WavefrontObjFile reader;
        // The face lists vertices 4, 2, 3, so the positions come out in that order. Vertex 1 is
        // unused and is dropped.
        EXPECT_TRUE (reader.parseObjText ("v 1 2 3\nv -4.5 5e-1 +6\nv 7 8#c\nv 1.25 -0 .5 1.0\nf 4 2 3\n").wasOk());
        ASSERT_EQ (reader.shapes.size(), 1u);
        const auto& positions = reader.shapes[0].mesh.positions;
        ASSERT_EQ (positions.size(), 3u);
        // A fourth number (w) is ignored; a missing one, or one after a comment, reads as 0.
        EXPECT_TRUE (near (positions[0], { 1.25f, 0, 0.5f }, 0.0f));
        EXPECT_TRUE (near (positions[1], { -4.5f, 0.5f, 6 }, 0.0f));
        EXPECT_TRUE (near (positions[2], { 7, 8, 0 }, 0.0f));
    }

    struct NumberCase
    {
        const char* name;
        std::string line; // a "v" line, or a "vn" or "vt" line read into the first vertex's normal or texture
        Vec3 expected;
        bool noted; // the line counts as a problem
    };

    TEST (ObjReader, MalformedNumbersReadAsZeroAndKeepTheirVertex)
    {
        // Each tested line becomes data of the first vertex the face uses. A word, a value out of
        // float range, nan or infinity reads as 0, and the rest of the line is still read.
        const NumberCase cases[] = {
            { "a word for the last number", "v 1 2 x", { 1, 2, 0 }, true },
            { "a word in the middle", "v 1 zero 3", { 1, 0, 3 }, true },
            { "a number running into letters reads its digits", "v 1.5x 2 3", { 1.5f, 2, 3 }, true },
            { "a sign alone", "v - 2 3", { 0, 2, 3 }, true },
            { "beyond float", "v 1e39 2 -1e39", { 0, 2, 0 }, true },
            { "not a number", "v nan 2 3", { 0, 2, 3 }, true },
            { "infinite", "v 1 -inf 3", { 1, 0, 3 }, true },
            { "a malformed normal", "vn 1 x 0", { 1, 0, 0 }, true },
            { "a malformed texture coordinate", "vt x 0.75", { 0, 0.75f, 0 }, true },
            { "well-formed", "v 1 2 3", { 1, 2, 3 }, false },
        };
        for (const NumberCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            // rfind with position 0 can only match at the start, so this is a starts-with test.
            const bool normal = c.line.rfind ("vn ", 0) == 0, texture = c.line.rfind ("vt ", 0) == 0;
            // For normals and textures, the four square positions come first and the tested line
            // becomes vn or vt number 1. For a v line, the tested line becomes vertex 1 itself,
            // followed by two good positions.
            const std::string positions = normal || texture ? fourCorners : "";
            // The forms p//n and p/t refer only to normal 1 or texture 1, so the tested values
            // land on the first kept vertex.
            const std::string corners = normal ? "f 1//1 2//1 3//1\n" : texture ? "f 1/1 2/1 3/1\n" : "f 1 2 3\n";
            const std::string others = normal || texture ? "" : "v 1 0 0\nv 1 1 0\n";
            WavefrontObjFile reader;
            // For "v 1 2 x" the text is "v 1 2 x", "v 1 0 0", "v 1 1 0" and "f 1 2 3", one per
            // line.
            const auto result = reader.parseObjText (positions + c.line + "\n" + others + corners);
            ASSERT_EQ (reader.shapes.size(), 1u);
            const auto& mesh = reader.shapes[0].mesh;
            EXPECT_EQ (mesh.indices, (Indices { 0, 1, 2 })) << "the vertex and its triangle stay";
            // A malformed number counts as one problem line but never makes a triangle drop.
            EXPECT_EQ (result.droppedTriangles, 0);
            EXPECT_EQ (result.problemLines, c.noted ? 1 : 0);
            ASSERT_EQ (mesh.positions.size(), 3u);
            if (normal)
            {
                // Normals are stored one per kept position, not one per vn line.
                ASSERT_EQ (mesh.normals.size(), 3u);
                EXPECT_TRUE (near (mesh.normals[0], c.expected, 0.0f));
            }
            else if (texture)
            {
                ASSERT_EQ (mesh.texCoords.size(), 3u);
                // Texture coordinates have two components, so the expected z is not compared.
                EXPECT_EQ (mesh.texCoords[0].x, c.expected.x);
                EXPECT_EQ (mesh.texCoords[0].y, c.expected.y);
            }
            else
            {
                EXPECT_TRUE (near (mesh.positions[0], c.expected, 0.0f));
            }
        }
    }

    TEST (ObjReader, TextureLinesKeepTwoNumbers)
    {
        WavefrontObjFile reader;
        // The third number, 0.9, is not kept. The parse result is not checked here.
        reader.parseObjText (fourCorners + "vt 0.25 0.75 0.9\nf 1/1 2/1 3/1\n");
        ASSERT_EQ (reader.shapes.size(), 1u);
        const auto& texCoords = reader.shapes[0].mesh.texCoords;
        // All three corners share vt 1, yet one coordinate is stored for each kept vertex.
        ASSERT_EQ (texCoords.size(), 3u);
        EXPECT_FLOAT_EQ (texCoords[0].x, 0.25f);
        EXPECT_FLOAT_EQ (texCoords[0].y, 0.75f);
    }

    TEST (ObjReader, FirstCornerOfAVertexFixesItsTextureAndNormal)
    {
        WavefrontObjFile reader;
        // Vertices 1 and 3 appear in both faces with different texture and normal numbers. The
        // checks below show that the first face's values win and no vertex is duplicated, so four
        // positions stay.
        reader.parseObjText (fourCorners
                             + "vt 0.1 0.2\nvt 0.3 0.4\nvn 1 0 0\nvn 0 1 0\n"
                               "f 1/1/1 2/1/1 3/1/1\nf 1/2/2 3/2/2 4/2/2\n");
        ASSERT_EQ (reader.shapes.size(), 1u);
        const auto& mesh = reader.shapes[0].mesh;
        ASSERT_EQ (mesh.positions.size(), 4u);
        EXPECT_EQ (mesh.indices, (Indices { 0, 1, 2, 0, 2, 3 }));
        EXPECT_FLOAT_EQ (mesh.texCoords[0].x, 0.1f);
        EXPECT_TRUE (near (mesh.normals[0], { 1, 0, 0 }, 0.0f));
        EXPECT_FLOAT_EQ (mesh.texCoords[3].x, 0.3f); // vertex 4 first appears in the second face
        EXPECT_TRUE (near (mesh.normals[3], { 0, 1, 0 }, 0.0f));
    }

    TEST (ObjReader, ObjectsAndGroupsNameTheirMeshes)
    {
        WavefrontObjFile reader;
        // A name is the first word after o or g, and each o or g line replaces the current name
        // whether or not the old name got faces. Vertex numbers stay global across groups, but
        // each mesh renumbers from 0, which is why every index list below is 0 1 2.
        const auto result = reader.parseObjText (fiveCorners
                                                 + "f 1 2 3\n" // before any name: ""
                                                   "o first\n"
                                                   "g left side\n" // no faces since "o first": no mesh
                                                   "f 2 3 4\n"
                                                   "g\n"
                                                   "f 3 4 5\n"
                                                   "o\tlast  one \n"
                                                   "f 1 2 5\n"
                                                   "o empty\n");
        EXPECT_TRUE (result.wasOk()) << result.firstProblem;
        std::vector<std::string> names;
        for (const auto& shape : reader.shapes)
            names.push_back (shape.name);
        // "first" is replaced by "left" before any face uses it. A bare "g" clears the name, and
        // "o empty" gets no mesh because no face follows it.
        EXPECT_EQ (names, (std::vector<std::string> { "", "left", "", "last" }));
        for (const auto& shape : reader.shapes)
            EXPECT_EQ (shape.mesh.indices, (Indices { 0, 1, 2 }));
    }

    TEST (ObjReader, GroupOfShortFacesGivesAnEmptyMesh)
    {
        WavefrontObjFile reader;
        // Faces of one or two corners add no triangle and count as no problem. The f lines still
        // give the group a mesh, unlike "o empty" in the previous test.
        EXPECT_TRUE (reader.parseObjText (fourCorners + "o short\nf 1 2\nf 3\n").wasOk());
        ASSERT_EQ (reader.shapes.size(), 1u);
        EXPECT_EQ (reader.shapes[0].name, "short");
        // With no triangle, no vertex is used, so none is kept.
        EXPECT_TRUE (reader.shapes[0].mesh.positions.empty());
        EXPECT_TRUE (reader.shapes[0].mesh.indices.empty());
    }

    TEST (ObjReader, NoFacesNoMeshes)
    {
        // Without any f line nothing creates a shape, whether the text is empty, blank, positions
        // only, a comment only or names only.
        for (const char* text : { "", "\n\n", "v 1 2 3\nv 4 5 6\n", "# nothing\n", "o a\ng b\n" })
        {
            SCOPED_TRACE (text);
            WavefrontObjFile reader;
            EXPECT_TRUE (reader.parseObjText (text).wasOk());
            EXPECT_TRUE (reader.shapes.empty());
        }
    }

    struct MalformedCase
    {
        const char* name;
        std::string text;
        Indices indices;      // of the only mesh: what survives
        int droppedTriangles; // triangles with a corner that names no vertex
        int problemLines;     // lines with malformed or dangling numbers
        const char* firstProblem;
    };

    TEST (ObjReader, MalformedTextsNeverGiveAnIndexPastTheVertices)
    {
        // A corner that is malformed or names nothing still occupies its place in the fan, and
        // every triangle through it is dropped. "f 1 2 x 3" fans to (1 2 x) and (1 x 3) and drops
        // both, while "f 1 2 3 9" loses only (1 3 9). A corner like "2x" reads its digits and
        // keeps its triangle. 2147483647 parses but names no vertex, so its triangle drops without
        // a problem line, while one more overflows int and is malformed.
        const MalformedCase cases[] = {
            // The trailing blanks and comment that would add a corner without a position.
            { "two trailing blanks", fourCorners + "f 1 2 3  \n", { 0, 1, 2 }, 0, 0, "" },
            { "trailing comment", fourCorners + "f 1 2 3 # c\n", { 0, 1, 2 }, 0, 0, "" },
            { "comment against the last corner", fourCorners + "f 1 2 3#c\n", { 0, 1, 2 }, 0, 0, "" },
            { "past the last vertex",
              fourCorners + "f 1 2 5\nf 1 2 3\n",
              { 0, 1, 2 },
              1,
              0,
              "line 5: triangle with a corner that names no vertex dropped" },
            { "quad with its last corner past the end",
              fourCorners + "f 1 2 3 9\n",
              { 0, 1, 2 },
              1,
              0,
              "line 5: triangle with a corner that names no vertex dropped" },
            { "zero", fourCorners + "f 0 1 2\nf 2 3 4\n", { 0, 1, 2 }, 1, 1, "line 5: corner number names nothing" },
            { "relative before the first vertex",
              fourCorners + "f -5 1 2\nf 1 2 3\n",
              { 0, 1, 2 },
              1,
              1,
              "line 5: corner number names nothing" },
            { "not a number", fourCorners + "f 1 2 x 3\nf 2 3 4\n", { 0, 1, 2 }, 2, 1, "line 5: malformed corner" },
            // A number stops at its first character that is not a digit.
            { "digits run into letters",
              fourCorners + "f 1 2x 3\nf 2 3 4\n",
              { 0, 1, 2, 1, 2, 3 },
              0,
              1,
              "line 5: malformed corner" },
            { "letters after a texture number",
              fourCorners + "vt 0 0\nf 1/1x 2/1 3/1y/\n",
              { 0, 1, 2 },
              0,
              1,
              "line 6: malformed corner" },
            { "control character as a corner",
              fourCorners + "f 1 2 3 \x01\n",
              { 0, 1, 2 },
              1,
              1,
              "line 5: malformed corner" },
            { "sign without digits",
              fourCorners + "f - 1 2\nf 2 3 4\n",
              { 0, 1, 2 },
              1,
              1,
              "line 5: malformed corner" },
            { "four numbers in a corner",
              fourCorners + "f 1/1/1/1 2 3\nf 2 3 4\n",
              { 0, 1, 2, 1, 2, 3 },
              0,
              1,
              "line 5: malformed corner" },
            { "number beyond int",
              fourCorners + "f 1 2 99999999999\nf 2 3 4\n",
              { 0, 1, 2 },
              1,
              1,
              "line 5: malformed corner" },
            { "number just past int",
              fourCorners + "f 1 2 2147483648\nf 2 3 4\n",
              { 0, 1, 2 },
              1,
              1,
              "line 5: malformed corner" },
            { "largest int",
              fourCorners + "f 1 2 2147483647\nf 2 3 4\n",
              { 0, 1, 2 },
              1,
              0,
              "line 5: triangle with a corner that names no vertex dropped" },
            // A malformed number reads 0: its vertex stays, with every triangle using it.
            { "malformed position",
              "v 0 0 0\nv 1 zero 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n",
              { 0, 1, 2, 0, 2, 3 },
              0,
              1,
              "line 2: malformed position" },
            { "position out of float range",
              "v 0 0 1e39\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 2 3 4\n",
              { 0, 1, 2, 1, 2, 3 },
              0,
              1,
              "line 1: malformed position" },
            { "not a number as a position",
              "v nan 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 2 3 4\nf 1 2 3\n",
              { 0, 1, 2, 3, 0, 1 },
              0,
              1,
              "line 1: malformed position" },
            { "infinite position",
              "v 0 inf 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 2 3 4\nf 1 2 3\n",
              { 0, 1, 2, 3, 0, 1 },
              0,
              1,
              "line 1: malformed position" },
            // A texture or normal number that names nothing drops nothing: the corner keeps its position.
            { "texture number past the end",
              fourCorners + "vt 0 0\nf 1/2 2/1 3/1\n",
              { 0, 1, 2 },
              0,
              1,
              "line 6: corner number names nothing" },
        };
        // Renumbering follows first use across faces. In the nan case, f 2 3 4 and then f 1 2 3
        // give 0 1 2 and then 3 0 1, since vertex 1 is first met in the second face.
        for (const MalformedCase& c : cases)
        {
            SCOPED_TRACE (c.name);
            WavefrontObjFile reader;
            const auto result = reader.parseObjText (c.text);
            // This is checked before the shape count, so a bad index is reported even when the
            // mesh count is also wrong.
            EXPECT_TRUE (indicesInRange (reader));
            ASSERT_EQ (reader.shapes.size(), 1u);
            EXPECT_EQ (reader.shapes[0].mesh.indices, c.indices);
            EXPECT_EQ (result.droppedTriangles, c.droppedTriangles);
            EXPECT_EQ (result.problemLines, c.problemLines);
            EXPECT_EQ (result.firstProblem, c.firstProblem);
            // wasOk is true exactly when nothing was dropped and no line was noted.
            EXPECT_EQ (result.wasOk(), c.droppedTriangles == 0 && c.problemLines == 0);
            // Out-of-range, nan and infinite positions read as 0, so every kept position is
            // finite.
            for (Vec3 p : reader.shapes[0].mesh.positions)
                EXPECT_TRUE (p.isFinite());
        }
    }

    TEST (ObjReader, NothingSurvivesWithoutPositions)
    {
        // sizeof - 1 drops only the literal's closing NUL. The NUL embedded after "2" stays in the
        // string.
        const char endsAtNul[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2\0 3\n";
        // Each face here has a corner that names no vertex or has too few corners. The cases are:
        // no positions read, one position read, -4 counted back from three vertices, and a face
        // cut to "f 1 2" by the NUL. The f line still yields one shape, but it is empty.
        const std::string texts[] = {
            "f 1 2 3\n",
            "v 0 0 0\nf 1 2 3\n",
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -1 -2 -4\n",
            // The text ends at the NUL: the face keeps two corners.
            std::string (endsAtNul, sizeof endsAtNul - 1),
        };
        for (const std::string& text : texts)
        {
            SCOPED_TRACE (text);
            WavefrontObjFile reader;
            reader.parseObjText (text);
            ASSERT_EQ (reader.shapes.size(), 1u);
            EXPECT_TRUE (reader.shapes[0].mesh.indices.empty());
            EXPECT_TRUE (reader.shapes[0].mesh.positions.empty());
        }
    }

    TEST (ObjReader, SplitsLinesLikeTheEditorsFramework)
    {
        using Lines = std::vector<std::string>;
        // An empty text has no lines at all, while a text ending in a newline has an empty last
        // line.
        EXPECT_EQ (WavefrontObjFile::splitLines (""), Lines {});
        EXPECT_EQ (WavefrontObjFile::splitLines ("a"), Lines { "a" });
        // \n, \r\n and a lone \r each end a line, and \r\n counts as a single break.
        EXPECT_EQ (WavefrontObjFile::splitLines ("a\nb\r\nc\rd"), (Lines { "a", "b", "c", "d" }));
        EXPECT_EQ (WavefrontObjFile::splitLines ("a\n"), (Lines { "a", "" }));
        // In "\n\r\n" the second break is one \r\n, which leaves a single empty line between a and
        // b.
        EXPECT_EQ (WavefrontObjFile::splitLines ("a\n\r\nb"), (Lines { "a", "", "b" }));
        // A NUL ends the text, as it ends a string from memory.
        EXPECT_EQ (WavefrontObjFile::splitLines (std::string_view ("a\nb\0c\n", 6)), (Lines { "a", "b" }));
    }

} // namespace
