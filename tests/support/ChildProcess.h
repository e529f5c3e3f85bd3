// Running another program from a test: its output kept, its environment
// changed for it alone (the test's own stays as it is), its time capped.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qev::test
{
    /** Environment variables for the child: a name with a value sets it, a
        name without one removes it. */
    using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

    struct ChildRun
    {
        int exitCode = -1;      // -1 when the child did not exit by itself
        int signal = 0;         // the signal that ended it, 0 if none
        bool timedOut = false;  // killed at the time limit
        std::string out, err;   // its standard output and error
        std::string startError; // why it could not be started, or empty
    };

    /** Runs argv (argv[0] found on PATH when it names no folder), its
        standard input empty, with the environment changed as given. With a
        time limit (seconds, 0 for none) a child still running then is
        killed. */
    ChildRun runChild (const std::vector<std::string>& argv, const EnvironmentChanges& changes = {},
                       int timeLimitSeconds = 0);
}
