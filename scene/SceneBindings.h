// What the scene view binds to: the window that carries it, the window's
// position, distance-scale and room-size controls, the processor's level
// atomics and the motion path's chain. The scene is built from this record
// alone: the plug-in's window fills it from itself and the processor
// (editor/WindowSceneBindings.h); tests fill it with free controls and their
// own atomics, so that the scene runs without the whole plug-in.
#pragma once

#include "processor/motionPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>

class motionProcessor;

struct SceneBindings
{
    /** The motion panel as the message thread reads it for the scene. */
    struct MotionPanelState
    {
        bool exists = false;            // the window has a motion panel
        bool linked = false;            // the window has stored its scene and size dials in the panel
        bool manualPositionMode = true; // a position tab is shown, not the motion tab
        int selectedPresetId = 0;       // the panel's path menu; 0 while nothing is chosen

        /** The frame draws the chosen path: the motion tab is shown, the
            window has linked the panel and a path is chosen. */
        bool pathWanted() const noexcept { return exists && linked && ! manualPositionMode && selectedPresetId > 0; }
    };

    /** The window that carries the scene, whose own presses at (30..93,
        8..34) switch the head model: the plug-in's window. May be null. */
    juce::Component* window = nullptr;

    /** Presses on these mark the source as being moved by hand (the wall
        markers show); the spherical panel's azimuth, elevation and distance
        sliders. */
    std::array<juce::Slider*, 3> sphericalSliders {};

    /** The distance-scale dial and the source's x, y and z sliders (metres):
        the scene follows their values and a source drag writes x, y and z. */
    juce::Slider* distanceDial = nullptr;
    juce::Slider* sourceXSlider = nullptr;
    juce::Slider* sourceYSlider = nullptr;
    juce::Slider* sourceZSlider = nullptr;

    /** The room's width, length and height sliders (metres). */
    juce::Slider* roomWidthSlider = nullptr;
    juce::Slider* roomLengthSlider = nullptr;
    juce::Slider* roomHeightSlider = nullptr;

    /** Peak output levels in dB and the low-passed input sample, loaded once
        per frame without a lock; null reads as silence. */
    const std::atomic<float>* outputLevelLeft = nullptr;
    const std::atomic<float>* outputLevelRight = nullptr;
    const std::atomic<float>* lowFrequencySample = nullptr;

    /** Reads the motion panel; called on the message thread only. Empty: no
        motion panel. */
    std::function<MotionPanelState()> readMotionPanel;

    /** The motion state whose selected path the scene draws; its fields are
        read on the render thread. May be null. */
    motionProcessor* motion = nullptr;

    /** The scene of the window the processor currently shows, which the
        path draws itself on; called on the render thread. Empty or null: no
        path is drawn. */
    std::function<qev::MotionShapeRenderer*()> findMotionPathScene;

    /** True while the processor shows `window` itself: the path is then
        drawn on this scene without findMotionPathScene, which reads the
        window's member that the window's destructor clears while the
        scene's last frame may still run. Called on the render thread, before
        findMotionPathScene; empty: never. */
    std::function<bool()> showsOwnWindow;
};
