// The window's buttons: the tabs of both slots, the view, zoom and reset
// buttons of the scene view, and the switch between the two size modes.

#include "editor/PluginEditor.h"

#include "editor/PanelControls.h"

namespace
{
    /** A panel's steps on the way to high resolution: its controls'
        high-resolution places and pictures, its size flag, its looks. */
    template <typename Panel>
    void switchPanelToHighResolution (Panel* panel)
    {
        if (panel == nullptr)
            return;
        panel->placeHiResControls();
        panel->isHiRes = true;
        panel->setSliderTextFont();
        panel->repaint();
    }

    /** The same back to the regular size. The window's layout has given
        the panel its regular size, so its controls are in their regular
        places; a panel with image buttons takes its regular pictures, which
        resize the buttons, and lays its controls out once more. */
    template <typename Panel>
    void switchPanelToRegularSize (Panel* panel, void (Panel::*setRegularPictures)() = nullptr)
    {
        if (panel == nullptr)
            return;
        panel->isHiRes = false;
        if (setRegularPictures != nullptr)
        {
            (panel->*setRegularPictures)();
            panel->resized();
        }
        panel->setSliderTextFont();
        panel->repaint();
    }
}

using Editor = VstpluginAudioProcessorEditor;

struct VstpluginAudioProcessorEditor::ButtonPictures
{
    juce::ImageButton Editor::*button;
    qev::artwork::Subject pictures;
};

const VstpluginAudioProcessorEditor::ButtonPictures VstpluginAudioProcessorEditor::windowButtonPictures[] = {
    { &Editor::sphericalTab, qev::artwork::Subject::sphericalTab },
    { &Editor::cartesianTab, qev::artwork::Subject::cartesianTab },
    { &Editor::motionTab, qev::artwork::Subject::motionTab },
    { &Editor::sizeTab, qev::artwork::Subject::sizeTab },
    { &Editor::hrtfTab, qev::artwork::Subject::hrtfTab },
    { &Editor::roomTab, qev::artwork::Subject::roomTab },
    { &Editor::filterTab, qev::artwork::Subject::filterTab },
    { &Editor::threeDViewButton, qev::artwork::Subject::threeDView },
    { &Editor::sideViewButton, qev::artwork::Subject::sideView },
    { &Editor::frontViewButton, qev::artwork::Subject::frontView },
    { &Editor::topViewButton, qev::artwork::Subject::topView },
    { &Editor::zoomInButton, qev::artwork::Subject::zoomIn },
    { &Editor::zoomOutButton, qev::artwork::Subject::zoomOut },
    { &Editor::resetViewButton, qev::artwork::Subject::resetView },
    { &Editor::enlargeButton, qev::artwork::Subject::enlarge },
    { &Editor::shrinkButton, qev::artwork::Subject::shrink },
};

/** Every image button of the window that has pictures in the size mode
    takes them (enlarge has none in high resolution, shrink none in the
    regular size). */
void VstpluginAudioProcessorEditor::setWindowButtonPictures (qev::layout::SizeMode mode)
{
    for (const auto& entry : windowButtonPictures)
    {
        const auto pictures = qev::artwork::buttonImages (entry.pictures, mode);
        if (pictures.normal.isValid())
            qev::panel::setButtonPictures (this->*entry.button, pictures.normal, pictures.over, pictures.down);
    }
}

void VstpluginAudioProcessorEditor::setRegularImages() { setWindowButtonPictures (qev::layout::SizeMode::regular); }

//==============================================================================
void VstpluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Tabs and view buttons act only when on: the notification of a button
    // that its radio group has just turned off changes nothing.
    const bool on = button->getToggleState();

    if (button == &sphericalTab || button == &cartesianTab)
    {
        if (! on)
            return;
        showUpperPanel (button == &sphericalTab ? (juce::Component*) sphericalPanel.get()
                                                : (juce::Component*) cartesianPanel.get());
        for (auto* view : { &threeDViewButton, &sideViewButton, &frontViewButton })
            view->setEnabled (true);
        if (hrtfPanel != nullptr)
            hrtfPanel->highQualityButton.setEnabled (true);
        if (motionPanel != nullptr)
            motionPanel->manualPositionMode = true;
    }
    else if (button == &motionTab)
    {
        if (! on)
            return;
        showUpperPanel (motionPanel.get());
        // The tab's view, quality and scale are the processor's rule (the
        // top view, standard quality, scale 1), whoever turns the tab on
        // (the user's click on it while it is on chooses them anew: see
        // ChoiceGroup). The camera is the window's own.
        chooseCamera (SceneEditor::Top);
        for (auto* view : { &threeDViewButton, &sideViewButton, &frontViewButton })
            view->setEnabled (false);
        if (hrtfPanel != nullptr)
            hrtfPanel->highQualityButton.setEnabled (false);
        if (motionPanel != nullptr)
            motionPanel->manualPositionMode = false;
    }
    else if (button == &sizeTab || button == &hrtfTab || button == &roomTab || button == &filterTab)
    {
        if (! on)
            return;
        if (button == &sizeTab)
            showLowerPanel (sizePanel.get());
        else if (button == &hrtfTab)
            showLowerPanel (hrtfPanel.get());
        else if (button == &roomTab)
            showLowerPanel (gainPanel.get());
        else
            showLowerPanel (filterPanel.get());
    }
    else if (button == &threeDViewButton || button == &sideViewButton || button == &frontViewButton
             || button == &topViewButton)
    {
        if (on)
            chooseCamera (button == &threeDViewButton          ? SceneEditor::Perspective
                                  : button == &sideViewButton  ? SceneEditor::Side
                                  : button == &frontViewButton ? SceneEditor::Front
                                                               : SceneEditor::Top);
    }
    else if (button == &zoomInButton)
    {
        if (sceneEditor != nullptr)
            sceneEditor->zoomIn();
    }
    else if (button == &resetViewButton)
    {
        if (sceneEditor != nullptr)
        {
            const int index = sceneEditor->cameras.indexOf (sceneEditor->currentCamera);
            if (index >= SceneEditor::Perspective && index <= SceneEditor::Top)
                sceneEditor->resetCameraPosition ((SceneEditor::CameraPositions) index);
        }
    }
    else if (button == &zoomOutButton)
    {
        if (sceneEditor != nullptr)
            sceneEditor->zoomOut();
    }
    else if (button == &enlargeButton || button == &shrinkButton)
    {
        // The size follows the switch turned on (by the user's click or the
        // host's value); one turned off changes nothing, since the
        // processor turns the other off when one turns on.
        if (on)
            button == &enlargeButton ? switchToHighResolution() : switchToRegularSize();
    }
}

