// The sequence of block sizes a render hands the plug-in: fixed, a cycled
// pattern or seeded random sizes, each block cut short where a parameter
// change falls so that the change starts exactly at its sample.
#pragma once

#include "CommandLine.h"
#include "TestSignals.h"

#include <cstdint>
#include <vector>

namespace sonarith::host
{

    class BlockPlan
    {
    public:
        // `changePoints` are sample indices where a block must begin (any order,
        // duplicates allowed); pass none to never cut a block.
        BlockPlan (const BlockOptions& options, std::vector<std::int64_t> changePoints);

        // Largest block this plan can produce (what prepareToPlay is told).
        int maximumBlockSize() const;

        // Length of the block starting at `position`, at most `remaining` (> 0).
        int nextBlock (std::int64_t position, std::int64_t remaining);

    private:
        BlockOptions options;
        std::vector<std::int64_t> cuts;
        size_t patternIndex = 0;
        SeededRandom random;
    };

} // namespace sonarith::host
