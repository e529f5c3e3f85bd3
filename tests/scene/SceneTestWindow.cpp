/*
 * A top-level window that hosts a SceneEditor below a strip of controls, feeds it sliders and
 * level values, and lets tests wait for, capture or hold the frames it draws. The scene's frame
 * observer calls frameEnded on the drawing thread after each frame. That call counts the frame,
 * reads back the image when a capture is due, and parks the thread while a hold is wanted.
 * Message-thread calls coordinate with it through one mutex and two condition variables. Free
 * helpers send mouse events, drain posted messages, map scene points to pixels and measure
 * captured images.
 */
#include "SceneTestWindow.h"

#include "GLTestWindow.h"
#include "SceneProbe.h"

#include "scene/core/GizmoHandles.h"
#include "shared/Palette.h"
#include "tests/shared/ThreadSleeps.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qev::test
{
    SceneTestWindow::SceneTestWindow (int sceneWidth, int sceneHeight,
                                      std::function<void (SceneBindings&)> extraBindings)
    {
        // Ranges are set before any value, because a slider keeps its value inside its range.
        for (auto* slider : { &x, &y, &z })
            slider->setRange (-100.0, 100.0, 0.0);
        distance.setRange (0.0, 10.0, 0.0);
        for (auto* slider : { &width, &length, &height })
            slider->setRange (0.0, 100.0, 0.0);
        // Room 4 × 5 × 3 and source (0, 0, 2) at distance scale 1 are the values the scene first
        // reads.
        setRoom (4.0f, 5.0f, 3.0f);
        setSource (0.0f, 0.0f, 2.0f, 1.0f);

        SceneBindings b;
        b.window = this;
        b.distanceDial = &distance;
        b.sourceXSlider = &x;
        b.sourceYSlider = &y;
        b.sourceZSlider = &z;
        b.roomWidthSlider = &width;
        b.roomLengthSlider = &length;
        b.roomHeightSlider = &height;
        b.outputLevelLeft = &levelLeft;
        b.outputLevelRight = &levelRight;
        b.lowFrequencySample = &lowFrequency;
        // Returns motionPanel as it is at each call, so a test that changes it later is seen on
        // the next read.
        b.readMotionPanel = [this] { return motionPanel; };
        // Runs last, so a test can replace any default binding before the scene takes them.
        if (extraBindings)
            extraBindings (b);

        scene = std::make_unique<SceneEditor> (std::move (b));
        // The scene itself, not `scene`: frames may end while it is reset.
        SceneProbe (*scene).setFrameObserver ([this, drawn = scene.get()] (juce::OpenGLContext& context)
                                              { frameEnded (context, *drawn); });

        // The strip sits above the scene, so the window is the strip height plus the scene height.
        setSize (sceneWidth, stripHeight + sceneHeight);
        // The x slider sits in the strip, where a press reaches it.
        addAndMakeVisible (x);
        x.setSliderSnapsToMousePosition (false); // a press leaves the source where it is
        x.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        x.setBounds (200, 5, 150, 30);
        scene->setBounds (0, stripHeight, sceneWidth, sceneHeight);
        addAndMakeVisible (*scene);
        // Gives the window a peer; press and sendMouse assert that one exists.
        addToDesktop (0);
        setVisible (true);
    }

    // The hold is cleared and waiters are woken before the scene is reset, so a frame parked in
    // frameEnded resumes instead of staying parked for up to 30 s during teardown.
    SceneTestWindow::~SceneTestWindow()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            holdWanted = false;
        }
        holdChanged.notify_all();
        scene.reset();
        removeFromDesktop();
    }

    bool SceneTestWindow::waitForContext (int timeoutMs)
    {
        // Succeeds once three frames have ended in total, counted from construction.
        return runMessageLoopUntil ([this] { return ended >= 3; }, timeoutMs);
    }

    bool SceneTestWindow::waitForFrames (int frames)
    {
        // Counts from the frames ended so far; with 7 ended and frames 2, it waits until 9 have
        // ended, 30 s at most.
        const int wanted = ended + frames;
        return runMessageLoopUntil ([this, wanted] { return ended >= wanted; }, 30000);
    }

    bool SceneTestWindow::holdFrames()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            holdWanted = true;
            holdExpired = false;
        }
        // Succeeds once a frame end has parked and set frameHeld.
        const bool held = runMessageLoopUntil (
                [this]
                {
                    std::lock_guard<std::mutex> guard (lock);
                    return frameHeld;
                },
                30000);
        // On timeout the request is withdrawn so no later frame parks unasked; no frame is held,
        // so releaseFrames returns at once.
        if (! held)
            releaseFrames();
        return held;
    }

    bool SceneTestWindow::releaseFrames()
    {
        std::unique_lock<std::mutex> guard (lock);
        // False when no frame was parked or its 30 s ran out, since such a frame already went on
        // by itself.
        const bool wasHeld = frameHeld && ! holdExpired;
        holdWanted = false;
        holdChanged.notify_all();
        // Waits for the parked frame to resume, so on return no frame is held.
        holdChanged.wait (guard, [this] { return ! frameHeld; });
        return wasHeld;
    }

    void SceneTestWindow::setRoom (float w, float l, float h)
    {
        width.setValue (w, juce::dontSendNotification);
        length.setValue (l, juce::dontSendNotification);
        height.setValue (h, juce::dontSendNotification);
    }

    void SceneTestWindow::setSource (float px, float py, float pz, float distanceScale)
    {
        x.setValue (px, juce::dontSendNotification);
        y.setValue (py, juce::dontSendNotification);
        z.setValue (pz, juce::dontSendNotification);
        distance.setValue (distanceScale, juce::dontSendNotification);
    }

    juce::Image SceneTestWindow::nextFrame (bool readControlsFirst, bool pumpMessages)
    {
        // The controls are read on this thread before the capture is armed.
        if (readControlsFirst)
            SceneProbe (*scene).readControls();
        {
            std::lock_guard<std::mutex> guard (lock);
            // Frame ended + 1 may already be under way when this runs, so the capture takes frame
            // ended + 2 or later; with 10 ended, frame 12 is read back.
            captureAt = ended + 2;
            capturedReady = false;
            captured = {};
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        for (;;)
        {
            {
                std::unique_lock<std::mutex> guard (lock);
                // Without pumping, this thread waits up to 20 ms for the frame; with pumping, it
                // only checks and then delivers messages below.
                if (! pumpMessages)
                    frameArrived.wait_for (guard, std::chrono::milliseconds (20), [this] { return capturedReady; });
                if (capturedReady)
                    return captured;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                // The capture and any pending work are disarmed, so a late frame neither reads
                // back nor runs the work.
                ADD_FAILURE() << "no frame came within 30 s";
                std::lock_guard<std::mutex> guard (lock);
                captureAt = 0;
                workAtCapture = nullptr;
                return {};
            }
            if (pumpMessages)
                pump (2);
        }
    }

    juce::Image SceneTestWindow::afterNextFrame (std::function<void (juce::OpenGLContext&)> work)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            // Stored before nextFrame arms the capture, so the work runs with the same frame that
            // is read back.
            workAtCapture = std::move (work);
        }
        return nextFrame();
    }

    void SceneTestWindow::frameEnded (juce::OpenGLContext& context, SceneEditor& drawn)
    {
        // Each frame records the drawing thread and the head light pulse before anything else.
        renderThreadId = kernelThreadId();
        envelope = SceneProbe (drawn).levelEnvelope();
        const int frame = ++ended;
        // Readback comes before any hold, so a frame that both captures and parks has already
        // delivered its image.
        captureFrame (context, drawn, frame);

        // Held here while a test wants it, 30 s at most.
        std::unique_lock<std::mutex> guard (lock);
        if (! holdWanted)
            return;
        frameHeld = true;
        holdChanged.notify_all();
        // A test that never releases frees the thread after 30 s; holdExpired lets releaseFrames
        // report that.
        if (! holdChanged.wait_for (guard, std::chrono::seconds (30), [this] { return ! holdWanted; }))
        {
            holdExpired = true;
            holdWanted = false;
        }
        frameHeld = false;
        holdChanged.notify_all();
    }

    void SceneTestWindow::captureFrame (juce::OpenGLContext& context, SceneEditor& drawn, int frame)
    {
        std::function<void (juce::OpenGLContext&)> work;
        {
            std::lock_guard<std::mutex> guard (lock);
            // Nothing to do when no capture is armed, the frame is too early, or this capture is
            // already done.
            if (captureAt == 0 || frame < captureAt || capturedReady)
                return;
            // The work is taken out under the lock and run outside it, so GL calls never hold the
            // mutex.
            work = std::move (workAtCapture);
            workAtCapture = nullptr;
        }

        if (work)
            work (context);
        const auto scale = context.getRenderingScale();
        // The buffer is read at physical size: a 400 × 300 scene at scale 2 gives an 800 × 600
        // image.
        auto image = GLTestWindow::readBackBuffer (juce::roundToInt (scale * drawn.getWidth()),
                                                   juce::roundToInt (scale * drawn.getHeight()));
        {
            std::lock_guard<std::mutex> guard (lock);
            captured = std::move (image);
            capturedReady = true;
            // Clearing captureAt stops later frames from overwriting this image before nextFrame
            // returns it.
            captureAt = 0;
        }
        frameArrived.notify_all();
    }

    void SceneTestWindow::press (juce::Point<int> windowPosition, bool down)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        // A down event carries only the left button; an up event carries no modifiers.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, windowPosition.toFloat(),
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void SceneTestWindow::click (juce::Point<int> windowPosition)
    {
        press (windowPosition, true);
        // Posted messages are delivered between down and up so handlers of the press run before
        // the release.
        deliverPostedMessages();
        press (windowPosition, false);
        deliverPostedMessages();
    }

    // Stops when the queue is empty or after 1000 messages.
    void deliverPostedMessages()
    {
        // Bounded: timers post again while their messages are delivered.
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    void sendMouse (juce::Component& window, juce::Point<int> windowPosition, juce::ModifierKeys mods,
                    std::optional<juce::Point<int>> pointerNow, bool deliverAfter)
    {
        // The desktop pointer and current modifiers are set first, so code that queries them
        // during the event sees these values; pointerNow lets the pointer differ from the event
        // position.
        juce::Desktop::setMousePosition (window.localPointToGlobal (pointerNow.value_or (windowPosition)));
        juce::ModifierKeys::currentModifiers = mods;
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, windowPosition.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        if (deliverAfter)
            deliverPostedMessages();
    }

    juce::Point<int> scenePixel (SceneEditor& scene, juce::Vector3D<float> p)
    {
        // The camera is read under the scene lock, so it does not change mid-projection.
        const juce::ScopedLock hold (SceneProbe (scene).sceneLock());
        const auto ndc = sonarith::scene::GizmoHandles::onScreen (*scene.currentCamera, { p.x, p.y, p.z });
        // Device coordinates run from −1 to 1 with y up; in a 400 × 300 scene, (0, 0) maps to
        // (200, 150) and y = 1 maps to row 0.
        return { juce::roundToInt ((ndc.x + 1.0f) * 0.5f * (float) scene.getWidth()),
                 juce::roundToInt ((1.0f - ndc.y) * 0.5f * (float) scene.getHeight()) };
    }

    Brightness brightnessOfDrawnPixels (const juce::Image& image, juce::Rectangle<int> area, int tolerance)
    {
        Brightness result;
        double sum = 0.0;
        // Only the part of the area inside the image is scanned; an area outside it gives 0 pixels
        // and mean 0.
        const auto clipped = area.getIntersection (image.getBounds());
        for (int py = clipped.getY(); py < clipped.getBottom(); ++py)
            for (int px = clipped.getX(); px < clipped.getRight(); ++px)
            {
                const auto c = image.getPixelAt (px, py);
                // Alpha is ignored, and any pixel within tolerance of the GL background counts as
                // undrawn.
                if (channelDistance (c.withAlpha ((juce::uint8) 255), qev::colours::gl::background) <= tolerance)
                    continue;
                sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
                ++result.pixels;
            }
        result.mean = result.pixels > 0 ? sum / result.pixels : 0.0;
        return result;
    }

    Centroid centroidOfBrightPixels (const juce::Image& image, juce::Rectangle<int> area, int threshold)
    {
        Centroid result;
        double sx = 0.0, sy = 0.0;
        const auto clipped = area.getIntersection (image.getBounds());
        for (int py = clipped.getY(); py < clipped.getBottom(); ++py)
            for (int px = clipped.getX(); px < clipped.getRight(); ++px)
            {
                const auto c = image.getPixelAt (px, py);
                // A pixel counts only when all three channels are above the threshold.
                if (c.getRed() > threshold && c.getGreen() > threshold && c.getBlue() > threshold)
                {
                    sx += px;
                    sy += py;
                    ++result.pixels;
                }
            }
        // With no bright pixels, centre keeps its default and pixels is 0.
        if (result.pixels > 0)
            result.centre = { (float) (sx / result.pixels), (float) (sy / result.pixels) };
        return result;
    }
}
