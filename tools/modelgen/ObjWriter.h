// Writes one Wavefront OBJ text the way the scene's models are laid out: per
// object an "o" line, its "v" and "vn" lines, one "s off" line, then its
// faces; numbers run across the whole file; every line ends in a line feed.
// It also counts what it wrote, for the generator's manifest.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

namespace modelgen
{

    struct Point
    {
        double x = 0.0, y = 0.0, z = 0.0;
    };

    class ObjWriter
    {
    public:
        struct ObjectCounts
        {
            std::string name;
            int triangles = 0;
            int quads = 0;
            std::set<int> usedVertices; // file-wide numbers of the positions its faces use
        };

        // Starts an object: its "o" line. Vertices and normals follow, then faces.
        void beginObject (const std::string& name);

        // The file-wide number (from 1) of the new position or normal.
        int addVertex (Point p);
        int addNormal (Point n);

        // A face of three or four corners: position numbers alone, or each with
        // the same normal number ("v//n"). The first face of an object writes its
        // "s off" line.
        void addFace (const std::vector<int>& vertices, int normal = 0);

        const std::string& text() const { return out; }
        int positionCount() const { return positions; }
        int normalCount() const { return normals; }
        const std::vector<ObjectCounts>& objects() const { return objectCounts; }

    private:
        std::string out;
        int positions = 0, normals = 0;
        bool smoothingWritten = false;
        std::vector<ObjectCounts> objectCounts;

        void writeTriple (char kind, Point p);
    };

} // namespace modelgen
