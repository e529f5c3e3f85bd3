// Writes the scene's seven models into a folder, with a manifest of what
// each holds (read by the model tests):
//   sonarith-modelgen <output folder>
// head.obj ("head", coarse), head_scaled.obj ("head_scaled", fine) and
// label_1m.obj .. label_5m.obj (the distance labels).
#include "Models.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

    // Binary mode keeps the writer's line feeds unchanged on every platform.
    bool writeFile (const std::string& path, const std::string& text)
    {
        std::ofstream file (path, std::ios::binary);
        file << text;
        // Closing before the check lets a failed flush show in the stream state.
        file.close();
        if (! file)
            std::fprintf (stderr, "sonarith-modelgen: cannot write %s\n", path.c_str());
        return static_cast<bool> (file);
    }

    // One "model" line per file and one "object" line per object.
    std::string manifestLines (const std::string& fileName, const modelgen::ObjWriter& obj)
    {
        // One "model" line per file, then one "object" line per object in the order the objects
        // began.
        std::string lines = "model " + fileName + " positions " + std::to_string (obj.positionCount()) + " normals "
                + std::to_string (obj.normalCount()) + "\n";
        for (const auto& object : obj.objects())
            lines += "object " + fileName + " " + object.name + " triangles " + std::to_string (object.triangles)
                    + " quads " + std::to_string (object.quads) + " vertices "
                    + std::to_string (object.usedVertices.size()) + " indices "
                    + std::to_string (3 * object.triangles + 6 * object.quads) + "\n";
        return lines;
    }

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: sonarith-modelgen <output folder>\n");
        // Usage errors exit with 2, and write or build failures with 1.
        return 2;
    }
    const std::string folder = argv[1];

    try
    {
        // Every model is built before anything is written, so a generator that throws leaves the
        // folder untouched.
        std::vector<std::pair<std::string, modelgen::ObjWriter>> models;
        // The coarse head uses 32 rings by 36 segments, and the fine one 62 by 64.
        models.emplace_back ("head.obj", modelgen::makeHead ("head", 32, 36));
        models.emplace_back ("head_scaled.obj", modelgen::makeHead ("head_scaled", 62, 64));
        for (int metres = 1; metres <= 5; ++metres)
            models.emplace_back ("label_" + std::to_string (metres) + "m.obj", modelgen::makeDistanceLabel (metres));

        std::string manifest = "# Written by sonarith-modelgen: the counts of every generated model.\n"
                               "# model <file> positions <v lines> normals <vn lines>\n"
                               "# object <file> <name> triangles <n> quads <n> vertices <distinct positions used> "
                               "indices <triangle list length>\n";
        for (const auto& [name, obj] : models)
        {
            // The first failed write stops the run with 1. Files already written stay, and no
            // manifest is written.
            if (! writeFile (folder + "/" + name, obj.text()))
                return 1;
            manifest += manifestLines (name, obj);
        }
        // The manifest comes last, only after all seven models were written.
        return writeFile (folder + "/models.manifest", manifest) ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        // Errors from the ObjWriter checks or the generators end here with exit code 1.
        std::fprintf (stderr, "sonarith-modelgen: %s\n", e.what());
        return 1;
    }
}
