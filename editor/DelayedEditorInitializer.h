#pragma once

#include <juce_events/juce_events.h>

class SceneEditor;
class VstpluginAudioProcessorEditor;

/** Puts the scene view into the window once, 100 ms after the window was
    built: only then can the scene's OpenGL context be created. */
class DelayedEditorInitializer : public juce::Timer
{
public:
    DelayedEditorInitializer (VstpluginAudioProcessorEditor* editor, SceneEditor* scene);

    /** On the first tick: stops, shows the scene as the window's last child
        and lays the window out again. */
    void timerCallback() override;

    VstpluginAudioProcessorEditor* editor = nullptr;
    SceneEditor* scene = nullptr;
};
