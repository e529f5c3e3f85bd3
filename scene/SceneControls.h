// The window's controls as the scene's render thread sees them. The message
// thread copies them (slider values through juce::Value, the scene's size,
// the motion panel's state) every 10 ms, and whenever the scene asks, into
// one record under a spin lock; a frame takes a copy of the whole record, so
// it never touches a juce::Value or a component, and its values belong
// together.
#pragma once

#include "scene/core/CameraNavigation.h"

#include <juce_events/juce_events.h>

#include <functional>

class SceneControls : private juce::Timer
{
public:
    struct Frame
    {
        float distanceScale = 1.0f;
        float sourceX = 0.0f, sourceY = 0.0f, sourceZ = 0.0f; // metres, before the distance scale
        float roomWidth = 0.0f, roomHeight = 0.0f, roomLength = 0.0f;
        int width = 0, height = 0; // the scene in component pixels
        bool motionPanelExists = false;
        bool manualPositionMode = true; // the source is placed by hand (or there is no motion panel)
        bool motionPathWanted = false;  // the motion tab shows a chosen path
        sonarith::scene::CameraNavigation::HeldKeys heldKeys; // flight keys held while the scene has the focus
    };

    /** Reads the controls; called on the message thread only. */
    using Reader = std::function<Frame()>;

    /** Reads once at once and then every intervalMs (message thread). */
    explicit SceneControls (Reader reader, int intervalMs = 10);
    ~SceneControls() override;

    /** Copies the controls now (message thread). */
    void read();

    /** The last copy (any thread). */
    Frame load() const;

private:
    void timerCallback() override;

    const Reader reader;
    mutable juce::SpinLock lock;
    Frame frame;

    JUCE_DECLARE_NON_COPYABLE (SceneControls)
};
