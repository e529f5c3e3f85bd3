// States a host may hand back that the plug-in must keep as they are, value
// for value, with or without its window open: the table the processor and
// bundle tests restore. No JUCE.
#pragma once

#include "tests/support/ParameterTable.h"

#include <map>
#include <string>
#include <vector>

namespace qev::test
{

    struct RestoredStateCase
    {
        std::string what;
        std::map<std::string, double> values; // by ID; the other parameters keep their defaults
    };

    // Coordinate sets that disagree, the spherical set alone changed, a
    // position outside the room, boosts on with other bands, bass on with
    // flat bands, every parameter at its minimum and at its maximum.
    inline const std::vector<RestoredStateCase>& restoredStateCases()
    {
        static const std::vector<RestoredStateCase> cases = []
        {
            std::map<std::string, double> minimum, maximum;
            for (const auto& row : parameterTable())
            {
                minimum[row.id] = row.min;
                maximum[row.id] = row.max;
            }
            return std::vector<RestoredStateCase> {
                { "coordinate sets that disagree",
                  { { "x", 1.25 },
                    { "y", 0.5 },
                    { "z", 3 },
                    { "azimuth", -120 },
                    { "elevation", 10 },
                    { "distance", 7 } } },
                { "only the spherical set differs from the defaults", { { "azimuth", 45 }, { "distance", 3.5 } } },
                { "a position outside the room", { { "width", 4 }, { "x", 100 }, { "y", -50 }, { "z", 150 } } },
                { "boosts on with other bands",
                  { { "trebleBoost", 1 },
                    { "bassBoost", 1 },
                    { "eq_band_1", 7 },
                    { "eq_band_4", -3 },
                    { "eq_band_8", 0 },
                    { "eq_band_10", 12 } } },
                { "bass on with the bands flat", { { "bassBoost", 1 } } },
                { "every parameter at its minimum", minimum },
                { "every parameter at its maximum", maximum },
            };
        }();
        return cases;
    }

} // namespace qev::test
