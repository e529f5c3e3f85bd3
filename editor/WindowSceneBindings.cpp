#include "editor/WindowSceneBindings.h"

#include "editor/PluginEditor.h"

namespace qev
{
    SceneBindings windowSceneBindings (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor& window)
    {
        SceneBindings b;
        b.window = &window;
        if (auto* spherical = window.sphericalPanel.get())
            b.sphericalSliders = { spherical->azimuthSlider.get(), spherical->elevationSlider.get(),
                                   spherical->distanceSlider.get() };
        b.distanceDial = window.distanceScalerDial.get();
        if (auto* cartesian = window.cartesianPanel.get())
        {
            b.sourceXSlider = cartesian->xSlider.get();
            b.sourceYSlider = cartesian->ySlider.get();
            b.sourceZSlider = cartesian->zSlider.get();
        }
        if (auto* size = window.sizePanel.get())
        {
            b.roomWidthSlider = size->widthSlider.get();
            b.roomLengthSlider = size->lengthSlider.get();
            b.roomHeightSlider = size->heightSlider.get();
        }
        b.outputLevelLeft = &processor.outputLevelLeft;
        b.outputLevelRight = &processor.outputLevelRight;
        b.lowFrequencySample = &processor.lowFrequencySample;

        b.readMotionPanel = [&window]
        {
            SceneBindings::MotionPanelState state;
            if (auto* panel = window.motionPanel.get())
            {
                state.exists = true;
                state.linked = panel->scene != nullptr && panel->widthSliderRef != nullptr
                        && panel->lengthSliderRef != nullptr;
                state.manualPositionMode = panel->manualPositionMode;
                state.selectedPresetId = panel->chosenPresetId();
            }
            return state;
        };
        b.motion = processor.motion.get();

        // The window the processor shows: its scene draws the path. The
        // window's scene is set before the window shows it and stays until
        // the scene's context has been detached.
        b.findMotionPathScene = [&processor]() -> MotionShapeRenderer*
        {
            auto* shown = dynamic_cast<VstpluginAudioProcessorEditor*> (processor.getActiveEditor());
            return shown != nullptr ? shown->sceneEditor.get() : nullptr;
        };
        // While that is this window, its scene draws the path on itself
        // without reading the window's `sceneEditor`, which the window's
        // destructor clears while the last frame may still run.
        b.showsOwnWindow = [&processor, &window] { return processor.getActiveEditor() == &window; };
        return b;
    }
}
