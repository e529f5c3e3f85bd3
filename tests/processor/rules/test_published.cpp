// Published: a reader gets one publication whole, never parts of two, while
// a publisher keeps publishing.

#include "processor/rules/Published.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using Values = qev::rules::Published<16>::Values;

    Values all (float v)
    {
        Values values;
        values.fill (v);
        return values;
    }
}

TEST (Published, AReadGetsTheLatestPublication)
{
    qev::rules::Published<16> published (all (1.0f));
    Values out = all (0.0f);
    ASSERT_TRUE (published.read (out));
    EXPECT_EQ (out, all (1.0f));

    for (int i = 2; i < 6; ++i)
    {
        Values v = all ((float) i);
        v[15] = -1.0f;
        published.publish (v);
        ASSERT_TRUE (published.read (out));
        EXPECT_EQ (out, v);
    }
}

TEST (Published, ReadersNeverSeeTwoPublicationsMixed)
{
    constexpr int publications = 100000, readers = 3;
    qev::rules::Published<16> published (all (0.0f));
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, backwards { 0 }, reads { 0 };

    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back (
                [&]
                {
                    float last = 0.0f;
                    Values out;
                    while (! done.load())
                    {
                        if (! published.read (out))
                            continue;
                        ++reads;
                        for (const float v : out)
                            if (v != out[0])
                                ++torn;
                        if (out[0] < last)
                            ++backwards;
                        last = out[0];
                    }
                });
    // At least this many publications, and on until the readers have read
    // a few thousand times (a fast machine publishes them all before the
    // readers start).
    int last = 0;
    while (last < publications || (reads.load() < 3000 && last < 1 << 24))
        published.publish (all ((float) ++last));
    done = true;
    for (auto& t : threads)
        t.join();

    Values out;
    ASSERT_TRUE (published.read (out));
    EXPECT_EQ (out, all ((float) last));
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
    EXPECT_GE (reads.load(), 3000);
}
