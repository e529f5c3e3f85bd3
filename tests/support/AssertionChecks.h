#pragma once

// Every JUCE assertion the shared code logs (it is built with
// JUCE_LOG_ASSERTIONS) turned into a failure of the test during which it was
// logged. The GUI tests' main and the processor tests' main install it.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace qev::test
{
    /** Makes JUCE's logger record assertion messages (everything is still
        written to standard error) and appends the listener that fails a
        test during which one was recorded. Call once, after JUCE started. */
    void installAssertionChecks();

    /** Takes the recorder out of JUCE's logger again (before JUCE stops). */
    void removeAssertionLogger();

    /** JUCE assertion messages logged since the run began. The test
        listener fails the current test when this grows during it. */
    juce::StringArray loggedAssertions();

    /** Assertions a test expects (a framework check it provokes on purpose):
        while an instance lives, assertions from this file name are logged
        but do not fail the test. */
    class ScopedExpectedAssertions
    {
    public:
        explicit ScopedExpectedAssertions (juce::String fileName);
        ~ScopedExpectedAssertions();

        /** How many expected assertions were logged while this lived. */
        int count() const;

    private:
        juce::String previous;
        int countBefore = 0;
    };
}
