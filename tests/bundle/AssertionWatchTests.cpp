// The host's watch over what the plug-in prints: everything passes on, and
// the lines in which JUCE reports an assertion are counted.
#include "core/AssertionWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace sonarith::host;

namespace
{

    void put (int fd, const std::string& text)
    {
        ASSERT_EQ (::write (fd, text.data(), text.size()), (long) text.size());
    }

    TEST (AssertionWatch, CountsTheAssertionLinesOfBothStreamsAndPassesEverythingOn)
    {
        // Standard error goes to a file meanwhile, so the test can read what
        // was passed on.
        char path[] = "/tmp/sonarith-watch-XXXXXX";
        const int file = ::mkstemp (path);
        ASSERT_GE (file, 0);
        std::fflush (stderr);
        const int savedError = ::dup (STDERR_FILENO);
        ::dup2 (file, STDERR_FILENO);

        int counted = -1;
        {
            AssertionWatch watch;
            put (STDERR_FILENO, "JUCE Assertion failure in a.cpp:1\n");
            put (STDERR_FILENO, "a plain line\nJUCE Assert"); // a line split across writes
            put (STDOUT_FILENO, "ion failure in b.cpp:2\n");
            put (STDERR_FILENO, "JUCE Assertion failure in c.cpp:3"); // no end of line
            counted = watch.stop();
            EXPECT_EQ (watch.stop(), counted) << "stopping twice changes nothing";
        }

        ::dup2 (savedError, STDERR_FILENO);
        ::close (savedError);
        ::close (file);
        std::ifstream in (path);
        std::stringstream passed;
        passed << in.rdbuf();
        std::remove (path);

        EXPECT_EQ (counted, 3);
        EXPECT_EQ (passed.str(),
                   "JUCE Assertion failure in a.cpp:1\na plain line\nJUCE Assertion failure in "
                   "b.cpp:2\nJUCE Assertion failure in c.cpp:3");
    }

} // namespace
