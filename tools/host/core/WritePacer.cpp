/*
 * Coordinates the writer thread with the host's message thread under one mutex. The writer calls
 * roundWritten after each round and waitForNextRound before the next, and the message thread
 * reports tickets through roundHandled. Every change notifies the shared condition variable, so
 * both waits re-check their conditions.
 */
#include "WritePacer.h"

namespace sonarith::host
{

    std::uint64_t WritePacer::roundWritten()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lastRound = Clock::now();
        return ++written;
    }

    void WritePacer::roundHandled (std::uint64_t ticket)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // A late or repeated ticket never moves handled backwards.
            if (ticket > handled)
                handled = ticket;
        }
        changed.notify_all();
    }

    void WritePacer::setClockPaced (bool on)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            clockPaced = on;
        }
        changed.notify_all();
    }

    void WritePacer::stop()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
    }

    bool WritePacer::waitForNextRound()
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Only stopping ends this wait early; before any round, lastRound is the clock's epoch, so
        // the deadline has already passed.
        changed.wait_until (lock, lastRound + interval, [this] { return stopping; });

        hostWait = true;
        changed.wait (lock, [this] { return stopping || clockPaced || handled >= written; });
        hostWait = false;
        return ! stopping;
    }

    bool WritePacer::waitingForHost() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return hostWait;
    }

    std::uint64_t WritePacer::rounds() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return written;
    }

} // namespace sonarith::host
