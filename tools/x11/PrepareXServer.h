// What a program that opens windows must do to the X connection before JUCE
// starts (JUCE does it only inside its own applications): the test programs
// and the headless host's editor command create this first thing. Xlib's
// headers stay out of the callers (their macros clash with JUCE's names).
#pragma once

#include <cstdint>
#include <vector>

namespace sonarith::x11
{
    /** Makes Xlib thread-safe, installs an error handler that reports X
        errors on standard error instead of exiting, and interns the window
        manager atoms on a connection that stays open while this object
        lives: on a bare X server (no window manager, as under Xvfb) they do
        not exist yet, and JUCE's first window dies with BadAtom without them.
        Destroy it after JUCE has shut down. */
    class PreparedXServer
    {
    public:
        PreparedXServer();
        ~PreparedXServer();

        PreparedXServer (const PreparedXServer&) = delete;
        PreparedXServer& operator= (const PreparedXServer&) = delete;

        /** False when no display could be opened ($DISPLAY unset or refused). */
        bool isOpen() const noexcept { return display != nullptr; }

        /** What the screen shows in a rectangle of the root window, as
            0xAARRGGBB pixels row by row (alpha 0xff); false when the
            rectangle is empty or leaves the screen. */
        bool grab (int x, int y, int width, int height, std::vector<std::uint32_t>& argb) const;

    private:
        void* display = nullptr;
    };
}
