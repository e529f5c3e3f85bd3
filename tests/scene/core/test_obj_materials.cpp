// Material libraries named by "mtllib" and chosen by "usemtl".
#include "scene/core/WavefrontObjFile.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

    using sonarith::scene::WavefrontObjFile;
    using scene_test::near;
    namespace fs = std::filesystem;

    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";

    class ObjMaterials : public testing::Test
    {
    protected:
        fs::path folder;

        void SetUp() override
        {
            folder = fs::temp_directory_path()
                    / ("sonarith_obj_materials_" + std::to_string (::testing::UnitTest::GetInstance()->random_seed())
                       + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all (folder);
            fs::create_directories (folder);
        }

        void TearDown() override { fs::remove_all (folder); }

        void write (const std::string& name, const std::string& text)
        {
            std::ofstream (folder / name, std::ios::binary) << text;
        }

        // Reads text as the file model.obj of the test's folder.
        WavefrontObjFile readBesideLibrary (const std::string& text)
        {
            WavefrontObjFile reader;
            reader.sourceFile = (folder / "model.obj").string();
            reader.parseObjText (text);
            return reader;
        }
    };

    TEST_F (ObjMaterials, LaterMaterialsStartFromTheirPredecessor)
    {
        const auto materials = WavefrontObjFile::parseMaterialLibrary (WavefrontObjFile::splitLines (
                "Ns 5\nnewmtl red\nKd 1 0 0\nNi 1.5\nmap_Kd  red.png \nillum 2\nnewmtl blue\nKd 0 0 1\nILLUM 3\n"));
        ASSERT_EQ (materials.size(), 3u);
        // The unnamed material as it stood before the first "newmtl".
        EXPECT_EQ (materials[0].name, "");
        EXPECT_FLOAT_EQ (materials[0].specularExponent, 5.0f);
        EXPECT_EQ (materials[1].name, "red");
        EXPECT_TRUE (near (materials[1].diffuseColour, { 1, 0, 0 }, 0.0f));
        EXPECT_FLOAT_EQ (materials[1].opticalDensity, 1.5f);
        EXPECT_EQ (materials[1].diffuseMap, "red.png");
        EXPECT_EQ (materials[1].getExtraParameter ("illum"), "2");
        // "blue" carries over what "red" had and replaces the parameter whose key
        // matches ignoring case.
        EXPECT_EQ (materials[2].name, "blue");
        EXPECT_TRUE (near (materials[2].diffuseColour, { 0, 0, 1 }, 0.0f));
        EXPECT_FLOAT_EQ (materials[2].specularExponent, 5.0f);
        EXPECT_EQ (materials[2].diffuseMap, "red.png");
        EXPECT_EQ (materials[2].getExtraParameter ("Illum"), "3");
        EXPECT_EQ (materials[2].extraParameters.size(), 1u);
    }

    TEST_F (ObjMaterials, UsemtlTakesTheLastMaterialOfThatName)
    {
        write ("lib.mtl", "newmtl shiny\nNs 10\nnewmtl shiny\nNs 20\nnewmtl dull\nNs 2\n");
        const auto reader = readBesideLibrary ("mtllib lib.mtl\n" + triangle
                                               + "o a\nusemtl shiny\nf 1 2 3\n"
                                                 "o b\nusemtl missing\nf 1 2 3\n"
                                                 "o c\nusemtl dull\nf 1 2 3\n");
        ASSERT_EQ (reader.shapes.size(), 3u);
        EXPECT_EQ (reader.shapes[0].material.name, "shiny");
        EXPECT_FLOAT_EQ (reader.shapes[0].material.specularExponent, 20.0f);
        // An unknown name keeps the current material.
        EXPECT_EQ (reader.shapes[1].material.name, "shiny");
        EXPECT_FLOAT_EQ (reader.shapes[2].material.specularExponent, 2.0f);
    }

    TEST_F (ObjMaterials, MissingLibraryKeepsTheKnownMaterials)
    {
        write ("lib.mtl", "newmtl first\nNs 7\n");
        const auto reader
                = readBesideLibrary ("mtllib lib.mtl\nmtllib absent.mtl\n" + triangle + "usemtl first\nf 1 2 3\n");
        ASSERT_EQ (reader.shapes.size(), 1u);
        EXPECT_EQ (reader.shapes[0].material.name, "first");
        EXPECT_FLOAT_EQ (reader.shapes[0].material.specularExponent, 7.0f);
    }

    TEST_F (ObjMaterials, TextFromMemoryLooksUpNoFile)
    {
        // Without a source file there is no folder: no file of that name is
        // opened anywhere, wherever the process runs.
        write ("lib.mtl", "newmtl found\n");
        const fs::path previous = fs::current_path();
        fs::current_path (folder);
        WavefrontObjFile reader;
        reader.parseObjText ("mtllib lib.mtl\n" + triangle + "usemtl found\nf 1 2 3\n");
        fs::current_path (previous);
        ASSERT_EQ (reader.shapes.size(), 1u);
        EXPECT_EQ (reader.shapes[0].material.name, "");
    }

    TEST_F (ObjMaterials, FoldersAndDevicesReadAsEmptyLibraries)
    {
        fs::create_directories (folder / "sub.mtl");
        write ("lib.mtl", "newmtl first\n");
        for (const std::string& library :
             { std::string ("sub.mtl"), std::string ("/dev/zero"), std::string ("/dev/urandom") })
        {
            SCOPED_TRACE (library);
            // A device that never ends (or a folder) is no library: it reads as
            // empty, the parse goes on.
            const std::string name = library.front() == '/' ? fs::relative (library, folder).string() : library;
            const auto reader = readBesideLibrary ("mtllib lib.mtl\nmtllib " + name + "\n" + triangle
                                                   + "usemtl first\nf 1 2 3\n");
            ASSERT_EQ (reader.shapes.size(), 1u);
            // The empty library replaced the known materials with the unnamed one.
            EXPECT_EQ (reader.shapes[0].material.name, "");
        }
    }

} // namespace
