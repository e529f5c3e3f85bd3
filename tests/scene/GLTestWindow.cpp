/*
 * Shows a desktop window with a JUCE OpenGLContext that renders through this object. renderFrame
 * hands a draw callback to the render thread under a mutex, triggers a repaint, and pumps the
 * message loop until renderOpenGL has run the callback and read the back buffer into an image, or
 * 30 s pass. Counters of created and closed contexts let waitForContext and recreateContext wait
 * for a live context. Each rendered frame records whether its thread held the message-manager
 * lock. StandardErrorCapture redirects stderr into a temporary file until finish restores it and
 * returns what was written.
 */
#include "GLTestWindow.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace juce::gl;

namespace qev::test
{
    GLTestWindow::GLTestWindow (Options o) : options (o)
    {
        setSize (options.width, options.height);

        context.setRenderer (this);
        context.setMultisamplingEnabled (true);
        // 8 bits per colour component, 8 alpha bits, a 16-bit depth buffer and no stencil, with 4x
        // multisampling below.
        juce::OpenGLPixelFormat format (8, 8, 16, 0);
        format.multisamplingLevel = 4;
        context.setPixelFormat (format);
        context.setComponentPaintingEnabled (options.paintComponents);
        context.setContinuousRepainting (options.continuousRepainting);
        context.attachTo (*this);

        addToDesktop (0);
        setVisible (true);
    }

    GLTestWindow::~GLTestWindow()
    {
        // The context is detached before the window leaves the desktop.
        context.detach();
        removeFromDesktop();
    }

    bool GLTestWindow::waitForContext (int timeoutMs)
    {
        // A context counts as live while more have been created than closed; this also holds after
        // a detach and reattach.
        return runMessageLoopUntil ([this] { return contextsCreated > contextsClosed; }, timeoutMs);
    }

    juce::Image GLTestWindow::renderFrame (GLWork draw)
    {
        {
            // The new draw is set and the previous frame cleared under the lock, so the render
            // thread never sees a half-set request.
            std::lock_guard<std::mutex> guard (lock);
            pendingDraw = std::move (draw);
            drawPending = true;
            frameDone = false;
            capturedFrame = {};
        }
        context.triggerRepaint();

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard (lock);
                if (frameDone)
                    return capturedFrame;
            }
            // After the deadline the pending draw is dropped, so a late frame cannot run it after
            // this call has returned.
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                ADD_FAILURE() << "no frame was rendered within 30 s";
                std::lock_guard<std::mutex> guard (lock);
                drawPending = false;
                pendingDraw = nullptr;
                return {};
            }
            pump (2);
        }
    }

    bool GLTestWindow::recreateContext()
    {
        context.detach();
        context.attachTo (*this);
        // Detaching closes the old context, so this waits for the next creation.
        return waitForContext();
    }

    juce::Image GLTestWindow::readBackBuffer (int width, int height)
    {
        std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
        // Pack alignment 1 keeps rows tightly packed, so the vector's size is exactly width *
        // height * 4.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadBuffer (GL_BACK);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

        juce::Image image (juce::Image::RGB, width, height, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            // GL returns rows bottom-up, so row y of the image comes from row height - 1 - y.
            const auto* row = rgba.data() + (size_t) (height - 1 - y) * (size_t) width * 4;
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour (row[4 * x], row[4 * x + 1], row[4 * x + 2]));
        }
        return image;
    }

    void GLTestWindow::newOpenGLContextCreated()
    {
        if (onContextCreated)
            onContextCreated (context);
        // Counted after the hook runs, so waitForContext returns only once the hook is done.
        ++contextsCreated;
    }

    bool GLTestWindow::frameHeldMessageLock (int frame)
    {
        std::lock_guard<std::mutex> guard (lock);
        // Frames are numbered from 1; any number outside the recorded frames gives false.
        return frame >= 1 && frame <= (int) heldMessageLock.size() && heldMessageLock[(size_t) frame - 1];
    }

    void GLTestWindow::renderOpenGL()
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        // Recorded for every frame, including idle ones with no draw pending.
        const bool holdsMessageLock = messages != nullptr && messages->currentThreadHasLockedMessageManager();
        {
            std::lock_guard<std::mutex> guard (lock);
            heldMessageLock.push_back (holdsMessageLock);
        }

        GLWork draw;
        {
            std::lock_guard<std::mutex> guard (lock);
            if (! drawPending)
            {
                ++framesRendered;
                // With continuous repainting, idle frames sleep 10 ms between them.
                if (options.continuousRepainting)
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                return;
            }
            drawPending = false;
            draw = std::move (pendingDraw);
        }

        if (draw)
            draw (context);

        // The test's hook at the end of the frame, before JUCE swaps.
        const auto scale = context.getRenderingScale();
        // Logical size times the rendering scale gives the back buffer's size in pixels.
        auto frame
                = readBackBuffer (juce::roundToInt (scale * options.width), juce::roundToInt (scale * options.height));
        ++framesRendered;

        std::lock_guard<std::mutex> guard (lock);
        capturedFrame = std::move (frame);
        // frameDone is set last, under the lock, after the image is stored, so renderFrame never
        // returns an empty frame on success.
        frameDone = true;
    }

    void GLTestWindow::openGLContextClosing()
    {
        if (onContextClosing)
            onContextClosing (context);
        ++contextsClosed;
    }

    //==============================================================================
    StandardErrorCapture::StandardErrorCapture()
    {
        // Flushing first sends output already buffered to the real stderr.
        std::fflush (stderr);
        file = std::tmpfile();
        savedDescriptor = ::dup (STDERR_FILENO);
        // Redirected only when both the file and the saved descriptor exist; otherwise stderr is
        // untouched.
        if (file != nullptr && savedDescriptor >= 0)
            ::dup2 (::fileno (file), STDERR_FILENO);
    }

    StandardErrorCapture::~StandardErrorCapture() { finish(); }

    juce::String StandardErrorCapture::finish()
    {
        // A second call, such as the destructor's, returns the text already read.
        if (file == nullptr)
            return text;

        std::fflush (stderr);
        std::cerr.flush();
        if (savedDescriptor >= 0)
        {
            ::dup2 (savedDescriptor, STDERR_FILENO);
            ::close (savedDescriptor);
            savedDescriptor = -1;
        }

        // The whole file is read from its start, 4096 bytes at a time.
        std::rewind (file);
        juce::MemoryOutputStream out;
        char buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, file)) > 0;)
            out.write (buffer, n);
        std::fclose (file);
        file = nullptr;
        text = out.toString();
        return text;
    }
}
