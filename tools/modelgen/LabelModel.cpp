// A distance label: "<n> m" in stroke glyphs above an arrow of n metres.
// Glyphs are polylines in a box one unit high (x to the right, y up); each
// segment is thickened into a rectangle of two triangles. The label's plane
// is y = 0: glyph x goes to +x and glyph up to -z.
#include "Models.h"

#include <cmath>
#include <map>
#include <utility>
#include <stdexcept>
#include <vector>

namespace modelgen
{

    namespace
    {
        struct GlyphPoint
        {
            double x, y;
        };

        using Stroke = std::vector<GlyphPoint>;

        struct Glyph
        {
            double advance;
            std::vector<Stroke> strokes;
        };

        const std::map<char, Glyph>& glyphs()
        {
            static const std::map<char, Glyph> table {
                { '1', { 0.55, { { { 0.1, 0.8 }, { 0.3, 1.0 }, { 0.3, 0.0 } }, { { 0.1, 0.0 }, { 0.5, 0.0 } } } } },
                { '2',
                  { 0.65,
                    { { { 0.05, 0.8 },
                        { 0.15, 0.95 },
                        { 0.3, 1.0 },
                        { 0.45, 0.95 },
                        { 0.55, 0.8 },
                        { 0.5, 0.62 },
                        { 0.05, 0.0 },
                        { 0.55, 0.0 } } } } },
                { '3',
                  { 0.65,
                    { { { 0.05, 0.9 },
                        { 0.2, 1.0 },
                        { 0.4, 1.0 },
                        { 0.55, 0.88 },
                        { 0.55, 0.66 },
                        { 0.4, 0.54 },
                        { 0.22, 0.54 } },
                      { { 0.4, 0.54 },
                        { 0.55, 0.42 },
                        { 0.55, 0.12 },
                        { 0.4, 0.0 },
                        { 0.2, 0.0 },
                        { 0.05, 0.1 } } } } },
                { '4', { 0.65, { { { 0.42, 0.0 }, { 0.42, 1.0 }, { 0.02, 0.3 }, { 0.58, 0.3 } } } } },
                { '5',
                  { 0.65,
                    { { { 0.55, 1.0 },
                        { 0.1, 1.0 },
                        { 0.07, 0.55 },
                        { 0.3, 0.62 },
                        { 0.48, 0.56 },
                        { 0.57, 0.4 },
                        { 0.55, 0.14 },
                        { 0.4, 0.0 },
                        { 0.18, 0.0 },
                        { 0.03, 0.1 } } } } },
                { 'm',
                  { 0.72,
                    { { { 0.05, 0.0 }, { 0.05, 0.6 } },
                      { { 0.05, 0.45 }, { 0.15, 0.58 }, { 0.25, 0.6 }, { 0.32, 0.5 }, { 0.32, 0.0 } },
                      { { 0.32, 0.45 }, { 0.42, 0.58 }, { 0.52, 0.6 }, { 0.6, 0.5 }, { 0.6, 0.0 } } } } },
                { ' ', { 0.3, {} } },
            };
            return table;
        }

        // A flat quad of the label as two triangles (q0, q1, q2) and (q0, q2, q3)
        // sharing their corners, wound to face +y.
        void addUpwardQuad (ObjWriter& obj, int normal, Point q0, Point q1, Point q2, Point q3)
        {
            const double up = (q1.z - q0.z) * (q2.x - q0.x) - (q1.x - q0.x) * (q2.z - q0.z);
            if (up < 0.0)
                std::swap (q1, q3);
            const int a = obj.addVertex (q0), b = obj.addVertex (q1), c = obj.addVertex (q2), d = obj.addVertex (q3);
            obj.addFace ({ a, b, c }, normal);
            obj.addFace ({ a, c, d }, normal);
        }

        // Where the text's glyph box goes in the label's plane.
        struct TextLayout
        {
            double left, baseline, height, thickness;

            Point place (GlyphPoint g, double originX) const
            {
                return { left + originX + g.x * height, 0.0, -(baseline + g.y * height) };
            }
        };

        double textWidth (const std::string& text)
        {
            double width = 0.0;
            for (char c : text)
                width += glyphs().at (c).advance;
            return width;
        }

        void addText (ObjWriter& obj, int normal, const std::string& text, const TextLayout& layout)
        {
            double x = 0.0;
            for (char c : text)
            {
                const Glyph& glyph = glyphs().at (c);
                for (const Stroke& stroke : glyph.strokes)
                    for (size_t k = 1; k < stroke.size(); ++k)
                    {
                        Point p0 = layout.place (stroke[k - 1], x), p1 = layout.place (stroke[k], x);
                        const double dx = p1.x - p0.x, dz = p1.z - p0.z;
                        const double length = std::sqrt (dx * dx + dz * dz);
                        // Ends reach half a thickness further, so that joints close.
                        const double ux = dx / length, uz = dz / length, h = 0.5 * layout.thickness;
                        p0 = { p0.x - ux * h, 0.0, p0.z - uz * h };
                        p1 = { p1.x + ux * h, 0.0, p1.z + uz * h };
                        const Point side { -uz * h, 0.0, ux * h };
                        const Point q0 { p0.x + side.x, 0.0, p0.z + side.z }, q1 { p1.x + side.x, 0.0, p1.z + side.z };
                        const Point q2 { p1.x - side.x, 0.0, p1.z - side.z }, q3 { p0.x - side.x, 0.0, p0.z - side.z };
                        addUpwardQuad (obj, normal, q0, q1, q2, q3);
                    }
                x += glyph.advance * layout.height;
            }
        }
    } // namespace

    ObjWriter makeDistanceLabel (int metres)
    {
        if (metres < 1 || metres > 5)
            throw std::invalid_argument ("labels exist for 1 to 5 metres");
        const double n = metres;
        ObjWriter obj;

        const std::string text = std::to_string (metres) + " m";
        const double height = 0.1 + 0.04 * n;
        const double width = textWidth (text) * height;
        obj.beginObject ("Text");
        const int textNormal = obj.addNormal ({ 0.0, 1.0, 0.0 });
        addText (obj, textNormal, text, { 0.51 * n - 0.5 * width, 0.04 + 0.02 * n, height, 0.09 * height });

        // The arrow: a shaft and a head along +x, centred on z = 0.
        const double start = 0.04 * n, tip = 0.98 * n;
        const double halfWidth = 0.01 + 0.004 * n, headLength = 0.08 + 0.03 * n, headHalfWidth = 2.5 * halfWidth;
        const double neck = tip - headLength;
        obj.beginObject ("ArrowHorizontal.001");
        const int arrowNormal = obj.addNormal ({ 0.0, 1.0, 0.0 });
        const int s0 = obj.addVertex ({ start, 0.0, -halfWidth });
        const int s1 = obj.addVertex ({ start, 0.0, halfWidth });
        const int s2 = obj.addVertex ({ neck, 0.0, halfWidth });
        const int s3 = obj.addVertex ({ neck, 0.0, -halfWidth });
        const int h0 = obj.addVertex ({ neck, 0.0, -headHalfWidth });
        const int h1 = obj.addVertex ({ neck, 0.0, headHalfWidth });
        const int h2 = obj.addVertex ({ tip, 0.0, 0.0 });
        // Counter-clockwise seen from +y: the (x, z) turn from +z to +x is positive.
        obj.addFace ({ s0, s1, s2 }, arrowNormal);
        obj.addFace ({ s0, s2, s3 }, arrowNormal);
        obj.addFace ({ h0, h1, h2 }, arrowNormal);
        return obj;
    }

} // namespace modelgen
