#pragma once

// A small desktop window with its own OpenGL context for the scene's GL
// tests (Xvfb + Mesa llvmpipe): frames on demand whose drawing the test
// hands in, each read back from the back buffer at the end of the frame
// (glReadPixels) into an image that the test probes and saves.

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace qev::test
{
    class GLTestWindow
        : public juce::Component
        , private juce::OpenGLRenderer
    {
    public:
        struct Options
        {
            int width = 550, height = 550;
            // As the scene sets its context up: JUCE paints the component
            // over each frame and draws frame after frame.
            bool paintComponents = false;
            bool continuousRepainting = false;
        };

        using GLWork = std::function<void (juce::OpenGLContext&)>;

        explicit GLTestWindow (Options options);
        GLTestWindow() : GLTestWindow (Options {}) {}
        ~GLTestWindow() override;

        /** Pumps the message loop until the context has been created (at
            most 30 s). */
        bool waitForContext (int timeoutMs = 30000);

        /** Renders one frame that runs draw with the context current and
            returns the back buffer as it stands at the frame's end (an
            invalid image if no frame came within 30 s). Message thread. */
        juce::Image renderFrame (GLWork draw);

        /** Detaches the context (its closing callback runs), attaches it
            again and waits for the new one. */
        bool recreateContext();

        /** Called in the context callbacks, with the context current. */
        GLWork onContextCreated, onContextClosing;

        std::atomic<int> framesRendered { 0 }, contextsCreated { 0 }, contextsClosed { 0 };

        /** Whether frame number `frame` (from 1, as framesRendered counts)
            was drawn while the render thread held the message thread's lock. */
        bool frameHeldMessageLock (int frame);
        juce::OpenGLContext context;

        /** The viewport's pixels, read with glReadPixels (rows from the
            bottom) and turned into an image (rows from the top). */
        static juce::Image readBackBuffer (int width, int height);

    private:
        void newOpenGLContextCreated() override;
        void renderOpenGL() override;
        void openGLContextClosing() override;

        const Options options;
        std::mutex lock;
        GLWork pendingDraw;
        bool drawPending = false, frameDone = false;
        std::vector<bool> heldMessageLock; // per frame, in order
        juce::Image capturedFrame;
    };

    /** Everything written to standard error (the file descriptor, so C and
        C++ streams and other threads alike) while an instance lives. */
    class StandardErrorCapture
    {
    public:
        StandardErrorCapture();
        ~StandardErrorCapture();

        /** Stops capturing and returns the text. */
        juce::String finish();

    private:
        int savedDescriptor = -1;
        FILE* file = nullptr;
        juce::String text;
    };
}
