// The scene's reader of Wavefront OBJ texts (and of the MTL material
// libraries they may name): positions, normals, texture coordinates, faces
// of any number of corners, object and group names. The text is split into
// one mesh per object or group; each mesh numbers its own vertices from 0 and
// turns polygons into triangle fans around their first corner.
//
// Numbers are read as the format's text is written: a number is what its
// word begins with (a word that begins with none, or whose number is not
// finite in float range, reads 0, and its vertex stays), and a corner's
// number stops at its first character that is not a digit ("2x" is vertex 2).
//
// Outside bytes are read defensively: every index of a result mesh names one
// of its vertices. A corner that names no vertex (0, a relative number that
// reaches before the first "v" line, a number past the last one or beyond
// int) drops each triangle it belongs to; relative (negative) numbers count
// back from the last line of their kind read so far, as the format defines;
// a '#' ends the corner list. Every such problem, and every malformed number
// or corner, is counted in the Result, whose first problem names its line.
#pragma once

#include "SceneMaths.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonarith::scene
{

    class WavefrontObjFile
    {
    public:
        // One face corner: 0-based numbers of its position, texture coordinate
        // and normal, -1 where the corner gives none.
        struct TripleIndex
        {
            int vertexIndex = -1;
            int textureIndex = -1;
            int normalIndex = -1;
        };

        struct Face
        {
            std::vector<TripleIndex> corners;
            int line = 0; // 1-based line of the text, for the problem report
        };

        struct Mesh
        {
            std::vector<Vec3> positions;
            // Empty when no corner gives a normal; otherwise one per position,
            // the zero vector where the position's first corner gives none.
            std::vector<Vec3> normals;
            std::vector<Vec2> texCoords;
            std::vector<std::uint32_t> indices; // three per triangle, into the arrays above
        };

        struct Material
        {
            std::string name;
            Vec3 ambientColour, diffuseColour, specularColour, transmissionColour, emissiveColour;
            float specularExponent = 1.0f;
            float opticalDensity = 0.0f;
            std::string ambientMap, diffuseMap, specularMap, exponentMap;
            std::vector<std::pair<std::string, std::string>> extraParameters; // keys compared ignoring case

            // The value of an extra parameter, its key matched ignoring case; empty when absent.
            std::string getExtraParameter (std::string_view key) const;
        };

        // One result mesh.
        struct Shape
        {
            std::string name;
            Mesh mesh;
            Material material;
        };

        // What a parse met besides well-formed lines. The meshes hold every
        // triangle whose corners all name vertices, whatever else the text held.
        struct Result
        {
            int problemLines = 0;     // lines with a malformed number, corner or index
            int droppedTriangles = 0; // triangles with a corner that names no vertex
            std::string firstProblem; // "line N: what", empty when there was none

            bool wasOk() const { return problemLines == 0 && droppedTriangles == 0; }
        };

        // The meshes, in the order in which they end in the text.
        std::vector<Shape> shapes;

        // The file the text came from. Empty for a text from memory, which names
        // no folder: then no material library is looked up.
        std::string sourceFile;

        // Splits text into lines (at "\n", "\r\n" or "\r"; a NUL byte ends the
        // text) and parses them. Meshes are appended to shapes.
        Result parseObjText (std::string_view text);
        Result parseObjFile (const std::vector<std::string>& lines);

        // Lines as the OBJ and MTL readers see them.
        static std::vector<std::string> splitLines (std::string_view text);

        // The materials of an MTL text. The first entry is the unnamed material
        // as it stood before the first "newmtl"; each "newmtl" starts from a copy
        // of the previous material's values.
        static std::vector<Material> parseMaterialLibrary (const std::vector<std::string>& lines);

    private:
        // The vertices a mesh has taken so far, keyed by position number alone:
        // the first corner that uses a position fixes its normal and texture
        // coordinate.
        struct IndexMap
        {
            std::map<int, std::uint32_t> seen;

            std::uint32_t getIndexFor (TripleIndex corner, Mesh& target, const Mesh& source);
        };

        // The file-wide lists every corner number refers to.
        Mesh fileMesh;
        std::vector<Face> faceGroup;
        std::vector<Material> knownMaterials;
        Material currentMaterial;
        std::string groupName;
        Result result;
        std::set<int> linesWithProblems;

        Shape parseFaceGroup (const Mesh& source, const std::vector<Face>& faces, const Material& material,
                              const std::string& name);
        void closeGroup();
        Vec3 readVector (std::string_view rest, int line, const char* problem);
        void readFace (std::string_view rest, int line);
        void readMaterialLibrary (std::string_view name);
        void noteProblem (int line, const std::string& what);
    };

} // namespace sonarith::scene
