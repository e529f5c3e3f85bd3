/*
 * Holds one function-local launcher. open passes it any non-empty address, and falls back to the
 * default browser while the launcher is empty.
 */
#include "editor/UrlLauncher.h"

namespace qev::urls
{
    namespace
    {
        Launcher& installed()
        {
            static Launcher launcher;
            return launcher;
        }
    }

    void open (const juce::URL& address)
    {
        if (address.toString (true).isEmpty())
            return;
        if (auto& launcher = installed())
            launcher (address);
        else
            address.launchInDefaultBrowser();
    }

    Launcher setLauncher (Launcher launcher)
    {
        // After the swap, the parameter holds the replaced launcher, which is returned.
        std::swap (installed(), launcher);
        return launcher;
    }
}
