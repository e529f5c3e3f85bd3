/*
 * Each editor cycle is drawn from one seeded generator, one bit for each switch and then a window
 * time, so that a seed gives the same run again.
 */
#include "EditorCycles.h"

#include "TestSignals.h"

namespace sonarith::host
{

    std::vector<EditorCycle> drawEditorCycles (int count, std::uint32_t seed)
    {
        SeededRandom random (seed);
        auto coin = [&random] { return (random.next() & 1u) != 0; };
        std::vector<EditorCycle> cycles;

        for (int i = 0; i < count; ++i)
        {
            // The draws happen in field order, so reordering them changes the cycles that any
            // recorded seed gives.
            EditorCycle c;
            c.highResolution = coin();
            c.trebleBoost = coin();
            c.bassBoost = coin();
            c.restoreFirst = coin();
            c.probe = coin();
            c.randomWrites = coin();
            c.restoreWhileOpen = coin();
            c.openMs = random.nextInRange (0, 400);
            cycles.push_back (c);
        }

        return cycles;
    }

} // namespace sonarith::host
