// The queue between parameter changes and the window's reactions: marks from
// any thread, marks raised by the reactions themselves collected in the same
// delivery, and reactions that keep setting each other off kept from taking
// the message loop over.

#include "tests/support/GuiTestSupport.h"

#include "editor/ParameterReactionQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using qev::ParameterReactionQueue;

    TEST (ParameterReactionQueue, MarksFromTheMessageThreadAndOtherThreadsAreDelivered)
    {
        std::uint64_t seen = 0;
        ParameterReactionQueue queue (
                [&] (std::uint64_t marked)
                {
                    seen |= marked;
                    return std::uint64_t { 0 };
                });
        queue.start (10);

        // The message thread's mark is delivered by an async update, the
        // other thread's at a tick of the timer.
        queue.mark (3);
        queue.mark (-1);
        queue.mark (ParameterReactionQueue::capacity);
        EXPECT_TRUE (qev::test::deliverPosted());
        EXPECT_EQ (seen, std::uint64_t { 1 } << 3);
        std::thread ([&] { queue.mark (40); }).join();
        const auto both = (std::uint64_t { 1 } << 3) | (std::uint64_t { 1 } << 40);
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return seen == both; }));

        EXPECT_EQ (seen, both);
        EXPECT_FALSE (queue.hasMarks());
    }

    TEST (ParameterReactionQueue, AReactionsOwnChangeIsCollectedByTheSameDelivery)
    {
        // A change of index 1 makes the reaction write index 2 (as the
        // coordinate sets write each other); index 2 needs nothing more.
        std::vector<std::uint64_t> passes;
        ParameterReactionQueue* self = nullptr;
        ParameterReactionQueue queue (
                [&] (std::uint64_t marked)
                {
                    passes.push_back (marked);
                    if (marked & 2)
                        self->mark (2);
                    return std::uint64_t { 0 };
                });
        self = &queue;
        queue.start (60000);

        queue.mark (1);
        // The timer's first tick lies a minute away: what runs is the async
        // update's one delivery.
        EXPECT_TRUE (qev::test::deliverPosted());
        EXPECT_EQ (queue.timerTicks(), 0);
        ASSERT_EQ (passes.size(), 2u) << "the async update delivered both passes";
        EXPECT_EQ (passes[0], 2u);
        EXPECT_EQ (passes[1], 4u);
    }

    TEST (ParameterReactionQueue, ReactionsThatNeverSettleLeaveTheMessageLoopItsTurns)
    {
        // Each pass marks its index again. Without a bound, every delivery
        // would post the next and the loop would never get out of its queue.
        // (Past a thousand passes the reaction stops marking, so that such a
        // fault fails the test rather than hanging it.)
        int passes = 0;
        ParameterReactionQueue* self = nullptr;
        ParameterReactionQueue queue (
                [&] (std::uint64_t)
                {
                    if (++passes < 1000)
                        self->mark (5);
                    return std::uint64_t { 0 };
                });
        self = &queue;
        queue.start (20);

        queue.mark (5);
        bool heard = false;
        juce::MessageManager::callAsync ([&heard] { heard = true; });
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return heard && queue.timerTicks() >= 5; }));

        EXPECT_TRUE (heard);
        // An immediate delivery and at most one per timer tick, each of a
        // bounded number of passes.
        EXPECT_GE (passes, ParameterReactionQueue::maxPassesPerDelivery);
        EXPECT_LE (passes, ParameterReactionQueue::maxPassesPerDelivery * (1 + queue.timerTicks()));

        queue.stop();
        const int whenStopped = passes;
        // Watched for at least three of its intervals.
        EXPECT_TRUE (qev::test::runTimerTicks (4, 20));
        EXPECT_EQ (passes, whenStopped) << "a stopped queue delivers nothing";
    }

    TEST (ParameterReactionQueue, MarksLeftByTheDeliveryWaitForTheTimer)
    {
        // The window still being built hands the marks back.
        int calls = 0;
        bool ready = false;
        std::uint64_t ran = 0;
        ParameterReactionQueue queue (
                [&] (std::uint64_t marked)
                {
                    ++calls;
                    if (! ready)
                        return marked;
                    ran |= marked;
                    return std::uint64_t { 0 };
                });
        queue.start (15);
        queue.mark (7);
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return queue.timerTicks() >= 2; }));
        EXPECT_EQ (calls, 1 + queue.timerTicks()) << "the async update, then asked again at every tick";
        EXPECT_EQ (ran, 0u);
        EXPECT_TRUE (queue.hasMarks());

        ready = true;
        const int ticksWhenReady = queue.timerTicks();
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return queue.timerTicks() > ticksWhenReady; }));
        EXPECT_EQ (ran, std::uint64_t { 1 } << 7);
        EXPECT_FALSE (queue.hasMarks());
    }
}
