// The lock-free newest copy: the reader sees whole copies, never an older
// one after a newer, and the newest once the writer stops.
#include "scene/core/LatestCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

    struct Record
    {
        long number = 0;
        long twice = 0, square = 0; // made from number: a torn copy shows
    };

    Record recordOf (long n) { return { n, 2 * n, n * n }; }

    TEST (LatestCopy, ADefaultBeforeTheFirstCopyThenAlwaysTheNewest)
    {
        sonarith::scene::LatestCopy<Record> copy;
        EXPECT_EQ (copy.latest().number, 0);
        copy.publish (recordOf (1));
        copy.publish (recordOf (2));
        EXPECT_EQ (copy.latest().number, 2);
        EXPECT_EQ (copy.latest().number, 2) << "read again";
        copy.publish (recordOf (3));
        EXPECT_EQ (copy.latest().square, 9);
        for (long n = 4; n <= 10; ++n)
            copy.publish (recordOf (n));
        EXPECT_EQ (copy.latest().twice, 20);
    }

    TEST (LatestCopy, AReaderOnAnotherThreadSeesWholeCopiesInOrder)
    {
        sonarith::scene::LatestCopy<Record> copy;
        constexpr long last = 200000;
        // The writer starts once the reader has read: a loaded machine may
        // otherwise run all of the writing before the reader's first look.
        std::atomic<bool> readerStarted { false };
        std::thread writer (
                [&copy, &readerStarted]
                {
                    while (! readerStarted.load())
                        std::this_thread::yield();
                    for (long n = 1; n <= last; ++n)
                        copy.publish (recordOf (n));
                });

        long seen = 0, torn = 0, backwards = 0, reads = 0;
        while (seen < last)
        {
            const Record r = copy.latest();
            torn += r.twice != 2 * r.number || r.square != r.number * r.number;
            backwards += r.number < seen;
            seen = std::max (seen, r.number);
            ++reads;
            readerStarted = true;
        }
        writer.join();
        EXPECT_EQ (torn, 0);
        EXPECT_EQ (backwards, 0);
        EXPECT_EQ (copy.latest().number, last);
        EXPECT_GT (reads, 1);
    }

} // namespace
