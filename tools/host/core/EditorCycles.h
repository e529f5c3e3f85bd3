// The open/close cycles of the host's editor command: what a host and a
// validator do around a window, each cycle drawn from a seed so that a
// failing order can be run again.
#pragma once

#include <cstdint>
#include <vector>

namespace sonarith::host
{

    struct EditorCycle
    {
        bool highResolution = false; // the size switch set before opening
        bool trebleBoost = false;    // set before opening
        bool bassBoost = false;
        bool restoreFirst = false; // random values, then the saved state restored, with the window closed
        bool probe = true;         // hasEditor() before the view is made
        bool randomWrites = false; // a thread writes random values to every parameter while it is open
        bool restoreWhileOpen = false;
        int openMs = 0; // how long the window stays open
    };

    // `count` cycles from `seed`; the same seed gives the same cycles.
    std::vector<EditorCycle> drawEditorCycles (int count, std::uint32_t seed);

} // namespace sonarith::host
