#pragma once

// The message loop run by a test in place of the host's: JUCE's Linux
// message step, repeated for a while. (The framework's own timed loop is
// compiled only where modal loops are allowed, which the plug-in is not.)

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
}
