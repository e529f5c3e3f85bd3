#include "scene/SceneEditor.h"

#include "editor/PluginEditor.h"
#include "shared/Palette.h"

std::unordered_set<SceneEditor*> SceneEditor::sceneEditorinstances;
std::mutex SceneEditor::sceneEditorinstancesMutex;

SceneEditor::SceneEditor (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor& owner)
    : pluginProcessor (processor), editor (&owner)
{
    if (auto* spherical = owner.sphericalPanel.get())
        sphericalSliders = { spherical->azimuthSlider.get(), spherical->elevationSlider.get(),
                             spherical->distanceSlider.get() };

    if ((distanceDial = owner.distanceScalerDial.get()) != nullptr)
        distanceScalerValue.referTo (distanceDial->getValueObject());

    if (auto* cartesian = owner.cartesianPanel.get())
    {
        sourceXSlider = cartesian->xSlider.get();
        sourceYSlider = cartesian->ySlider.get();
        sourceZSlider = cartesian->zSlider.get();
        sourceXValue.referTo (sourceXSlider->getValueObject());
        sourceYValue.referTo (sourceYSlider->getValueObject());
        sourceZValue.referTo (sourceZSlider->getValueObject());
    }

    if (auto* size = owner.sizePanel.get())
    {
        roomWidthValue.referTo (size->widthSlider->getValueObject());
        roomLengthValue.referTo (size->lengthSlider->getValueObject());
        roomHeightValue.referTo (size->heightSlider->getValueObject());
    }

    viewSelector.addItemList ({ "Perspective", "Side", "Front", "Top" }, 1);
    viewSelector.setSelectedId (1, juce::dontSendNotification);
    viewSelector.addListener (this);

    for (bool orthographic : { false, true, true, true })
    {
        ownedCameras.push_back (std::make_unique<Camera> (orthographic));
        cameras.add (ownedCameras.back().get());
    }
    currentCamera = cameras[Perspective];
    for (int position = Perspective; position <= Top; ++position)
        resetCameraPosition ((CameraPositions) position);

    std::lock_guard<std::mutex> lock (sceneEditorinstancesMutex);
    sceneEditorinstances.insert (this);
}

SceneEditor::~SceneEditor()
{
    std::lock_guard<std::mutex> lock (sceneEditorinstancesMutex);
    sceneEditorinstances.erase (this);
}

void SceneEditor::paint (juce::Graphics& g)
{
    g.fillAll (qev::colours::gl::background);
}

void SceneEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &viewSelector)
        return;
    const int index = viewSelector.getSelectedId() - 1;
    if (index >= Perspective && index <= Top)
    {
        currentCamera = cameras[index];
        if (gizmo != nullptr)
            gizmo->camera = currentCamera;
    }
}

void SceneEditor::zoomIn()
{
    if (currentCamera != nullptr)
        ++currentCamera->zoomSteps;
}

void SceneEditor::zoomOut()
{
    if (currentCamera != nullptr)
        --currentCamera->zoomSteps;
}

void SceneEditor::resetCameraPosition (CameraPositions position)
{
    if (auto* camera = cameras[(int) position])
    {
        camera->zoomSteps = 0;
        ++camera->resets;
    }
}

void SceneEditor::drawMotionShape (const std::vector<juce::Point<float>>& points)
{
    lastMotionShape = points;
    ++motionShapesDrawn;
}
