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
            first frames are through. */
        bool waitForContext (int timeoutMs = 10000);

        /** The room (metres) and the source (parameter metres and scale). */
        void setRoom (float width, float length, float height);
        void setSource (float x, float y, float z, float distanceScale = 1.0f);

        /** Copies the controls into the scene and returns the back buffer of
            the second frame to end from now (the first may have begun
            before), pumping the message loop meanwhile; an invalid image
            (and a test failure) when none comes within 10 s. With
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

        juce::Slider distance, x, y, z, width, length, height;
        std::atomic<float> levelLeft { -100.0f }, levelRight { -100.0f }, lowFrequency { 0.0f };

        /** What the motion panel shows; read on the message thread. */
        SceneBindings::MotionPanelState motionPanel;

        std::unique_ptr<SceneEditor> scene;

    private:
        void frameEnded (juce::OpenGLContext& context);

        std::mutex lock;
        std::condition_variable frameArrived;
        std::atomic<int> ended { 0 };
        int captureAt = 0; // frame number to read back; 0: none
        juce::Image captured;
        bool capturedReady = false;
        std::function<void (juce::OpenGLContext&)> workAtCapture;
    };

    /** A mouse event as the window system delivers it to a window on the
        desktop: the real pointer moves there first (the scene reads the
        pointer from the window system), then the event goes through the
        window's peer, and the message loop runs for pumpMs. With pointerNow,
        the event is handled late: the real pointer has already gone on
        there (window pixels) when the event, made where it was, arrives. */
    void sendMouse (juce::Component& window, juce::Point<int> windowPosition, juce::ModifierKeys mods, int pumpMs = 15,
                    std::optional<juce::Point<int>> pointerNow = {});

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
