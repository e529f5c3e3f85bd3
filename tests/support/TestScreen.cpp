/*
 * Gives the tests an X screen of at least screenWidthNeeded x screenHeightNeeded, either the
 * DISPLAY given or a private Xvfb started for the process. PrivateScreen::start walks display
 * numbers spread by the process id and hands each to tryNumber, which forks the server with its
 * output in an unlinked log file and waits on a pipe for -displayfd to announce the number. Every
 * problem it reports carries that log's text. makeScreenFitTheWindows decides once per process
 * which screen is used, and screenProblemNow later checks that choice.
 */
#include "TestScreen.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace qev::test
{
    namespace
    {
        // The display numbers private screens take: well above :0 (where a
        // host without a display may look) and the few from :99 up that
        // xvfb-run -a takes, spread by the process id so that test programs
        // starting together seldom try the same one first.
        constexpr int lowestNumber = 200, numbersInUse = 800, numbersTriedPerStart = 24;

        // A loaded machine may take long to start a server.
        constexpr int readySeconds = 60;

        // The last part of a server's output that a problem shows.
        constexpr size_t outputShown = 3000;

        // Puts a waitpid status into words: an exit with 1 reads "exit status 1", and a kill by
        // SIGTERM reads "signal " followed by strsignal's name for it.
        std::string describeEnd (int status)
        {
            if (WIFEXITED (status))
                return "exit status " + std::to_string (WEXITSTATUS (status));
            if (WIFSIGNALED (status))
                return std::string ("signal ") + strsignal (WTERMSIG (status));
            return "status " + std::to_string (status);
        }

        bool mentions (const std::string& text, const char* what) { return text.find (what) != std::string::npos; }

        // An unset variable and an empty one are treated alike: both give nullptr.
        const char* nonEmpty (const char* value) { return value != nullptr && *value != 0 ? value : nullptr; }
    }

    std::string PrivateScreen::defaultServer()
    {
        const char* server = nonEmpty (std::getenv ("SONARITH_TEST_XVFB"));
        return server != nullptr ? server : "/usr/bin/Xvfb";
    }

    PrivateScreen::PrivateScreen (std::string serverProgram) : server (std::move (serverProgram))
    {
        // The file is unlinked at once, so it disappears when log is closed. O_APPEND makes the
        // server's writes land at the current end, which is the start again after each ftruncate.
        // If mkostemp fails, log stays -1 and start refuses.
        char path[] = "/tmp/sonarith-xvfb-XXXXXX";
        log = mkostemp (path, O_CLOEXEC | O_APPEND);
        if (log >= 0)
            unlink (path);
    }

    PrivateScreen::~PrivateScreen()
    {
        stop();
        if (log >= 0)
            close (log);
    }

    // SIGTERM and then a blocking wait reaps the server. Setting pid to 0 makes a later call, such
    // as the destructor's, do nothing.
    void PrivateScreen::stop()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
        pid = 0;
    }

    // pread from offset 0 reads the whole log without moving the file offset the server writes
    // through. Trailing whitespace is dropped, and only the last outputShown characters are kept,
    // behind "...".
    std::string PrivateScreen::output() const
    {
        std::string all;
        char buffer[4096];
        for (off_t at = 0;;)
        {
            const auto got = pread (log, buffer, sizeof buffer, at);
            if (got <= 0)
                break;
            all.append (buffer, (size_t) got);
            at += got;
        }
        while (! all.empty() && std::isspace ((unsigned char) all.back()))
            all.pop_back();
        if (all.empty())
            return "(the server wrote nothing)";
        return all.size() > outputShown ? "..." + all.substr (all.size() - outputShown) : all;
    }

    PrivateScreen::Attempt PrivateScreen::tryNumber (int number, std::string& why)
    {
        // A number with a lock file (servers started without -displayfd) or
        // a socket (with it, or left by a server that was killed) is passed
        // over; a server started on a number in use says so and ends.
        const auto numberText = std::to_string (number);
        // Either file makes this number count as taken without starting anything, and start moves
        // on to the next number.
        if (access (("/tmp/.X" + numberText + "-lock").c_str(), F_OK) == 0
            || access (("/tmp/.X11-unix/X" + numberText).c_str(), F_OK) == 0)
            return Attempt::numberTaken;

        // Emptying the log before each server starts means a failure shows only that server's
        // output, not an earlier attempt's or a taken number's.
        if (ftruncate (log, 0) != 0)
        {
            why = std::string ("cannot empty the server's log: ") + std::strerror (errno);
            return Attempt::failed;
        }
        int ready[2];
        // Both ends are close-on-exec; only the child clears the flag on the write end, so the
        // server is the one process that inherits it.
        if (pipe2 (ready, O_CLOEXEC) != 0)
        {
            why = std::string ("cannot make a pipe: ") + std::strerror (errno);
            return Attempt::failed;
        }

        const std::string displayArgument = ":" + numberText, fd = std::to_string (ready[1]);
        const std::string geometry
                = std::to_string (screenWidthNeeded) + "x" + std::to_string (screenHeightNeeded) + "x24";
        // No reset when the last client leaves: the next host then finds the
        // server as the last one left it, not in the middle of a reset.
        const char* argv[] = { server.c_str(),
                               displayArgument.c_str(),
                               "-displayfd",
                               fd.c_str(),
                               "-screen",
                               "0",
                               geometry.c_str(),
                               "-nolisten",
                               "tcp",
                               "-noreset",
                               nullptr };
        // Taken before fork so the child can tell whether its parent had already gone before prctl
        // took effect.
        const pid_t parent = getpid();

        pid = fork();
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec here.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (1);
            fcntl (ready[1], F_SETFD, 0);
            const int null = open ("/dev/null", O_RDONLY);
            if (null >= 0)
                dup2 (null, STDIN_FILENO);
            dup2 (log, STDOUT_FILENO);
            dup2 (log, STDERR_FILENO);
            // If execv fails, the child ends with 127, which the parent then reports as a server
            // that ended before it was ready.
            execv (server.c_str(), const_cast<char* const*> (argv));
            _exit (127);
        }
        // The parent closes its write end, so read sees end-of-file once the server has ended
        // without writing a newline.
        close (ready[1]);
        if (pid < 0)
        {
            pid = 0;
            close (ready[0]);
            why = std::string ("cannot start ") + server + ": " + std::strerror (errno);
            return Attempt::failed;
        }

        // The server writes its display number once it accepts connections.
        std::string announced;
        bool ended = false, late = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (readySeconds);
        // One byte is read at a time until the newline. The time left is recomputed each pass, so
        // retries after EINTR do not extend the 60 s limit. When no time is left, poll is skipped
        // and the result counts as late.
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
                    deadline - std::chrono::steady_clock::now());
            pollfd wait { ready[0], POLLIN, 0 };
            const int polled = left.count() > 0 ? poll (&wait, 1, (int) left.count()) : 0;
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
            {
                late = true;
                break;
            }
            char c = 0;
            const auto got = read (ready[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                ended = true;
                break;
            }
            if (c == '\n')
                break;
            announced += c;
        }
        close (ready[0]);

        // A late server is killed with SIGKILL, and either case is reaped. A server that ended by
        // itself and named a listening conflict makes the number count as taken, so the search
        // goes on rather than failing.
        if (late || ended)
        {
            int status = 0;
            if (late)
                kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            pid = 0;
            const auto said = output();
            if (ended
                && (mentions (said, "already active") || mentions (said, "Cannot establish any listening sockets")))
                return Attempt::numberTaken;
            why = late ? server + " " + displayArgument + " was not ready within " + std::to_string (readySeconds)
                            + " s; its output:\n" + said
                       : server + " " + displayArgument + " ended before it was ready (" + describeEnd (status)
                            + "); its output:\n" + said;
            return Attempt::failed;
        }

        // An announcement of "245" gives the display name ":245".
        display = ":" + announced;
        Display* reached = XOpenDisplay (display.c_str());
        if (reached == nullptr)
        {
            stop();
            why = server + " said " + display + " was ready, but it cannot be reached; its output:\n" + output();
            display.clear();
            return Attempt::failed;
        }
        const int screen = DefaultScreen (reached);
        const int width = DisplayWidth (reached, screen), height = DisplayHeight (reached, screen);
        XCloseDisplay (reached);
        // Any connection is closed before this point. A screen smaller than needed still counts as
        // a failed attempt, and the server is stopped.
        if (width < screenWidthNeeded || height < screenHeightNeeded)
        {
            stop();
            why = server + " made " + display + " " + std::to_string (width) + " x " + std::to_string (height)
                    + " pixels large; its output:\n" + output();
            display.clear();
            return Attempt::failed;
        }
        return Attempt::ready;
    }

    std::string PrivateScreen::start()
    {
        // These are checked before any attempt, since every attempt would fail the same way.
        if (access (server.c_str(), X_OK) != 0)
            return "there is no X server program " + server;
        if (log < 0)
            return "cannot make a file for the X server's output";

        std::string problems;
        for (int attempt = 1; attempt <= 2; ++attempt)
        {
            std::string why;
            // With process id 12345, first is 12345 % 800 = 345. The numbers tried are then :545,
            // :546 and onward. The modulo wraps them back, so they stay within :200 to :999.
            const int first = (int) (getpid() % numbersInUse);
            // A taken number leaves why empty and the next number is tried. A failure sets why and
            // ends this attempt. The second attempt starts again from the same first number.
            for (int i = 0; i < numbersTriedPerStart && why.empty(); ++i)
            {
                const int number = lowestNumber + (first + i) % numbersInUse;
                const auto tried = tryNumber (number, why);
                if (tried == Attempt::ready)
                {
                    if (! problems.empty())
                        std::cerr << "test screen: started on " << display << " at the second attempt; the first:\n"
                                  << problems << std::endl;
                    return {};
                }
            }
            // All 24 numbers were taken.
            if (why.empty())
                why = "no free display number among the " + std::to_string (numbersTriedPerStart)
                        + " from :" + std::to_string (lowestNumber + first);
            problems += "attempt " + std::to_string (attempt) + ": " + why + "\n";
        }
        return "the test screen could not be started (tried twice):\n" + problems;
    }

    std::string PrivateScreen::problemNow()
    {
        if (display.empty() || pid <= 0)
            return "the test screen was not started";
        int status = 0;
        // WNOHANG returns pid only when the server has ended, and reaps it. Clearing pid keeps
        // stop from signalling a reused process id.
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = 0;
            return "the test screen's X server (" + display + ") ended (" + describeEnd (status) + "); its output:\n"
                    + output();
        }
        Display* reached = XOpenDisplay (display.c_str());
        if (reached == nullptr)
            return "the test screen " + display + " cannot be reached; its X server's output:\n" + output();
        XCloseDisplay (reached);
        return {};
    }

    namespace
    {
        PrivateScreen& processScreen()
        {
            // A function-local static is destroyed at process exit, and its destructor stops the
            // server.
            static PrivateScreen screen;
            return screen;
        }

        // Set only when the private screen was started. screenProblemNow then checks that server
        // instead of DISPLAY.
        bool onProcessScreen = false;

        // A server started without -noreset (xvfb-run's) resets when its last
        // client leaves and refuses connections while it does: a display is
        // asked until it answers, for at most this long.
        constexpr int reachSeconds = 30;

        Display* openWithin (const char* name)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (reachSeconds);
            for (;;)
            {
                // Retries every 50 ms until reachSeconds have passed.
                if (Display* display = XOpenDisplay (name))
                    return display;
                if (std::chrono::steady_clock::now() > end)
                    return nullptr;
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
        }

        std::string unreachable (const char* name)
        {
            return std::string ("the X display ") + name + " cannot be reached (asked for "
                    + std::to_string (reachSeconds) + " s)";
        }

        /** A connection of this process's own to the screen its windows and
            hosts use, open until it ends: while the server has a client, it
            does not reset under them. */
        void holdOpen (Display* display)
        {
            // Only the first call's display is kept, closed by XCloseDisplay at exit; displays
            // passed in later calls are neither kept nor closed.
            static const std::unique_ptr<Display, int (*) (Display*)> held (display, XCloseDisplay);
        }
    }

    std::string makeScreenFitTheWindows()
    {
        static std::once_flag once;
        static std::string why;

        // The outcome is stored in why, so every later call returns the first call's answer
        // without trying again.
        std::call_once (once,
                        []
                        {
                            const char* display = nonEmpty (std::getenv ("DISPLAY"));
                            if (display == nullptr)
                                return;
                            const char* own = nonEmpty (std::getenv ("SONARITH_TEST_OWN_SCREEN"));
                            // Unset or "0" means the given display is kept when it is large
                            // enough. Any other value always leads to the private screen.
                            if (own == nullptr || std::strcmp (own, "0") == 0)
                            {
                                Display* given = openWithin (display);
                                if (given == nullptr)
                                {
                                    why = unreachable (display);
                                    return;
                                }
                                const int screen = DefaultScreen (given);
                                if (DisplayWidth (given, screen) >= screenWidthNeeded
                                    && DisplayHeight (given, screen) >= screenHeightNeeded)
                                {
                                    holdOpen (given);
                                    return;
                                }
                                // The display is too small: this connection is closed and the
                                // private screen is started instead.
                                XCloseDisplay (given);
                            }
                            auto& screen = processScreen();
                            why = screen.start();
                            if (why.empty())
                            {
                                // The variable is overwritten, so hosts started afterwards inherit
                                // the private screen.
                                setenv ("DISPLAY", screen.name().c_str(), 1);
                                onProcessScreen = true;
                                holdOpen (XOpenDisplay (screen.name().c_str()));
                            }
                        });
        return why;
    }

    std::string screenProblemNow()
    {
        // The private screen's check also reports the server ending, with that server's output.
        if (onProcessScreen)
            return processScreen().problemNow();
        const char* display = nonEmpty (std::getenv ("DISPLAY"));
        if (display == nullptr)
            return "there is no X display (DISPLAY is not set; the tests run under xvfb-run)";
        Display* reached = openWithin (display);
        if (reached == nullptr)
            return unreachable (display);
        XCloseDisplay (reached);
        return {};
    }
}
