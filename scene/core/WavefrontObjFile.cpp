#include "WavefrontObjFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace sonarith::scene
{

    namespace
    {
        // The C library's white space in the C locale.
        bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

        std::string_view skipBlanks (std::string_view text)
        {
            size_t i = 0;
            while (i < text.size() && isBlank (text[i]))
                ++i;
            return text.substr (i);
        }

        std::string_view trimmed (std::string_view text)
        {
            text = skipBlanks (text);
            while (! text.empty() && isBlank (text.back()))
                text.remove_suffix (1);
            return text;
        }

        // True when text starts with token (case-sensitive) followed by white
        // space or the end; text then moves past the token and that white space.
        bool matchToken (std::string_view& text, std::string_view token)
        {
            if (text.size() < token.size() || text.compare (0, token.size(), token) != 0)
                return false;
            if (text.size() > token.size() && ! isBlank (text[token.size()]))
                return false;
            text = skipBlanks (text.substr (token.size()));
            return true;
        }

        // The first word of text, words being split at spaces and tabs.
        std::string firstWord (std::string_view text)
        {
            text = skipBlanks (text);
            size_t end = 0;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t')
                ++end;
            return std::string (text.substr (0, end));
        }

        // One decimal number from text (after white space), which moves past
        // its word (up to white space or a '#', which starts a comment). The
        // number is what the word begins with, as the C library reads one; a
        // word that begins with none, or whose number is not finite in float
        // range, reads 0. False when the word held anything else.
        bool readFloat (std::string_view& text, float& value)
        {
            value = 0.0f;
            text = skipBlanks (text);
            size_t end = 0;
            while (end < text.size() && ! isBlank (text[end]) && text[end] != '#')
                ++end;
            const std::string_view word = text.substr (0, end);
            text = text.substr (end);
            if (word.empty())
                return true;

            std::string_view digits = word;
            if (digits.front() == '+')
                digits.remove_prefix (1);
            if (digits.empty() || (digits.front() == '-' && word.front() == '+'))
                return false;
            double parsed = 0.0;
            const auto [stop, error] = std::from_chars (digits.data(), digits.data() + digits.size(), parsed,
                                                        std::chars_format::general);
            if (error != std::errc() || ! std::isfinite (parsed) || std::fabs (parsed) > (double) FLT_MAX)
                return false;
            value = (float) parsed;
            return stop == digits.data() + digits.size();
        }

        // count numbers from text into values (missing ones read 0); false
        // when one was malformed.
        bool readFloats (std::string_view text, float* values, int count)
        {
            bool wellFormed = true;
            for (int i = 0; i < count; ++i)
                wellFormed = readFloat (text, values[i]) && wellFormed;
            return wellFormed;
        }

        // One index field of a corner, read as the C library's atoi reads: an
        // optional sign and the digits after it, up to the first character
        // that is not a digit. The field runs on to the next '/', white space
        // or '#'; anything else in it makes it malformed.
        struct IndexField
        {
            bool present = false;   // the field is not empty
            bool malformed = false; // characters besides the number, or a number beyond int
            long long number = 0;   // 0 when the field begins with no digits
        };

        bool endsField (std::string_view text, size_t i)
        {
            return i >= text.size() || text[i] == '/' || isBlank (text[i]) || text[i] == '#';
        }

        IndexField readIndexField (std::string_view text, size_t& i)
        {
            IndexField field;
            field.present = ! endsField (text, i);
            bool negative = false;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            {
                negative = text[i] == '-';
                ++i;
            }
            bool digits = false;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            {
                digits = true;
                if (field.number <= INT_MAX)
                    field.number = field.number * 10 + (text[i] - '0');
                ++i;
            }
            field.malformed = field.present && (! digits || ! endsField (text, i));
            while (! endsField (text, i))
                ++i;
            if (field.number > INT_MAX)
            {
                field.malformed = true;
                field.number = 0;
            }
            if (negative)
                field.number = -field.number;
            return field;
        }

        // The 0-based element an OBJ number names among count elements read so
        // far: n > 0 is element n - 1, n < 0 counts back from the last one; -1
        // for 0 (an empty field, one without digits, a number beyond int) and
        // for a relative number that reaches before the first element. A
        // positive number may still name an element read later; the mesh is
        // checked when its group closes.
        int resolve (const IndexField& field, size_t count)
        {
            if (field.number == 0)
                return -1;
            if (field.number > 0)
                return (int) (field.number - 1);
            const long long element = (long long) count + field.number;
            return element >= 0 ? (int) element : -1;
        }

        bool endsCorner (std::string_view text, size_t i)
        {
            return i >= text.size() || isBlank (text[i]) || text[i] == '#';
        }

        template <typename Element>
        bool names (int index, const std::vector<Element>& elements)
        {
            return index >= 0 && (size_t) index < elements.size();
        }

        bool usable (Vec3 v) { return v.isFinite(); }
        bool usable (Vec2 v) { return std::isfinite (v.x) && std::isfinite (v.y); }

        // Material libraries are small; a larger or special file is read as empty.
        constexpr long long largestMaterialLibrary = 4 * 1024 * 1024;

        std::string readMaterialText (const std::string& path, bool& exists)
        {
            struct stat status
            {
            };
            exists = ::stat (path.c_str(), &status) == 0;
            if (! exists || ! S_ISREG (status.st_mode) || status.st_size > largestMaterialLibrary)
                return {};
            std::ifstream file (path, std::ios::binary);
            std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
            return file.bad() ? std::string() : text;
        }

        bool equalIgnoringCase (std::string_view a, std::string_view b)
        {
            return a.size() == b.size()
                    && std::equal (a.begin(), a.end(), b.begin(),
                                   [] (char x, char y)
                                   { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
        }
    } // namespace

    std::string WavefrontObjFile::Material::getExtraParameter (std::string_view key) const
    {
        for (const auto& [k, v] : extraParameters)
            if (equalIgnoringCase (k, key))
                return v;
        return {};
    }

    std::vector<std::string> WavefrontObjFile::splitLines (std::string_view text)
    {
        text = text.substr (0, std::min (text.size(), text.find ('\0')));
        std::vector<std::string> lines;
        if (text.empty())
            return lines;
        size_t start = 0;
        for (size_t i = 0;; ++i)
        {
            if (i == text.size())
            {
                lines.emplace_back (text.substr (start));
                return lines;
            }
            if (text[i] == '\n' || text[i] == '\r')
            {
                lines.emplace_back (text.substr (start, i - start));
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
    }

    WavefrontObjFile::Result WavefrontObjFile::parseObjText (std::string_view text)
    {
        return parseObjFile (splitLines (text));
    }

    WavefrontObjFile::Result WavefrontObjFile::parseObjFile (const std::vector<std::string>& lines)
    {
        fileMesh = {};
        faceGroup.clear();
        knownMaterials.clear();
        currentMaterial = {};
        groupName.clear();
        result = {};
        linesWithProblems.clear();

        for (size_t i = 0; i < lines.size(); ++i)
        {
            const int line = (int) i + 1;
            std::string_view rest = skipBlanks (lines[i]);

            if (matchToken (rest, "v"))
            {
                fileMesh.positions.push_back (readVector (rest, line, "malformed position"));
            }
            else if (matchToken (rest, "vn"))
            {
                fileMesh.normals.push_back (readVector (rest, line, "malformed normal"));
            }
            else if (matchToken (rest, "vt"))
            {
                float numbers[2];
                if (! readFloats (rest, numbers, 2))
                    noteProblem (line, "malformed texture coordinate");
                fileMesh.texCoords.push_back ({ numbers[0], numbers[1] });
            }
            else if (matchToken (rest, "f"))
            {
                readFace (rest, line);
            }
            else if (matchToken (rest, "usemtl"))
            {
                const std::string_view name = trimmed (rest);
                for (auto m = knownMaterials.rbegin(); m != knownMaterials.rend(); ++m)
                    if (m->name == name)
                    {
                        currentMaterial = *m;
                        break;
                    }
            }
            else if (matchToken (rest, "mtllib"))
            {
                readMaterialLibrary (trimmed (rest));
            }
            else if (matchToken (rest, "g") || matchToken (rest, "o"))
            {
                closeGroup();
                groupName = firstWord (rest);
            }
            // Everything else (comments, "s", lines, points, upper-case keywords) is not ours.
        }
        closeGroup();
        return result;
    }

    Vec3 WavefrontObjFile::readVector (std::string_view rest, int line, const char* problem)
    {
        float numbers[3];
        if (! readFloats (rest, numbers, 3))
            noteProblem (line, problem);
        return { numbers[0], numbers[1], numbers[2] };
    }

    // Corners: a position number alone, "v/t", "v//n" or "v/t/n", separated by
    // white space; a '#' ends the list. Each number stops at its first
    // character that is not a digit; whatever follows it up to the corner's
    // next '/' or end is skipped (and noted). A corner whose position number
    // names nothing keeps no position, so its triangles are dropped when the
    // group closes.
    void WavefrontObjFile::readFace (std::string_view rest, int line)
    {
        Face face;
        face.line = line;
        size_t i = 0;
        for (;;)
        {
            while (i < rest.size() && isBlank (rest[i]))
                ++i;
            if (endsCorner (rest, i))
                break;

            TripleIndex corner;
            const IndexField position = readIndexField (rest, i);
            IndexField texture, normal;
            if (i < rest.size() && rest[i] == '/')
            {
                ++i;
                if (i < rest.size() && rest[i] == '/')
                {
                    ++i;
                    normal = readIndexField (rest, i);
                }
                else
                {
                    texture = readIndexField (rest, i);
                    if (i < rest.size() && rest[i] == '/')
                    {
                        ++i;
                        normal = readIndexField (rest, i);
                    }
                }
            }

            bool malformed = position.malformed || texture.malformed || normal.malformed;
            if (! endsCorner (rest, i))
            {
                // More fields than three: the rest of the corner is not ours.
                malformed = true;
                while (! endsCorner (rest, i))
                    ++i;
            }
            if (malformed)
                noteProblem (line, "malformed corner");

            corner.vertexIndex = resolve (position, fileMesh.positions.size());
            corner.textureIndex = resolve (texture, fileMesh.texCoords.size());
            corner.normalIndex = resolve (normal, fileMesh.normals.size());
            if (corner.vertexIndex < 0 || (texture.present && corner.textureIndex < 0)
                || (normal.present && corner.normalIndex < 0))
                noteProblem (line, "corner number names nothing");
            face.corners.push_back (corner);
        }
        faceGroup.push_back (std::move (face));
    }

    std::uint32_t WavefrontObjFile::IndexMap::getIndexFor (TripleIndex corner, Mesh& target, const Mesh& source)
    {
        const auto found = seen.find (corner.vertexIndex);
        if (found != seen.end())
            return found->second;

        const auto index = (std::uint32_t) target.positions.size();
        target.positions.push_back (source.positions[(size_t) corner.vertexIndex]);
        if (names (corner.normalIndex, source.normals) && usable (source.normals[(size_t) corner.normalIndex]))
        {
            // Normals stand beside their positions: the vertices before this
            // one that had none hold the zero vector.
            target.normals.resize (index);
            target.normals.push_back (source.normals[(size_t) corner.normalIndex]);
        }
        if (names (corner.textureIndex, source.texCoords) && usable (source.texCoords[(size_t) corner.textureIndex]))
            target.texCoords.push_back (source.texCoords[(size_t) corner.textureIndex]);
        seen.emplace (corner.vertexIndex, index);
        return index;
    }

    WavefrontObjFile::Shape WavefrontObjFile::parseFaceGroup (const Mesh& source, const std::vector<Face>& faces,
                                                              const Material& material, const std::string& name)
    {
        Shape shape;
        shape.name = name;
        shape.material = material;
        IndexMap indexMap;
        const auto hasPosition = [&source] (const TripleIndex& corner) {
            return names (corner.vertexIndex, source.positions)
                    && usable (source.positions[(size_t) corner.vertexIndex]);
        };

        for (const Face& face : faces)
        {
            // A fan around the first corner: (0, k - 1, k) for k = 2 .. corners - 1.
            for (size_t k = 2; k < face.corners.size(); ++k)
            {
                const TripleIndex& a = face.corners[0];
                const TripleIndex& b = face.corners[k - 1];
                const TripleIndex& c = face.corners[k];
                if (! hasPosition (a) || ! hasPosition (b) || ! hasPosition (c))
                {
                    ++result.droppedTriangles;
                    if (result.firstProblem.empty())
                        result.firstProblem = "line " + std::to_string (face.line)
                                + ": triangle with a corner that names no vertex dropped";
                    continue;
                }
                for (const TripleIndex* corner : { &a, &b, &c })
                {
                    // A texture or normal number that names nothing leaves the corner without one.
                    if ((corner->textureIndex >= 0 && ! names (corner->textureIndex, source.texCoords))
                        || (corner->normalIndex >= 0 && ! names (corner->normalIndex, source.normals)))
                        noteProblem (face.line, "corner number names nothing");
                    shape.mesh.indices.push_back (indexMap.getIndexFor (*corner, shape.mesh, source));
                }
            }
        }
        if (! shape.mesh.normals.empty())
            shape.mesh.normals.resize (shape.mesh.positions.size());
        return shape;
    }

    void WavefrontObjFile::closeGroup()
    {
        if (faceGroup.empty())
            return;
        shapes.push_back (parseFaceGroup (fileMesh, faceGroup, currentMaterial, groupName));
        faceGroup.clear();
    }

    void WavefrontObjFile::readMaterialLibrary (std::string_view name)
    {
        // A text from memory names no folder to look in.
        if (sourceFile.empty() || name.empty())
            return;
        const size_t slash = sourceFile.find_last_of ('/');
        const std::string folder = slash == std::string::npos ? std::string() : sourceFile.substr (0, slash + 1);
        bool exists = false;
        const std::string text = readMaterialText (folder + std::string (name), exists);
        if (exists)
            knownMaterials = parseMaterialLibrary (splitLines (text));
    }

    void WavefrontObjFile::noteProblem (int line, const std::string& what)
    {
        if (! linesWithProblems.insert (line).second)
            return;
        result.problemLines = (int) linesWithProblems.size();
        if (result.firstProblem.empty())
            result.firstProblem = "line " + std::to_string (line) + ": " + what;
    }

    std::vector<WavefrontObjFile::Material> WavefrontObjFile::parseMaterialLibrary (
            const std::vector<std::string>& lines)
    {
        std::vector<Material> materials;
        Material working;
        const auto readColour = [] (std::string_view rest, Vec3& colour)
        {
            float numbers[3];
            if (readFloats (rest, numbers, 3))
                colour = { numbers[0], numbers[1], numbers[2] };
        };
        const auto readOne = [] (std::string_view rest, float& value)
        {
            float number = 0.0f;
            if (readFloats (rest, &number, 1))
                value = number;
        };

        for (const std::string& text : lines)
        {
            std::string_view rest = skipBlanks (text);
            if (matchToken (rest, "newmtl"))
            {
                materials.push_back (working);
                working.name = std::string (trimmed (rest));
            }
            else if (matchToken (rest, "Ka"))
                readColour (rest, working.ambientColour);
            else if (matchToken (rest, "Kd"))
                readColour (rest, working.diffuseColour);
            else if (matchToken (rest, "Ks"))
                readColour (rest, working.specularColour);
            else if (matchToken (rest, "Kt"))
                readColour (rest, working.transmissionColour);
            else if (matchToken (rest, "Ke"))
                readColour (rest, working.emissiveColour);
            else if (matchToken (rest, "Ni"))
                readOne (rest, working.opticalDensity);
            else if (matchToken (rest, "Ns"))
                readOne (rest, working.specularExponent);
            else if (matchToken (rest, "map_Ka"))
                working.ambientMap = std::string (trimmed (rest));
            else if (matchToken (rest, "map_Kd"))
                working.diffuseMap = std::string (trimmed (rest));
            else if (matchToken (rest, "map_Ks"))
                working.specularMap = std::string (trimmed (rest));
            else if (matchToken (rest, "map_Ns"))
                working.exponentMap = std::string (trimmed (rest));
            else
            {
                const std::string key = firstWord (rest);
                std::string_view after = skipBlanks (rest);
                after = after.substr (std::min (after.size(), key.size()));
                const std::string value = firstWord (after);
                if (key.empty() || value.empty())
                    continue;
                auto& extras = working.extraParameters;
                const auto same
                        = std::find_if (extras.begin(), extras.end(),
                                        [&key] (const auto& entry) { return equalIgnoringCase (entry.first, key); });
                if (same != extras.end())
                    same->second = value;
                else
                    extras.emplace_back (key, value);
            }
        }
        materials.push_back (working);
        return materials;
    }

} // namespace sonarith::scene
