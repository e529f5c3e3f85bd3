// Stand-in for the three-dimensional scene view until the OpenGL scene
// arrives. It has the scene's face as the window uses it: four cameras and
// the current one, a drag handle that exists only once a GL context does
// (never here), the view selector, zoom and reset, the motion path's drawing
// call and the registry of live scenes. It draws the scene's clear colour and
// records what the window asked of it, so that the window's tests can check
// the calls.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/motionPreset.h"
#include "scene/Camera.h"
#include "scene/TranslateGizmo.h"

#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class VstpluginAudioProcessor;
class VstpluginAudioProcessorEditor;

class SceneEditor : public juce::Component,
                    public juce::ComboBox::Listener,
                    public qev::MotionShapeRenderer
{
public:
    /** The cameras in the order of `cameras`; plus one, the view selector's ids. */
    enum CameraPositions
    {
        Perspective = 0,
        Side,
        Front,
        Top
    };

    /** Binds the scene to the window's position, room-size and scale controls;
        the window must have built its panels and its distance-scale dial.
        The scene does not add itself to the window. */
    SceneEditor (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor& owner);
    ~SceneEditor() override;

    void paint (juce::Graphics& g) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Moves the current camera one step closer or further away. */
    void zoomIn();
    void zoomOut();

    /** Puts one camera back to its default place. */
    void resetCameraPosition (CameraPositions position);

    /** Draws one line strip of a motion path (render thread). Here it keeps
        the points of the last call. */
    void drawMotionShape (const std::vector<juce::Point<float>>& points) override;

    VstpluginAudioProcessor& pluginProcessor;
    VstpluginAudioProcessorEditor* editor = nullptr;

    juce::Array<juce::Slider*> sphericalSliders;
    juce::Slider* distanceDial = nullptr;
    juce::Slider* sourceXSlider = nullptr;
    juce::Slider* sourceYSlider = nullptr;
    juce::Slider* sourceZSlider = nullptr;

    juce::Value distanceScalerValue;
    juce::Value sourceXValue, sourceYValue, sourceZValue;
    juce::Value roomWidthValue, roomLengthValue, roomHeightValue;

    /** Perspective, Side, Front, Top; filled at construction, never changed. */
    juce::Array<Camera*> cameras;
    Camera* currentCamera = nullptr;
    std::unique_ptr<TranslateGizmo> gizmo;
    juce::ComboBox viewSelector;

    /** The last strip handed to drawMotionShape and how many were. */
    std::vector<juce::Point<float>> lastMotionShape;
    int motionShapesDrawn = 0;

    /** Every live scene, inserted at construction and erased at destruction. */
    static std::unordered_set<SceneEditor*> sceneEditorinstances;
    static std::mutex sceneEditorinstancesMutex;

private:
    std::vector<std::unique_ptr<Camera>> ownedCameras;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneEditor)
};
