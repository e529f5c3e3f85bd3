#pragma once

// The scene view on the desktop without the plug-in: a window with a strip of
// its own at the top (presses there are presses on the window, as on the
// plug-in's window) and the scene below it, bound to free sliders for the
// source, the distance scale and the room, to the window's own level atomics
// and, when a test wants it, to a motion state. Frames are read back from the
// scene's back buffer at the end of a frame.

#include "scene/SceneEditor.h"
#include "tests/support/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace qev::test
{
    class SceneTestWindow : public juce::Component
    {
    public:
        /** The strip above the scene, in window pixels. */
        static constexpr int stripHeight = 40;

        /** extraBindings may add the motion chain or replace what it likes
            of the bindings made here. */
        explicit SceneTestWindow (int sceneWidth = 550, int sceneHeight = 550,
                                  std::function<void (SceneBindings&)> extraBindings = {});
        ~SceneTestWindow() override;

        /** Pumps the message loop until the scene's context exists and its
            first frames are through (at most 30 s). */
        bool waitForContext (int timeoutMs = 30000);

        /** Pumps the message loop until this many more frames have ended (at
            most 30 s): the scene's own clock, which a busy machine slows
            down along with everything the frames do. */
        bool waitForFrames (int frames);

        /** Holds the render thread at the end of the next frame (the frame
            drawn, not yet shown; no lock of the scene's held) until
            releaseFrames(), pumping the message loop until it is held (at
            most 30 s). While held no frame ends or begins. */
        bool holdFrames();

        /** Lets the held frame end. False when it was no longer held: the
            render thread lets go by itself after 30 s, which happens only
            when the message thread waited for the frame meanwhile. */
        bool releaseFrames();

        /** The room (metres) and the source (parameter metres and scale). */
        void setRoom (float width, float length, float height);
        void setSource (float x, float y, float z, float distanceScale = 1.0f);

        /** Copies the controls into the scene and returns the back buffer of
            the second frame to end from now (the first may have begun
            before), pumping the message loop meanwhile; an invalid image
            (and a test failure) when none comes within 30 s. With
            pumpMessages false the message thread only waits: nothing of the
            window's side reaches the frames. */
        juce::Image nextFrame (bool readControlsFirst = true, bool pumpMessages = true);

        /** Runs work on the render thread at the end of the next frame (the
            context current, the frame in the back buffer) and returns the
            back buffer after it. */
        juce::Image afterNextFrame (std::function<void (juce::OpenGLContext&)> work);

        /** A left press and release at a point of the window, delivered
            through the window's peer as the window system delivers them. */
        void click (juce::Point<int> windowPosition);

        /** Presses (down true) or releases the left button at a point of the window. */
        void press (juce::Point<int> windowPosition, bool down);

        int framesEnded() const { return ended.load(); }

        /** The head light's pulse in the last frame ended (0 quiet, 1 loud). */
        float lastLevelEnvelope() const { return envelope.load(); }

        /** The render thread's kernel id once a frame has ended, else 0. */
        long renderThread() const { return renderThreadId.load(); }

        juce::Slider distance, x, y, z, width, length, height;
        std::atomic<float> levelLeft { -100.0f }, levelRight { -100.0f }, lowFrequency { 0.0f };

        /** What the motion panel shows; read on the message thread. */
        SceneBindings::MotionPanelState motionPanel;

        std::unique_ptr<SceneEditor> scene;

    private:
        void frameEnded (juce::OpenGLContext& context, SceneEditor& drawn);
        void captureFrame (juce::OpenGLContext& context, SceneEditor& drawn, int frame);

        std::mutex lock;
        std::condition_variable frameArrived, holdChanged;
        std::atomic<int> ended { 0 };
        std::atomic<float> envelope { -1.0f };
        std::atomic<long> renderThreadId { 0 };
        bool holdWanted = false, frameHeld = false, holdExpired = false;
        int captureAt = 0; // frame number to read back; 0: none
        juce::Image captured;
        bool capturedReady = false;
        std::function<void (juce::OpenGLContext&)> workAtCapture;
    };

    /** A mouse event as the window system delivers it to a window on the
        desktop: the real pointer moves there first (the scene reads the
        pointer from the window system), then the event goes through the
        window's peer, and (with deliverAfter) the messages it leaves are
        delivered. With
        pointerNow, the event is handled late: the real pointer has already
        gone on there (window pixels) when the event, made where it was,
        arrives. */
    void sendMouse (juce::Component& window, juce::Point<int> windowPosition, juce::ModifierKeys mods,
                    std::optional<juce::Point<int>> pointerNow = {}, bool deliverAfter = true);

    /** Delivers the messages posted so far (and those they post, up to a
        bound), waiting for none: what a handler left for the message loop,
        such as a slider's asynchronous notification. */
    void deliverPostedMessages();

    /** Where a scene point appears in the scene's own pixels for its current camera. */
    juce::Point<int> scenePixel (SceneEditor& scene, juce::Vector3D<float> p);

    /** The mean of red, green and blue over the pixels that are not the
        scene's background (more than tolerance from it in some channel)
        inside area, and how many they are. */
    struct Brightness
    {
        double mean = 0.0;
        int pixels = 0;
    };
    Brightness brightnessOfDrawnPixels (const juce::Image& image, juce::Rectangle<int> area, int tolerance = 6);

    /** The centre of the pixels inside area whose red, green and blue all
        exceed threshold, and how many they are. */
    struct Centroid
    {
        juce::Point<float> centre;
        int pixels = 0;
    };
    Centroid centroidOfBrightPixels (const juce::Image& image, juce::Rectangle<int> area, int threshold);
}
