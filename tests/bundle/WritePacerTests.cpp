// The host's random writer's pace: never a round ahead of the host's message
// thread unless told to keep the clock's, and stopped at once in any wait.
#include "core/WritePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace sonarith::host;
using namespace std::chrono_literals;

namespace
{

    // Polls `done` every millisecond, for at most `seconds`.
    template <typename Condition>
    bool eventually (Condition&& done, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (! done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (1ms);
        }
        return true;
    }

    // A writer as the host's: a round, then the wait for the next.
    struct Writer
    {
        explicit Writer (WritePacer& p)
            : pacer (p), done (std::async (std::launch::async,
                                           [this]
                                           {
                                               do
                                                   pacer.roundWritten();
                                               while (pacer.waitForNextRound());
                                           }))
        {
        }

        ~Writer()
        {
            pacer.stop();
            done.wait();
        }

        bool endsWithin (double seconds)
        {
            return done.wait_for (std::chrono::duration<double> (seconds)) == std::future_status::ready;
        }

        WritePacer& pacer;
        std::future<void> done;
    };

} // namespace

TEST (WritePacer, WaitsForTheHostsThreadAfterEachRound)
{
    WritePacer pacer (1ms);
    Writer writer (pacer);

    ASSERT_TRUE (eventually ([&] { return pacer.waitingForHost(); }));
    EXPECT_EQ (pacer.rounds(), 1u) << "a round written before the host's thread ran the last one's message";

    pacer.roundHandled (1);
    ASSERT_TRUE (eventually ([&] { return pacer.rounds() == 2 && pacer.waitingForHost(); }));

    // A message of an earlier round does not let the next round go.
    pacer.roundHandled (1);
    EXPECT_TRUE (pacer.waitingForHost());
    pacer.roundHandled (2);
    ASSERT_TRUE (eventually ([&] { return pacer.rounds() == 3 && pacer.waitingForHost(); }));
    EXPECT_EQ (pacer.rounds(), 3u);
}

TEST (WritePacer, KeepsTheClocksPaceWhileTheHostRunsNoMessagesOnPurpose)
{
    WritePacer pacer (1ms);
    Writer writer (pacer);
    ASSERT_TRUE (eventually ([&] { return pacer.waitingForHost(); }));

    pacer.setClockPaced (true);
    EXPECT_TRUE (eventually ([&] { return pacer.rounds() >= 5; })) << "no messages handled, yet the clock's pace holds";

    pacer.setClockPaced (false);
    ASSERT_TRUE (eventually ([&] { return pacer.waitingForHost(); }));
    const auto rounds = pacer.rounds();
    EXPECT_TRUE (pacer.waitingForHost());
    EXPECT_EQ (pacer.rounds(), rounds);
}

TEST (WritePacer, StopEndsEitherWaitAtOnce)
{
    for (const bool clockPaced : { false, true })
    {
        SCOPED_TRACE (clockPaced ? "waiting out the interval" : "waiting for the host's thread");
        // An interval no test outlasts: only stop() can end the wait.
        WritePacer pacer (clockPaced ? std::chrono::steady_clock::duration (24h)
                                     : std::chrono::steady_clock::duration (1ms));
        pacer.setClockPaced (clockPaced);
        Writer writer (pacer);
        ASSERT_TRUE (eventually ([&] { return pacer.rounds() == 1 && (clockPaced || pacer.waitingForHost()); }));

        pacer.stop();
        EXPECT_TRUE (writer.endsWithin (30.0));
        EXPECT_EQ (pacer.rounds(), 1u);
    }
}

TEST (WritePacer, RoundsAreAtLeastTheIntervalApartWhateverPacesThem)
{
    // A writer that notes the time just before each round: the next round
    // may start no sooner than the interval after the last one was written,
    // both when the host's thread runs each round's message at once and
    // when the clock alone paces the rounds. A busy machine only spreads
    // them further.
    constexpr auto interval = 40ms;
    constexpr size_t rounds = 6;
    for (const bool clockPaced : { false, true })
    {
        SCOPED_TRACE (clockPaced ? "the clock's pace" : "the host's thread runs each message at once");
        WritePacer pacer (interval);
        pacer.setClockPaced (clockPaced);
        std::vector<WritePacer::Clock::time_point> starts;
        do
        {
            starts.push_back (WritePacer::Clock::now());
            const auto ticket = pacer.roundWritten();
            if (! clockPaced)
                pacer.roundHandled (ticket);
        } while (starts.size() < rounds && pacer.waitForNextRound());

        ASSERT_EQ (starts.size(), rounds);
        for (size_t i = 1; i < rounds; ++i)
            EXPECT_GE (starts[i] - starts[i - 1], interval)
                    << "round " << i << " began "
                    << std::chrono::duration_cast<std::chrono::microseconds> (starts[i] - starts[i - 1]).count()
                    << " us after the one before";
    }
}
