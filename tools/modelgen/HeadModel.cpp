// The head: each grid point lies on an ellipsoid, moved along its direction
// by smooth bumps (nose, ears, brow, chin) and dents (eye sockets), with the
// jaw narrowed below the ears. The direction of grid point (ring, segment) is
// (sin t sin p, cos t, sin t cos p) with t = pi ring / rings from the top and
// p = 2 pi segment / segments from the front (+z) towards +x.
#include "Models.h"

#include <cmath>
#include <vector>

namespace modelgen
{

    namespace
    {
        constexpr double pi = 3.14159265358979323846;

        // Semi-axes and centre of the ellipsoid, metres.
        constexpr Point semiAxes { 0.075, 0.105, 0.095 };
        constexpr Point centre { 0.0, 0.015, 0.005 };

        // A bump on the unit sphere of directions: amplitude (metres, negative
        // for a dent) times a Gaussian of the distance from a centre direction,
        // with its own width along each axis.
        struct Feature
        {
            Point direction;
            Point width;
            double amplitude;
        };

        Point unit (Point p)
        {
            const double length = std::sqrt (p.x * p.x + p.y * p.y + p.z * p.z);
            return { p.x / length, p.y / length, p.z / length };
        }

        const std::vector<Feature>& features()
        {
            static const std::vector<Feature> list {
                { unit ({ 0.0, -0.12, 1.0 }), { 0.11, 0.18, 0.2 }, 0.022 },  // nose
                { unit ({ 1.0, -0.05, -0.05 }), { 0.3, 0.2, 0.13 }, 0.012 }, // ears
                { unit ({ -1.0, -0.05, -0.05 }), { 0.3, 0.2, 0.13 }, 0.012 },
                { unit ({ 0.0, 0.28, 0.96 }), { 0.35, 0.07, 0.2 }, 0.006 }, // brow ridge
                { unit ({ 0.33, 0.12, 0.94 }), { 0.1, 0.1, 0.1 }, -0.008 }, // eye sockets
                { unit ({ -0.33, 0.12, 0.94 }), { 0.1, 0.1, 0.1 }, -0.008 },
                { unit ({ 0.0, -0.62, 0.78 }), { 0.15, 0.15, 0.15 }, 0.008 }, // chin
            };
            return list;
        }

        double smoothStep (double edge0, double edge1, double x)
        {
            const double t = std::fmin (std::fmax ((x - edge0) / (edge1 - edge0), 0.0), 1.0);
            return t * t * (3.0 - 2.0 * t);
        }

        Point surfacePoint (Point u)
        {
            double bump = 0.0;
            for (const Feature& f : features())
            {
                const double dx = (u.x - f.direction.x) / f.width.x;
                const double dy = (u.y - f.direction.y) / f.width.y;
                const double dz = (u.z - f.direction.z) / f.width.z;
                bump += f.amplitude * std::exp (-0.5 * (dx * dx + dy * dy + dz * dz));
            }
            // The jaw narrows towards the chin.
            const double jaw = 1.0 - 0.16 * smoothStep (-0.1, -0.85, u.y);
            return { centre.x + (semiAxes.x * jaw + bump) * u.x, centre.y + (semiAxes.y + bump) * u.y,
                     centre.z + (semiAxes.z + bump) * u.z };
        }
    } // namespace

    ObjWriter makeHead (const std::string& objectName, int rings, int segments)
    {
        ObjWriter obj;
        obj.beginObject (objectName);

        const int top = obj.addVertex (surfacePoint ({ 0.0, 1.0, 0.0 }));
        std::vector<std::vector<int>> ring ((size_t) rings + 1);
        for (int i = 1; i < rings; ++i)
        {
            const double t = pi * i / rings;
            for (int j = 0; j < segments; ++j)
            {
                const double p = 2.0 * pi * j / segments;
                ring[(size_t) i].push_back (obj.addVertex (
                        surfacePoint ({ std::sin (t) * std::sin (p), std::cos (t), std::sin (t) * std::cos (p) })));
            }
        }
        const int bottom = obj.addVertex (surfacePoint ({ 0.0, -1.0, 0.0 }));

        // Going down a ring and across to the next segment (towards +x at the
        // front) is counter-clockwise seen from outside.
        for (int j = 0; j < segments; ++j)
        {
            const size_t a = (size_t) j, b = (size_t) ((j + 1) % segments);
            obj.addFace ({ top, ring[1][a], ring[1][b] });
            for (int i = 1; i + 1 < rings; ++i)
                obj.addFace (
                        { ring[(size_t) i][a], ring[(size_t) i + 1][a], ring[(size_t) i + 1][b], ring[(size_t) i][b] });
            obj.addFace ({ ring[(size_t) rings - 1][a], bottom, ring[(size_t) rings - 1][b] });
        }
        return obj;
    }

} // namespace modelgen
