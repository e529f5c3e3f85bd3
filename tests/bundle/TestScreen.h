// The X screen the host's windows open on in the bundle tests.
#pragma once

#include <string>

namespace bundletest
{
    /** The width and height the tests' largest window needs, with its
        position on the screen (the high-resolution window is 1727 pixels
        wide and the host reads its pixels back from the screen). */
    constexpr int screenWidthNeeded = 1920;
    constexpr int screenHeightNeeded = 1080;

    /** Makes sure the hosts this process starts open their windows on a
        screen at least that large. A display that is smaller (xvfb-run's
        default screen is 1280 x 1024) is swapped, for this process and the
        hosts it starts, for a private Xvfb of that size, started once and
        stopped when the process ends. Does nothing without a display.
        Returns why it could not, or an empty string. */
    std::string makeScreenFitTheWindows();
}