void VstpluginAudioProcessorEditor::showUpperPanel (juce::Component* shown)
{
    for (juce::Component* upper : { (juce::Component*) sphericalPanel.get(), (juce::Component*) cartesianPanel.get(),
                                    (juce::Component*) motionPanel.get() })
        if (upper != nullptr && upper != shown)
            upper->setVisible (false);
    if (shown != nullptr)
        shown->setVisible (true);
}

void VstpluginAudioProcessorEditor::showLowerPanel (juce::Component* shown)
{
    for (juce::Component* lower : { (juce::Component*) sizePanel.get(), (juce::Component*) hrtfPanel.get(),
                                    (juce::Component*) gainPanel.get(), (juce::Component*) filterPanel.get() })
        if (lower != nullptr && lower != shown)
            lower->setVisible (false);
    // The preset menu lies over the size panel and shows with it.
    roomPresetSelector.setVisible (shown != nullptr && shown == sizePanel.get());
    if (shown != nullptr)
        shown->setVisible (true);
}

void VstpluginAudioProcessorEditor::chooseCamera (int index)
{
    // The scene sets its camera and its handle's under its own lock: its
    // frames read both on their own thread.
    if (sceneEditor != nullptr && index >= 0 && index < sceneEditor->cameras.size())
        sceneEditor->setCurrentCamera ((SceneEditor::CameraPositions) index);
}

//==============================================================================
void VstpluginAudioProcessorEditor::switchToHighResolution()
{
    isHiRes = true;
    const auto& l = qev::layout::highResolutionWindow;
    setSize (l.window.width, l.window.height);
    setWindowButtonPictures (qev::layout::SizeMode::highResolution);
    enlargeButton.setVisible (false);

    switchPanelToHighResolution (sphericalPanel.get());
    switchPanelToHighResolution (cartesianPanel.get());
    switchPanelToHighResolution (motionPanel.get());
    switchPanelToHighResolution (hrtfPanel.get());
    switchPanelToHighResolution (sizePanel.get());
    if (gainPanel != nullptr)
    {
        gainPanel->isHiRes = true;
        gainPanel->placeHiResControls();
        gainPanel->setSliderTextFont();
        gainPanel->repaint();
    }
    switchPanelToHighResolution (filterPanel.get());
    switchPanelToHighResolution (masterPanel.get());
    if (toolbar != nullptr)
        toolbar->placeHiResControls();

    finishSizeSwitch();
}

void VstpluginAudioProcessorEditor::switchToRegularSize()
{
    isHiRes = false;
    enlargeButton.setVisible (true);
    const auto& l = qev::layout::regularWindow;
    setSize (l.window.width, l.window.height);
    setRegularImages();

    switchPanelToRegularSize (sphericalPanel.get());
    switchPanelToRegularSize (cartesianPanel.get());
    switchPanelToRegularSize (motionPanel.get(), &qev::motionComponent::setRegularImageMotion);
    switchPanelToRegularSize (hrtfPanel.get(), &qev::HRTFComponent::setRegularImagesHRTF);
    switchPanelToRegularSize (sizePanel.get());
    switchPanelToRegularSize (gainPanel.get());
    switchPanelToRegularSize (filterPanel.get());
    switchPanelToRegularSize (masterPanel.get(), &masterControlComponent::setRegularImages);
    if (toolbar != nullptr)
    {
        toolbar->setRegularToolbarImages();
        toolbar->resized();
    }

    finishSizeSwitch();
}

void VstpluginAudioProcessorEditor::finishSizeSwitch()
{
    if (toolbar != nullptr)
    {
        toolbar->isHiRes = isHiRes;
        toolbar->repaint();
    }

    if (distanceScalerDial != nullptr)
    {
        distanceScalerDial->setLookAndFeel (isHiRes ? static_cast<juce::LookAndFeel*> (&modifiedLookAndFeel5)
                                                    : &modifiedLookAndFeel2);
        const auto textBox = qev::layout::window (sizeMode()).distanceScalerTextBox;
        distanceScalerDial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBox.width, textBox.height);
    }

    resized();
    repaint();
}
