// The main of every test program that draws, opens windows or renders
// OpenGL. JUCE prepares X this way only inside its own applications; a host
// (and so a test) must do it before JUCE starts.

#include "tests/support/GuiTestSupport.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace qev::test
{
    void installAssertionChecks();
    void removeAssertionLogger();
}

namespace
{
    int reportXError (Display* display, XErrorEvent* event)
    {
        char text[256] {};
        XGetErrorText (display, event->error_code, text, (int) sizeof text);
        std::fprintf (stderr, "X error: %s (request %d)\n", text, (int) event->request_code);
        return 0;
    }

    /** Without a window manager (bare Xvfb) these atoms do not exist yet and
        JUCE's first window dies with BadAtom; interning them on a connection
        that stays open keeps them alive for the whole run. */
    Display* prepareXServer()
    {
        XInitThreads();
        XSetErrorHandler (reportXError);
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return nullptr;

        const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_FRAME_EXTENTS", "_NET_WORKAREA" };
        for (const char* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
        return display;
    }

    class GuiEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            qev::test::installAssertionChecks();
        }

        void TearDown() override
        {
            juce.reset();
            qev::test::removeAssertionLogger();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    Display* display = prepareXServer();
    ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    const int result = RUN_ALL_TESTS();
    if (display != nullptr)
        XCloseDisplay (display);
    return result;
}
