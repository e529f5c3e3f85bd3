// The OpenGL frames a plug-in shows in the host's process. On Linux every
// frame an OpenGL context shows ends in glXSwapBuffers: the host defines that
// function for the whole process (a plug-in's calls reach the host's first)
// and passes each call on to libGL unchanged, counting the swaps and timing
// the first one after a mark. The editor command waits for a plug-in's first
// frame before it photographs the window, and reports how long it took.
#pragma once

namespace sonarith::host::glFrames
{

    /** True when libGL is loaded in the process (the host itself does not
        use it): a plug-in may draw with OpenGL. */
    bool openGLLoaded();

    /** Buffer swaps made in the process so far. */
    long swaps();

    /** Notes the present moment: the first swap after it is timed. */
    void mark();

    /** Milliseconds from the last mark to the first swap after it; negative
        while there has been none. */
    double firstSwapAfterMarkMs();

} // namespace sonarith::host::glFrames
