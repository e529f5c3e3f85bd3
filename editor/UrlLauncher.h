// How the window opens web pages and documents: through one replaceable
// launcher, so that tests record addresses instead of starting a browser.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qev::urls
{
    using Launcher = std::function<void (const juce::URL&)>;

    /** Opens the address with the installed launcher (by default the
        system's browser). An empty address opens nothing: on Linux the
        framework would otherwise start a shell that tries several browsers
        with an empty argument. Message thread. */
    void open (const juce::URL& address);

    /** Installs a launcher (an empty one restores the system's browser) and
        returns the one it replaces. */
    Launcher setLauncher (Launcher launcher);
}
