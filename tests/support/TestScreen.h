// The X screen the test programs and the hosts they start open their windows on.
#pragma once

#include <string>
#include <sys/types.h>

namespace qev::test
{
    /** The width and height the tests' windows need: the high-resolution
        window is 1727 pixels wide, the host reads windows' pixels back from
        the screen, and drags in the scene move the pointer past a view's
        edge, which the screen's edge would stop. */
    constexpr int screenWidthNeeded = 1920;
    constexpr int screenHeightNeeded = 1080;

    /** A private Xvfb of that size, stopped with this object (and by the
        kernel should the thread that started it end first). It takes a
        display number well above :0, which hosts without a display fall back
        to, and searches on where a number is taken. A start that fails (the
        server ended, said nothing in time, or cannot be reached once it said
        it was ready) is tried once more before it is given up; the problem
        then names every attempt with the server's own output. */
    class PrivateScreen
    {
    public:
        /** The server program; SONARITH_TEST_XVFB in the environment names
            another (a stand-in, for the harness's own tests). */
        static std::string defaultServer();

        explicit PrivateScreen (std::string server = defaultServer());
        ~PrivateScreen();

        PrivateScreen (const PrivateScreen&) = delete;
        PrivateScreen& operator= (const PrivateScreen&) = delete;

        /** Starts the server: an empty string, or why it could not be had. */
        std::string start();

        /** The display name once started (":N"), else empty. */
        const std::string& name() const { return display; }

        /** Why the started screen cannot be used now (the server ended, or
            it cannot be reached), with the server's output; else empty. */
        std::string problemNow();

        /** The server's process while it runs, else 0. */
        pid_t serverProcess() const { return pid; }

    private:
        enum class Attempt
        {
            ready,
            numberTaken,
            failed
        };

        Attempt tryNumber (int number, std::string& why);
        std::string output() const;
        void stop();

        std::string server, display;
        pid_t pid = 0;
        int log = -1;
    };

    /** Makes sure this process, and the hosts it starts, open their windows
        on a screen at least that large. A display that is smaller (xvfb-run's
        default screen is 1280 x 1024) is swapped, for this process and the
        hosts it starts, for a private screen, started once and stopped when
        the process ends. With SONARITH_TEST_OWN_SCREEN set in the environment
        the private screen is started whatever the display's size, for a test
        that must have no other test's windows (or pointer) on its screen
        while it runs beside them. A display given is asked until it
        answers (a server without -noreset refuses connections while it
        resets), at most 30 s, and the process keeps a connection of its own
        to its screen open until it ends, so that the server does not reset
        under its windows and hosts. Does nothing without a display. Returns
        why the screen cannot be had (a fault of the test harness, not of
        what is tested), or an empty string. */
    std::string makeScreenFitTheWindows();

    /** Why the screen the tests use now (DISPLAY) cannot be reached, with the
        private server's output where it is one; empty when it can. */
    std::string screenProblemNow();
}
