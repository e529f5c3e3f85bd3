/*
 * Picks each block's length from the mode in BlockOptions, then shortens it so that no block runs
 * past a change point. The cuts are kept sorted and unique so that a binary search finds the next
 * one.
 */
#include "BlockPlan.h"

#include <algorithm>

namespace sonarith::host
{

    BlockPlan::BlockPlan (const BlockOptions& o, std::vector<std::int64_t> changePoints)
        : options (o), cuts (std::move (changePoints)), random (o.seed)
    {
        std::sort (cuts.begin(), cuts.end());
        cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());

        // An empty pattern falls back to fixed sizes, which also keeps max_element and the modulo
        // below away from an empty list.
        if (options.mode == BlockMode::pattern && options.pattern.empty())
            options.mode = BlockMode::fixed;
    }

    int BlockPlan::maximumBlockSize() const
    {
        switch (options.mode)
        {
                // clang-format off
        case BlockMode::pattern: return *std::max_element (options.pattern.begin(), options.pattern.end());
        case BlockMode::random:  return options.randomMax;
        case BlockMode::fixed:   break;
                // clang-format on
        }

        return options.size;
    }

    int BlockPlan::nextBlock (std::int64_t position, std::int64_t remaining)
    {
        std::int64_t size = options.size;

        if (options.mode == BlockMode::pattern)
            size = options.pattern[patternIndex++ % options.pattern.size()];
        else if (options.mode == BlockMode::random)
            size = random.nextInRange (options.randomMin, options.randomMax);

        // upper_bound skips a cut equal to position, so a block that starts on a change is never
        // cut to zero. For example, size 512 at position 100 with a cut at 300 gives 200.
        const auto nextCut = std::upper_bound (cuts.begin(), cuts.end(), position);

        if (nextCut != cuts.end())
            size = std::min (size, *nextCut - position);

        // The block is clamped to remaining and to at least 1; the pattern index and random draw
        // have already advanced even when a cut shortens the block.
        return (int) std::max<std::int64_t> (1, std::min (size, remaining));
    }

} // namespace sonarith::host
