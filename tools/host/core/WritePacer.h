// The pace of the host's random writer (`editor --random-writes`): a round
// of writes at most every `interval`, and never more than one round ahead of
// the host's message thread. A write makes the plug-in post messages that the
// host's thread runs, and a Linux plug-in's queue is run to empty in one go
// once the host dispatches it: a writer paced by the clock alone keeps that
// queue from ever emptying when the message thread gets little of a busy
// machine, and one dispatch then lasts as long as the writer runs. Waiting
// for a message of the writer's own, posted after its round, to have run on
// the host's thread ties the writes to what that thread manages: on a quiet
// machine the pace is the interval's; on a starved one it slows down with the
// thread. While the host's thread runs no messages on purpose (making and
// attaching a view), the writer is `clockPaced` and keeps the interval alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sonarith::host
{

    class WritePacer
    {
    public:
        using Clock = std::chrono::steady_clock;

        explicit WritePacer (Clock::duration minimumGap) : interval (minimumGap) {}

        // The writer has written a round; returns the ticket its message
        // hands to roundHandled().
        std::uint64_t roundWritten();

        // On the host's message thread: the message posted after round
        // `ticket` has run.
        void roundHandled (std::uint64_t ticket);

        // While set, the next round waits for the interval only.
        void setClockPaced (bool on);

        // Ends every wait; waitForNextRound() then returns false.
        void stop();

        // Blocks the writer until its next round may start: the interval
        // since the last round has passed and the last round's message has
        // run (or the pace is the clock's). False once stopped.
        bool waitForNextRound();

        // True while waitForNextRound() waits for the host's thread (not for
        // the interval).
        bool waitingForHost() const;

        // Rounds written so far.
        std::uint64_t rounds() const;

    private:
        const Clock::duration interval;
        mutable std::mutex mutex;
        std::condition_variable changed;
        Clock::time_point lastRound {};
        std::uint64_t written = 0, handled = 0;
        bool clockPaced = false, stopping = false, hostWait = false;
    };

} // namespace sonarith::host
