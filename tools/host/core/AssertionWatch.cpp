/*
 * Sends the process's standard output and error into a pipe, and a reader thread copies everything
 * from it to a duplicate of the original standard error while counting the lines that hold JUCE's
 * assertion text. The constructor installs the pipe and starts the thread. stop, called directly
 * or from the destructor, restores descriptors 1 and 2, joins the thread and returns the count.
 * Only the reader thread touches the line buffer.
 */
#include "AssertionWatch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace sonarith::host
{

    namespace
    {
        // What JUCE writes for each assertion when JUCE_LOG_ASSERTIONS is on.
        constexpr const char* assertionText = "JUCE Assertion failure";

        // write may accept fewer bytes than asked, so this loops and advances past each partial
        // write. An interrupted call is retried; any other failure, or a write of zero bytes,
        // drops the rest.
        void writeAll (int fd, const char* bytes, long size)
        {
            while (size > 0)
            {
                const auto written = ::write (fd, bytes, (size_t) size);

                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    return;

                bytes += written;
                size -= written;
            }
        }
    } // namespace

    AssertionWatch::AssertionWatch()
    {
        int ends[2] {};

        // Without a pipe, readEnd stays -1, no descriptor changes, and stop just returns 0.
        if (::pipe (ends) != 0)
            return;

        // Flushing first sends text that is already buffered to the original destinations rather
        // than into the pipe.
        std::fflush (stdout);
        std::fflush (stderr);
        // The copy of standard error is taken before the redirection, so the reader's output
        // reaches the terminal and not the pipe.
        realError = ::dup (STDERR_FILENO);
        savedOutput = ::dup (STDOUT_FILENO);
        savedError = ::dup (STDERR_FILENO);
        ::dup2 (ends[1], STDOUT_FILENO);
        ::dup2 (ends[1], STDERR_FILENO);
        ::close (ends[1]);
        readEnd = ends[0];
        // The thread starts only after readEnd is set, because it reads that field.
        reader = std::thread ([this] { copyAndCount(); });
    }

    AssertionWatch::~AssertionWatch() { stop(); }

    int AssertionWatch::stop()
    {
        if (readEnd < 0)
            return assertions.load();

        // Once no descriptor refers to the pipe's writing end, the reader
        // finds its end and stops.
        std::cout.flush();
        std::cerr.flush();
        std::fflush (stdout);
        std::fflush (stderr);
        ::dup2 (savedOutput, STDOUT_FILENO);
        ::dup2 (savedError, STDERR_FILENO);
        // Restoring 1 and 2 closed the last writing ends, so the thread's read returns 0 and this
        // join ends.
        reader.join();

        for (int* fd : { &readEnd, &realError, &savedOutput, &savedError })
        {
            ::close (*fd);
            *fd = -1;
        }

        return assertions.load();
    }

    void AssertionWatch::copyAndCount()
    {
        char buffer[4096];

        for (;;)
        {
            const auto got = ::read (readEnd, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;

            writeAll (realError, buffer, got);
            countLines (buffer, got);
        }

        // A final newline counts a last line that was never terminated.
        countLines ("\n", 1);
    }

    void AssertionWatch::countLines (const char* bytes, long size)
    {
        for (long i = 0; i < size; ++i)
        {
            if (bytes[i] != '\n')
            {
                partialLine += bytes[i];
                continue;
            }

            if (partialLine.find (assertionText) != std::string::npos)
                ++assertions;

            partialLine.clear();
        }
    }

} // namespace sonarith::host
