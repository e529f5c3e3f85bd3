#pragma once

// The message loop run by a test in place of the host's: JUCE's Linux
// message step, repeated for a while. (The framework's own timed loop is
// compiled only where modal loops are allowed, which the plug-in is not.)
//
// A test waits for what it waits for: what was posted (deliverPosted), a
// condition that a timer, another thread or another process brings about
// (pumpUntil, capped in seconds), or, where it asserts that something does
// not happen, a number of timer ticks (runTimerTicks). A busy machine then
// makes a test slower, never red.

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's Linux message loop step (juce_linux_Messaging.cpp): dispatches
    // one pending event and returns true, or returns false at once when none
    // is pending. It has no public declaration.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace qev::test
{
    /** The longest a test waits for something a timer, another thread or
        another process does: far more than it takes on a busy machine. */
    inline constexpr double patienceSeconds = 30.0;

    /** Runs the message loop for about this many milliseconds (at least one
        step): posted messages, asynchronous notifications and timers are
        delivered. Message thread. */
    inline void runMessageLoop (int milliseconds)
    {
        const auto end = juce::Time::currentTimeMillis() + milliseconds;
        do
        {
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        } while (juce::Time::currentTimeMillis() < end);
    }

    /** Runs the message loop until done() holds or at most this many
        milliseconds have passed, and returns done(): for a step that a timer
        takes, which a loaded machine may deliver late. Message thread. */
    template <typename Condition>
    bool runMessageLoopUntil (Condition&& done, int maxMilliseconds)
    {
        const auto end = juce::Time::currentTimeMillis() + maxMilliseconds;
        while (! done() && juce::Time::currentTimeMillis() < end)
            runMessageLoop (5);
        return done();
    }

    /** Dispatches every message already posted, from any thread, and what
        those post in turn, until none is pending. Returns false only if
        messages kept coming for maxSeconds. The queue is first in, first
        out: nothing posted before the call is left. Message thread. */
    inline bool deliverPosted (double maxSeconds = patienceSeconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + maxSeconds * 1000.0;
        while (juce::dispatchNextMessageOnSystemQueue (true))
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
        return true;
    }

    /** Asks done() and takes a step between the asks until it holds or
        maxSeconds pass; returns done(). The loop of pumpUntil and waitUntil. */
    template <typename Condition, typename Step>
    bool pollUntil (Condition& done, double maxSeconds, Step&& step)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + maxSeconds * 1000.0;
        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return done();
            step();
        }
        return true;
    }

    /** Runs the message loop until done() holds (asked between messages) or
        maxSeconds pass; returns done(). For what a timer, another thread or
        another process brings about. Message thread. */
    template <typename Condition>
    bool pumpUntil (Condition&& done, double maxSeconds = patienceSeconds)
    {
        return pollUntil (done, maxSeconds,
                          []
                          {
                              if (! juce::dispatchNextMessageOnSystemQueue (true))
                                  juce::Thread::sleep (1);
                          });
    }

    /** Waits, without running messages, until done() holds (asked every
        millisecond) or maxSeconds pass; returns done(). For a thread other
        than the message thread, waiting for what another thread brings
        about. Any thread. */
    template <typename Condition>
    bool waitUntil (Condition&& done, double maxSeconds = patienceSeconds)
    {
        return pollUntil (done, maxSeconds, [] { juce::Thread::sleep (1); });
    }

    /** Runs the message loop until a timer of this interval, started here,
        has ticked `ticks` times (false if maxSeconds pass first). For a test
        that asserts something does not happen: a stretch that a busy
        machine lengthens but cannot shorten. The framework serves every
        timer from one thread by its countdown, and may run a new timer's
        first tick at once: the stretch lasts at least ticks - 1 intervals,
        and a timer of the same interval that runs throughout ticks at least
        ticks - 1 times in it. Message thread. */
    inline bool runTimerTicks (int ticks, int intervalMilliseconds, double maxSeconds = patienceSeconds)
    {
        struct Counter : juce::Timer
        {
            int ticks = 0;
            void timerCallback() override { ++ticks; }
        } counter;
        counter.startTimer (intervalMilliseconds);
        const bool counted = pumpUntil ([&] { return counter.ticks >= ticks; }, maxSeconds);
        counter.stopTimer();
        return counted;
    }
}
