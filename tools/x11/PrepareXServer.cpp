#include "PrepareXServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

// Programs that open windows, built with AddressSanitizer, read the
// project's LeakSanitizer suppressions (JUCE's OpenGL context and Mesa keep
// a few blocks for good); LSAN_OPTIONS can still name another file. Without
// the sanitizer nothing calls this.
extern "C" __attribute__ ((visibility ("default"), used)) const char* __lsan_default_options()
{
    return "suppressions=" SONARITH_LSAN_SUPPRESSIONS;
}

namespace sonarith::x11
{
    namespace
    {
        int reportXError (Display* display, XErrorEvent* event)
        {
            char text[256] {};
            XGetErrorText (display, event->error_code, text, (int) sizeof text);
            std::fprintf (stderr, "X error: %s (request %d)\n", text, (int) event->request_code);
            return 0;
        }

        /** The channel of a pixel under a colour mask, scaled to 8 bits. */
        std::uint32_t channel (unsigned long pixel, unsigned long mask)
        {
            if (mask == 0)
                return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            const unsigned long maximum = mask >> shift;
            return (std::uint32_t) (((pixel & mask) >> shift) * 255 / maximum);
        }
    }

    PreparedXServer::PreparedXServer()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa unloads its software renderer when the last display closes,
        // before the leak check at exit, which then cannot tell the few
        // blocks it never frees from ours. Held here, it stays loaded.
        dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif
        XInitThreads();
        XSetErrorHandler (reportXError);
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return;

        // Smaller sets than these sixteen were found not to be enough.
        const char* names[] = { "WM_PROTOCOLS",
                                "WM_TAKE_FOCUS",
                                "WM_DELETE_WINDOW",
                                "_NET_WM_PING",
                                "WM_CHANGE_STATE",
                                "WM_STATE",
                                "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_WINDOW_TYPE_NORMAL",
                                "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_STATE_SKIP_TASKBAR",
                                "_MOTIF_WM_HINTS",
                                "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_FRAME_EXTENTS",
                                "_NET_WORKAREA" };
        for (const char* name : names)
            XInternAtom (d, name, False);
        XSync (d, False);
        display = d;
    }

    PreparedXServer::~PreparedXServer()
    {
        if (display != nullptr)
            XCloseDisplay (static_cast<Display*> (display));
    }

    bool PreparedXServer::grab (int x, int y, int width, int height, std::vector<std::uint32_t>& argb) const
    {
        auto* d = static_cast<Display*> (display);
        if (d == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
            return false;

        const int screen = DefaultScreen (d);
        if (x + width > DisplayWidth (d, screen) || y + height > DisplayHeight (d, screen))
            return false;

        XSync (d, False);
        XImage* image
                = XGetImage (d, RootWindow (d, screen), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;

        argb.resize ((size_t) width * (size_t) height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const unsigned long pixel = XGetPixel (image, column, row);
                argb[(size_t) row * (size_t) width + (size_t) column] = 0xff000000u
                        | channel (pixel, image->red_mask) << 16 | channel (pixel, image->green_mask) << 8
                        | channel (pixel, image->blue_mask);
            }
        XDestroyImage (image);
        return true;
    }
}
