#include "TestScreen.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qev::test
{
    namespace
    {
        constexpr const char* xvfbPath = "/usr/bin/Xvfb";

        /** Whether the display is large enough; a display that cannot be
            opened counts as fitting, so that the tests report it themselves. */
        bool fits (const char* name)
        {
            Display* display = XOpenDisplay (name);
            if (display == nullptr)
                return true;
            const int screen = DefaultScreen (display);
            const bool large = DisplayWidth (display, screen) >= screenWidthNeeded
                    && DisplayHeight (display, screen) >= screenHeightNeeded;
            XCloseDisplay (display);
            return large;
        }

        /** A private Xvfb, stopped with this process (and by the kernel
            should this process die first). */
        struct PrivateServer
        {
            pid_t pid = 0;

            ~PrivateServer()
            {
                if (pid > 0)
                {
                    kill (pid, SIGTERM);
                    waitpid (pid, nullptr, 0);
                }
            }

            /** Starts the server; its display name, or an empty string and why not. */
            std::string start (std::string& why)
            {
                int ready[2];
                if (pipe (ready) != 0)
                {
                    why = std::string ("cannot make a pipe: ") + std::strerror (errno);
                    return {};
                }

                const std::string fd = std::to_string (ready[1]);
                const std::string geometry
                        = std::to_string (screenWidthNeeded) + "x" + std::to_string (screenHeightNeeded) + "x24";
                const char* argv[] = { xvfbPath,         "-displayfd", fd.c_str(), "-screen", "0",
                                       geometry.c_str(), "-nolisten",  "tcp",      nullptr };
                const pid_t parent = getpid();

                pid = fork();
                if (pid == 0)
                {
                    // Only calls that are safe between fork and exec here.
                    prctl (PR_SET_PDEATHSIG, SIGTERM);
                    if (getppid() != parent)
                        _exit (1);
                    close (ready[0]);
                    const int null = open ("/dev/null", O_RDWR);
                    if (null >= 0)
                    {
                        dup2 (null, STDIN_FILENO);
                        dup2 (null, STDOUT_FILENO);
                        dup2 (null, STDERR_FILENO);
                    }
                    execv (xvfbPath, const_cast<char* const*> (argv));
                    _exit (127);
                }
                close (ready[1]);
                if (pid < 0)
                {
                    close (ready[0]);
                    why = std::string ("cannot start Xvfb: ") + std::strerror (errno);
                    return {};
                }

                // The server writes its display number once it accepts
                // connections; it is given a minute on a loaded machine.
                std::string number;
                pollfd wait { ready[0], POLLIN, 0 };
                for (;;)
                {
                    if (poll (&wait, 1, 60000) <= 0)
                    {
                        why = "Xvfb gave no display number within 60 s";
                        break;
                    }
                    char c = 0;
                    const auto got = read (ready[0], &c, 1);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got <= 0)
                    {
                        why = "Xvfb ended before it gave a display number";
                        break;
                    }
                    if (c == '\n')
                        break;
                    number += c;
                }
                close (ready[0]);
                return why.empty() && ! number.empty() ? ":" + number : std::string();
            }
        };
    }

    std::string makeScreenFitTheWindows()
    {
        static PrivateServer server;
        static std::once_flag once;
        static std::string why;

        std::call_once (once,
                        []
                        {
                            const char* display = std::getenv ("DISPLAY");
                            if (display == nullptr || *display == 0)
                                return;
                            const char* own = std::getenv ("SONARITH_TEST_OWN_SCREEN");
                            const bool ownScreen = own != nullptr && *own != 0 && std::strcmp (own, "0") != 0;
                            if (! ownScreen && fits (display))
                                return;
                            if (access (xvfbPath, X_OK) != 0)
                            {
                                why = ownScreen ? std::string ("a screen of its own needs ") + xvfbPath
                                                : std::string ("the display is smaller than ")
                                                + std::to_string (screenWidthNeeded) + " x "
                                                + std::to_string (screenHeightNeeded) + " and there is no " + xvfbPath;
                                return;
                            }
                            const auto name = server.start (why);
                            if (! name.empty())
                                setenv ("DISPLAY", name.c_str(), 1);
                        });
        return why;
    }
}
