/*
 * Builds one OBJ text in memory as calls arrive. beginObject opens a new tally. addVertex and
 * addNormal append lines and return running file-wide numbers. addFace checks each corner against
 * those counters before writing it, and records the counts the manifest reads. Faces need an
 * earlier beginObject, and each object gets one "s off" line just before its first face.
 */
#include "ObjWriter.h"

#include <cstdio>
#include <stdexcept>

namespace modelgen
{

    namespace
    {
        // Six decimals, never "-0.000000".
        std::string number (double value)
        {
            char text[64];
            std::snprintf (text, sizeof text, "%.6f", value);
            std::string s (text);
            // snprintf prints tiny negatives such as -0.0000001 as "-0.000000", so this folds them
            // to zero.
            if (s == "-0.000000")
                s = "0.000000";
            return s;
        }
    } // namespace

    void ObjWriter::beginObject (const std::string& name)
    {
        out += "o " + name + "\n";
        smoothingWritten = false;
        objectCounts.push_back ({ name, 0, 0, {} });
    }

    void ObjWriter::writeTriple (char kind, Point p)
    {
        out += kind == 'v' ? "v " : "vn ";
        out += number (p.x) + " " + number (p.y) + " " + number (p.z) + "\n";
    }

    int ObjWriter::addVertex (Point p)
    {
        writeTriple ('v', p);
        return ++positions;
    }

    int ObjWriter::addNormal (Point n)
    {
        writeTriple ('n', n);
        return ++normals;
    }

    void ObjWriter::addFace (const std::vector<int>& vertices, int normal)
    {
        if (objectCounts.empty() || vertices.size() < 3 || vertices.size() > 4)
            throw std::logic_error ("faces need an object and three or four corners");
        if (! smoothingWritten)
        {
            out += "s off\n";
            smoothingWritten = true;
        }
        out += "f";
        for (int v : vertices)
        {
            // Normal 0 means none. A corner naming a position or normal not yet written throws
            // partway, leaving "f" half written in the text.
            if (v < 1 || v > positions || normal < 0 || normal > normals)
                throw std::logic_error ("face corner names no written position or normal");
            out += " " + std::to_string (v);
            if (normal > 0)
                out += "//" + std::to_string (normal);
            objectCounts.back().usedVertices.insert (v);
        }
        out += "\n";
        (vertices.size() == 3 ? objectCounts.back().triangles : objectCounts.back().quads) += 1;
    }

} // namespace modelgen
