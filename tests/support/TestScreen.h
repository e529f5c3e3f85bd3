// The X screen the test programs and the hosts they start open their windows on.
#pragma once

#include <string>

namespace qev::test
{
    /** The width and height the tests' windows need: the high-resolution
        window is 1727 pixels wide, the host reads windows' pixels back from
        the screen, and drags in the scene move the pointer past a view's
        edge, which the screen's edge would stop. */
    constexpr int screenWidthNeeded = 1920;
    constexpr int screenHeightNeeded = 1080;

    /** Makes sure this process, and the hosts it starts, open their windows
        on a screen at least that large. A display that is smaller (xvfb-run's
        default screen is 1280 x 1024) is swapped, for this process and the
        hosts it starts, for a private Xvfb of that size, started once and
        stopped when the process ends. With SONARITH_TEST_OWN_SCREEN set in
        the environment the private Xvfb is started whatever the display's
        size, for a test that must have no other test's windows on its
        screen while it runs beside them. Does nothing without a display.
        Returns why it could not, or an empty string. */
    std::string makeScreenFitTheWindows();
}
