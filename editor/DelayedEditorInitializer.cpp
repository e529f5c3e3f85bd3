/*
 * Defers adding the scene to the window until a timer tick finds both pointers set, then stops the
 * timer and lays the window out.
 */
#include "editor/DelayedEditorInitializer.h"

#include "editor/PluginEditor.h"

DelayedEditorInitializer::DelayedEditorInitializer (VstpluginAudioProcessorEditor* owner, SceneEditor* sceneView)
    : editor (owner), scene (sceneView)
{
}

void DelayedEditorInitializer::timerCallback()
{
    // With either pointer null the timer keeps running and each tick does nothing.
    if (editor == nullptr || scene == nullptr)
        return;

    stopTimer();
    scene->setVisible (true);
    editor->addChildComponent (scene);
    editor->resized();
    editor->repaint();
}
