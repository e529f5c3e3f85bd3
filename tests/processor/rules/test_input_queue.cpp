// InputQueue: first in, first out; full and empty; and several threads
// pushing while others pop, every item taken once and each pusher's items in
// the order it pushed them.

#include "processor/rules/InputQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // Each item records which pusher thread made it and its place in that thread's run, so poppers
    // can check each pusher's order and the tally can find items lost or taken twice.
    struct Item
    {
        int pusher = -1;
        int sequence = -1;
    };
}

TEST (InputQueue, ItemsComeOutInTheOrderTheyWentIn)
{
    // Eight slots; a pop on the empty queue must return false and leave out alone, which the -1 it
    // starts with shows.
    qev::rules::InputQueue<int, 8> queue;
    int out = -1;
    EXPECT_FALSE (queue.pop (out)) << "empty";
    EXPECT_EQ (out, -1);

    // Around the ring many times, at every fill level up to full.
    int next = 0, expected = 0;
    for (int round = 0; round < 50; ++round)
    {
        // Fill runs 1 to 8 and repeats, so 50 rounds push 219 items (six cycles of 36, plus 1 and
        // 2); round 7 fills all eight slots.
        const int fill = 1 + round % 8;
        for (int i = 0; i < fill; ++i)
            ASSERT_TRUE (queue.push (next++));
        for (int i = 0; i < fill; ++i)
        {
            ASSERT_TRUE (queue.pop (out));
            ASSERT_EQ (out, expected++);
        }
        // Each round must end empty, so no item is left over or handed out twice.
        ASSERT_FALSE (queue.pop (out));
    }
}

TEST (InputQueue, AFullQueueRefusesAndStoresNothingUntilAnItemIsTaken)
{
    qev::rules::InputQueue<int, 4> queue;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (queue.push (i));
    // A refused push must not replace the oldest item: the pop below still gets 0, and the final
    // order 1, 2, 3, 4 shows 99 and 98 were never stored.
    EXPECT_FALSE (queue.push (99));

    int out = -1;
    ASSERT_TRUE (queue.pop (out));
    EXPECT_EQ (out, 0);
    EXPECT_TRUE (queue.push (4));
    EXPECT_FALSE (queue.push (98));
    for (const int want : { 1, 2, 3, 4 })
    {
        ASSERT_TRUE (queue.pop (out));
        EXPECT_EQ (out, want);
    }
    EXPECT_FALSE (queue.pop (out));
}

TEST (InputQueue, SeveralPushersAndPoppersLoseNothingAndKeepEachPushersOrder)
{
    // 80000 items pass through 64 slots, so pushes and pops both fail often and each thread
    // retries after a yield.
    constexpr int pushers = 4, poppers = 2, perPusher = 20000;
    qev::rules::InputQueue<Item, 64> queue;
    std::atomic<int> taken { 0 };
    std::atomic<bool> outOfOrder { false };
    // One count per popper per item, at pusher * perPusher + sequence; pusher 2's item 5 is at
    // 40005. Summed over the poppers, each count must be exactly 1.
    std::vector<std::vector<int>> seen (poppers, std::vector<int> (pushers * perPusher, 0));

    std::vector<std::thread> threads;
    for (int p = 0; p < pushers; ++p)
        threads.emplace_back (
                [&queue, p]
                {
                    for (int s = 0; s < perPusher; ++s)
                        while (! queue.push ({ p, s }))
                            std::this_thread::yield();
                });
    for (int c = 0; c < poppers; ++c)
        threads.emplace_back (
                [&, c]
                {
                    // One popper sees each pusher's items in rising order.
                    std::vector<int> last (pushers, -1);
                    Item item;
                    while (taken.load() < pushers * perPusher)
                    {
                        if (! queue.pop (item))
                        {
                            std::this_thread::yield();
                            continue;
                        }
                        // Order is checked only within one popper; the two poppers' takes
                        // interleave, so neither sees every item.
                        if (item.sequence <= last[(std::size_t) item.pusher])
                            outOfOrder = true;
                        last[(std::size_t) item.pusher] = item.sequence;
                        ++seen[(std::size_t) c][(std::size_t) (item.pusher * perPusher + item.sequence)];
                        ++taken;
                    }
                });
    for (auto& t : threads)
        t.join();

    EXPECT_FALSE (outOfOrder.load());
    int missing = 0, twice = 0;
    for (int i = 0; i < pushers * perPusher; ++i)
    {
        int count = 0;
        for (const auto& s : seen)
            count += s[(std::size_t) i];
        missing += count == 0 ? 1 : 0;
        twice += count > 1 ? 1 : 0;
    }
    EXPECT_EQ (missing, 0);
    EXPECT_EQ (twice, 0);
    EXPECT_EQ (taken.load(), pushers * perPusher);
}
