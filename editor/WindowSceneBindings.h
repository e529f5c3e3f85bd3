// What the plug-in's window gives its scene view: the scene is built from
// these bindings alone and knows nothing of the window's classes.
#pragma once

#include "scene/SceneBindings.h"

class VstpluginAudioProcessor;
class VstpluginAudioProcessorEditor;

namespace qev
{
    /** The window's position panels' sliders, its distance-scale dial, its
        size panel's sliders (which must exist), the processor's levels and
        motion state, the motion panel as the scene reads it, and how the
        scene finds the scene the motion path draws itself on: its own while
        the processor shows this window, else the shown window's. */
    SceneBindings windowSceneBindings (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor& window);
}
