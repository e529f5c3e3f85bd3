// Standard output and error (where the plug-in's JUCE logs its assertions)
// passed through while the watch lives, with the assertions counted, so that
// a command fails when the plug-in has asserted.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sonarith::host
{

    class AssertionWatch
    {
    public:
        // Points descriptors 1 and 2 at a pipe that a thread copies to the
        // real standard error. Without a pipe, nothing is watched.
        AssertionWatch();
        ~AssertionWatch();

        // Puts the descriptors back and returns the assertions seen.
        int stop();

    private:
        void copyAndCount();
        void countLines (const char* bytes, long size);

        int readEnd = -1, realError = -1, savedOutput = -1, savedError = -1;
        std::string partialLine;
        std::atomic<int> assertions { 0 };
        std::thread reader;
    };

} // namespace sonarith::host
