// The generated head and distance-label models, read back with the scene's
// own reader. Expected counts come from the generator's manifest.
#include "scene/core/OBJShapeMeshes.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

    using sonarith::scene::ObjMesh;
    using sonarith::scene::Vec3;
    using sonarith::scene::WavefrontObjFile;

    // The models directory comes from the build as the SONARITH_SCENE_MODELS_DIR macro.
    const std::string modelsDir = SONARITH_SCENE_MODELS_DIR;

    std::string readText (const std::string& name)
    {
        // Binary mode keeps any carriage returns, which the format check below forbids. A file
        // that cannot be opened yields an empty string, which the empty-text assertion catches.
        std::ifstream file (modelsDir + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Per-object counts from the manifest; the indices should number three per triangle plus six
    // per quad.
    struct ObjectCounts
    {
        std::string name;
        int triangles = 0, quads = 0, vertices = 0, indices = 0;
    };

    // Per-file counts. The objects keep manifest order, which the test matches index by index
    // against the reader's meshes.
    struct ModelCounts
    {
        int positions = 0, normals = 0;
        std::vector<ObjectCounts> objects;
    };

    // The manifest: "model <file> positions <n> normals <n>" and
    // "object <file> <name> triangles <n> quads <n> vertices <n> indices <n>".
    std::map<std::string, ModelCounts> readManifest()
    {
        std::map<std::string, ModelCounts> models;
        std::istringstream lines (readText ("models.manifest"));
        std::string line;
        // Each label word is read into label and discarded, so only the numbers are kept. Lines of
        // any other kind are ignored. models[file] creates a file's entry on its first mention, so
        // "model" and "object" lines may come in any order.
        while (std::getline (lines, line))
        {
            std::istringstream words (line);
            std::string kind, file, label;
            words >> kind >> file;
            if (kind == "model")
                words >> label >> models[file].positions >> label >> models[file].normals;
            else if (kind == "object")
            {
                ObjectCounts o;
                words >> o.name >> label >> o.triangles >> label >> o.quads >> label >> o.vertices >> label
                        >> o.indices;
                models[file].objects.push_back (o);
            }
        }
        return models;
    }

    Vec3 positionOf (const sonarith::scene::Vertex& v) { return { v.position[0], v.position[1], v.position[2] }; }
    Vec3 normalOf (const sonarith::scene::Vertex& v) { return { v.normal[0], v.normal[1], v.normal[2] }; }

    // Bounds start inverted, so the first added point sets both corners; with no points added, low
    // stays above high.
    struct Bounds
    {
        Vec3 low { 1e30f, 1e30f, 1e30f }, high { -1e30f, -1e30f, -1e30f };

        void add (Vec3 p)
        {
            low = { std::min (low.x, p.x), std::min (low.y, p.y), std::min (low.z, p.z) };
            high = { std::max (high.x, p.x), std::max (high.y, p.y), std::max (high.z, p.z) };
        }
    };

    // The files and their object names, in the order the reader must return them. The manifest
    // must describe exactly this many files.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expectedObjects {
        { "head.obj", { "head" } },
        { "head_scaled.obj", { "head_scaled" } },
        { "label_1m.obj", { "Text", "ArrowHorizontal.001" } },
        { "label_2m.obj", { "Text", "ArrowHorizontal.001" } },
        { "label_3m.obj", { "Text", "ArrowHorizontal.001" } },
        { "label_4m.obj", { "Text", "ArrowHorizontal.001" } },
        { "label_5m.obj", { "Text", "ArrowHorizontal.001" } },
    };

    TEST (SceneModels, EachTextParsesToItsObjectsWithTheManifestsCounts)
    {
        const auto manifest = readManifest();
        ASSERT_EQ (manifest.size(), expectedObjects.size()) << "manifest in " << modelsDir;
        for (const auto& [file, names] : expectedObjects)
        {
            SCOPED_TRACE (file);
            const std::string text = readText (file);
            ASSERT_FALSE (text.empty());
            const ModelCounts& counts = manifest.at (file);

            WavefrontObjFile::Result result;
            // Passing result asks the reader to report problems, and firstProblem is printed when
            // parsing is not ok.
            const auto meshes = sonarith::scene::buildObjShapeMeshes (text.c_str(), &result);
            EXPECT_TRUE (result.wasOk()) << result.firstProblem;
            ASSERT_EQ (meshes.size(), names.size());
            ASSERT_EQ (counts.objects.size(), names.size());
            for (size_t i = 0; i < names.size(); ++i)
            {
                EXPECT_EQ (meshes[i].name, names[i]);
                EXPECT_EQ (counts.objects[i].name, names[i]);
                EXPECT_EQ ((int) meshes[i].vertices.size(), counts.objects[i].vertices);
                EXPECT_EQ ((int) meshes[i].indices.size(), counts.objects[i].indices);
                // A quad is drawn as two triangles, so an object with 10 triangles and 2 quads
                // needs 30 + 12 = 42 indices.
                EXPECT_EQ (counts.objects[i].indices, 3 * counts.objects[i].triangles + 6 * counts.objects[i].quads);
                // ASSERT stops at the first out-of-range index rather than reporting every one.
                for (std::uint32_t index : meshes[i].indices)
                    ASSERT_LT (index, meshes[i].vertices.size());
            }

            // The text itself: the subset the reader is promised.
            int positions = 0, normals = 0, objects = 0, smoothing = 0, triangles = 0, quads = 0;
            std::istringstream lines (text);
            std::string line;
            // Each line must be a keyword and its fields, with no blank lines, no leading or
            // trailing space and no carriage return. Only v, vn, o, s and f are allowed.
            while (std::getline (lines, line))
            {
                ASSERT_FALSE (line.empty());
                EXPECT_NE (line.front(), ' ');
                EXPECT_NE (line.back(), ' ');
                EXPECT_EQ (line.find ('\r'), std::string::npos);
                const std::string keyword = line.substr (0, line.find (' '));
                positions += keyword == "v";
                normals += keyword == "vn";
                objects += keyword == "o";
                smoothing += keyword == "s";
                if (keyword == "f")
                {
                    // Faces are counted by their spaces, one per corner after the keyword, so the
                    // edge-space checks above matter. "f 1 2 3" has three spaces and counts as a
                    // triangle; four spaces count as a quad.
                    const auto corners = std::count (line.begin(), line.end(), ' ');
                    triangles += corners == 3;
                    quads += corners == 4;
                }
                EXPECT_TRUE (keyword == "v" || keyword == "vn" || keyword == "o" || keyword == "s" || keyword == "f")
                        << line;
            }
            EXPECT_EQ (text.back(), '\n');
            EXPECT_EQ (positions, counts.positions);
            EXPECT_EQ (normals, counts.normals);
            // Each object has exactly one o line and one s line.
            EXPECT_EQ (objects, (int) names.size());
            EXPECT_EQ (smoothing, (int) names.size());
            int manifestTriangles = 0, manifestQuads = 0;
            for (const auto& o : counts.objects)
            {
                manifestTriangles += o.triangles;
                manifestQuads += o.quads;
            }
            EXPECT_EQ (triangles, manifestTriangles);
            EXPECT_EQ (quads, manifestQuads);
        }
    }

    TEST (SceneModels, HeadsFitAQuarterMetreAndFaceOutwards)
    {
        for (const char* file : { "head.obj", "head_scaled.obj" })
        {
            SCOPED_TRACE (file);
            const std::string text = readText (file);
            // The head files carry no vn lines, so the normals tested below come from the reader.
            EXPECT_EQ (text.find ("\nvn "), std::string::npos);
            const auto meshes = sonarith::scene::buildObjShapeMeshes (text.c_str());
            ASSERT_EQ (meshes.size(), 1u);
            const ObjMesh& head = meshes[0];
            ASSERT_GT (head.vertices.size(), 500u);

            Bounds bounds;
            Vec3 centroid;
            for (const auto& v : head.vertices)
            {
                bounds.add (positionOf (v));
                centroid += positionOf (v);
            }
            // The centroid is the mean vertex position, used as the centre for the outward-normal
            // count.
            centroid = centroid / (float) head.vertices.size();
            for (float extent :
                 { bounds.high.x - bounds.low.x, bounds.high.y - bounds.low.y, bounds.high.z - bounds.low.z })
            {
                // Each side of the bounding box must lie between 0.1 and 0.25 metres.
                EXPECT_LE (extent, 0.25f);
                EXPECT_GE (extent, 0.1f);
            }
            // Around the listener: the origin lies inside the head.
            for (float low : { bounds.low.x, bounds.low.y, bounds.low.z })
                EXPECT_LT (low, 0.0f);
            for (float high : { bounds.high.x, bounds.high.y, bounds.high.z })
                EXPECT_GT (high, 0.0f);
            // Nose to the front (+z), top up (+y), ears on both sides.
            EXPECT_GT (bounds.high.z, -bounds.low.z);
            EXPECT_GT (bounds.high.y, -bounds.low.y);
            // The head extends equally along +x and -x within 0.1 mm, so the ears sit
            // symmetrically.
            EXPECT_NEAR (bounds.high.x, -bounds.low.x, 1.0e-4f);

            // A normal counts as outward when it points away from the centroid. With integer
            // division, 1000 vertices need at least 950 outward normals.
            size_t outward = 0;
            for (const auto& v : head.vertices)
                outward += normalOf (v).dot (positionOf (v) - centroid) > 0.0f;
            EXPECT_GE (outward, head.vertices.size() * 95 / 100) << outward << " of " << head.vertices.size();
        }
    }

    TEST (SceneModels, LabelsLieFlatWithArrowsOfTheirLength)
    {
        for (int metres = 1; metres <= 5; ++metres)
        {
            SCOPED_TRACE (metres);
            const std::string text = readText ("label_" + std::to_string (metres) + "m.obj");
            const auto meshes = sonarith::scene::buildObjShapeMeshes (text.c_str());
            ASSERT_EQ (meshes.size(), 2u);

            Bounds textBounds, arrowBounds;
            for (size_t m = 0; m < 2; ++m)
            {
                const ObjMesh& mesh = meshes[m];
                ASSERT_FALSE (mesh.indices.empty());
                for (const auto& v : mesh.vertices)
                {
                    // The exact comparisons require every label vertex to lie exactly in y = 0
                    // with a normal of exactly +y.
                    EXPECT_EQ (v.position[1], 0.0f);
                    EXPECT_TRUE (scene_test::near (normalOf (v), { 0, 1, 0 }, 0.0f));
                    (m == 0 ? textBounds : arrowBounds).add (positionOf (v));
                }
                // Every triangle faces +y, so culling keeps it when seen from above.
                for (size_t i = 0; i < mesh.indices.size(); i += 3)
                {
                    const Vec3 a = positionOf (mesh.vertices[mesh.indices[i]]);
                    const Vec3 b = positionOf (mesh.vertices[mesh.indices[i + 1]]);
                    const Vec3 c = positionOf (mesh.vertices[mesh.indices[i + 2]]);
                    // A positive y in the cross product means the corners run counterclockwise
                    // when seen from +y.
                    EXPECT_GT ((b - a).cross (c - a).y, 0.0f) << "triangle " << i / 3 << " of " << mesh.name;
                }
            }

            const float n = (float) metres;
            // For a 3 m label the arrow runs from x = 0.12 to 2.94, is centred on z = 0, and
            // reaches less than 0.3 to either side.
            EXPECT_NEAR (arrowBounds.low.x, 0.04f * n, 1.0e-5f);
            EXPECT_NEAR (arrowBounds.high.x, 0.98f * n, 1.0e-5f);
            EXPECT_NEAR (arrowBounds.low.z, -arrowBounds.high.z, 1.0e-5f);
            EXPECT_LT (arrowBounds.high.z, 0.1f * n);
            // The text stands above the arrow (towards -z), within its length.
            EXPECT_LT (textBounds.high.z, arrowBounds.low.z);
            EXPECT_GT (textBounds.low.x, arrowBounds.low.x);
            EXPECT_LT (textBounds.high.x, arrowBounds.high.x);
        }
    }

} // namespace
