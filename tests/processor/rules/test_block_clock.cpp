// BlockClock: a host's inputs between the same two block boundaries share a
// stretch, however long the host stands still between them; each of the
// user's inputs has a stretch of its own; the boundaries processed count
// the host's blocks.

#include "processor/rules/BlockClock.h"

#include <gtest/gtest.h>

#include <set>

using qev::rules::BlockClock;
using qev::rules::Stretch;

TEST (BlockClock, TheHostsInputsBetweenTwoBoundariesShareAStretchAndEachOfTheUsersHasItsOwn)
{
    BlockClock clock;
    EXPECT_EQ (clock.now(), 0u) << "before the first block";
    EXPECT_EQ (clock.now(), 0u) << "however long the host waits";

    std::set<Stretch> seen { clock.now() };
    for (int block = 1; block <= 3; ++block)
    {
        clock.boundary(); // the block starts
        const Stretch inside = clock.now();
        clock.boundary(); // and ends
        EXPECT_TRUE (seen.insert (inside).second);
        EXPECT_TRUE (seen.insert (clock.now()).second);
        EXPECT_EQ (clock.processed(), (Stretch) (2 * block));
    }

    // The user's: never one of the host's, never the same twice, and no
    // boundary is counted for them.
    for (int turn = 0; turn < 100; ++turn)
        EXPECT_TRUE (seen.insert (clock.ownStretch()).second) << turn;
    EXPECT_EQ (clock.processed(), 6u);
    EXPECT_EQ (clock.now(), 6u);
}
