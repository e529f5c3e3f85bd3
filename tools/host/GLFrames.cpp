#include "GLFrames.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <limits>

namespace sonarith::host::glFrames
{

    namespace
    {
        using Clock = std::chrono::steady_clock;

        std::atomic<long> swapCount { 0 };
        std::atomic<long> swapsAtMark { 0 };
        std::atomic<Clock::rep> markTime { 0 };
        std::atomic<Clock::rep> firstSwapTime { -1 };

        using SwapFunction = void (*) (void*, unsigned long);

        // libGL's own function. The plug-in loads libGL as a library of its
        // own (not into the process-wide scope), so it is asked by name.
        SwapFunction libGLSwap()
        {
            static const SwapFunction real = []() -> SwapFunction
            {
                void* libGL = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
                return libGL != nullptr ? reinterpret_cast<SwapFunction> (dlsym (libGL, "glXSwapBuffers")) : nullptr;
            }();
            return real;
        }

        void noteSwap()
        {
            const auto now = Clock::now().time_since_epoch().count();
            const long number = swapCount.fetch_add (1) + 1;
            if (number == swapsAtMark.load() + 1)
                firstSwapTime.store (now);
        }
    } // namespace

    bool openGLLoaded()
    {
        void* libGL = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (libGL == nullptr)
            return false;
        dlclose (libGL);
        return true;
    }

    long swaps() { return swapCount.load(); }

    void mark()
    {
        swapsAtMark.store (std::numeric_limits<long>::max()); // no swap counts while the mark moves
        firstSwapTime.store (-1);
        markTime.store (Clock::now().time_since_epoch().count());
        swapsAtMark.store (swapCount.load());
    }

    double firstSwapAfterMarkMs()
    {
        const auto first = firstSwapTime.load();
        if (first < 0)
            return -1.0;
        return std::chrono::duration<double, std::milli> (Clock::duration (first - markTime.load())).count();
    }

} // namespace sonarith::host::glFrames

// The process's glXSwapBuffers (Display*, GLXDrawable), exported from the
// host's executable (see CMakeLists.txt): passed on to libGL, then counted.
extern "C" __attribute__ ((visibility ("default"))) void glXSwapBuffers (void* display, unsigned long drawable)
{
    if (const auto real = sonarith::host::glFrames::libGLSwap())
        real (display, drawable);
    sonarith::host::glFrames::noteSwap();
}
