/*
 * Builds the plugin's window. The constructor registers the editor as a listener of every
 * processor parameter and in the shared instances set. It then creates the panels, the tabs, the
 * view and size toggles, the room preset menu and the distance dial, hands the scene to a delayed
 * initializer and attaches the controls to the parameter state. Thirteen toggles are wired through
 * toggleBindings, walked forward to attach and re-choose and backward to detach. resized and the
 * 100 ms timer place everything from the current size mode's qev::layout table, and the destructor
 * removes the scene before the controls it reads.
 */
#include "editor/PluginEditor.h"

#include "editor/PanelControls.h"
#include "processor/rules/RoomPresets.h"
#include "editor/WindowSceneBindings.h"
#include "processor/ParameterIDs.h"
#include "shared/Palette.h"

// Every live editor: inserted in the constructor and erased at the start of the destructor, each
// time under instancesMutex.
std::unordered_set<VstpluginAudioProcessorEditor*> VstpluginAudioProcessorEditor::instances;
std::mutex VstpluginAudioProcessorEditor::instancesMutex;

namespace
{
    // Period of both the editor's own timer, which re-places the scene, and the delayed
    // initializer's timer.
    constexpr int timerIntervalMs = 100;

    /** How often changes made off the message thread (a motion path's
        writes, automation) are collected for their reactions. */
    constexpr int reactionIntervalMs = 10;

    /** A toggle of one of the window's choices, reporting to the window. */
    void setUpToggle (juce::Component& window, juce::Button& button, juce::Button::Listener* listener)
    {
        window.addAndMakeVisible (button);
        button.addListener (listener);
    }
}

using Editor = VstpluginAudioProcessorEditor;

// Ties a member attachment, a parameter ID and a member image button through pointers to members,
// so one table drives attaching, detaching and re-choosing for all thirteen toggles.
struct VstpluginAudioProcessorEditor::ToggleBinding
{
    // Pointer to the editor member that owns this toggle's attachment.
    std::unique_ptr<Editor::ButtonAttachment> Editor::*attachment;
    const char* parameterID;
    // Pointer to the editor's image button that the parameter drives.
    juce::ImageButton Editor::*toggle;
};

// makeAttachments creates these attachments first to last, the destructor resets them last to
// first, and the groups' callback searches the list by the clicked button's address. The shrink
// button binds hiResSize and the enlarge button binds regularSize.
const VstpluginAudioProcessorEditor::ToggleBinding VstpluginAudioProcessorEditor::toggleBindings[] = {
    { &Editor::hrtfButtonAttachment, qev::ids::hrtfButton, &Editor::hrtfTab },
    { &Editor::roomButtonAttachment, qev::ids::roomButton, &Editor::roomTab },
    { &Editor::filterButtonAttachment, qev::ids::filterButton, &Editor::filterTab },
    { &Editor::sizeButtonAttachment, qev::ids::sizeButton, &Editor::sizeTab },
    { &Editor::sphericalAttachment, qev::ids::spherical, &Editor::sphericalTab },
    { &Editor::cartesianAttachment, qev::ids::cartesian, &Editor::cartesianTab },
    { &Editor::motionAttachment, qev::ids::motion, &Editor::motionTab },
    { &Editor::threeDAttachment, qev::ids::threeD, &Editor::threeDViewButton },
    { &Editor::sideAttachment, qev::ids::side, &Editor::sideViewButton },
    { &Editor::frontButtonAttachment, qev::ids::frontButton, &Editor::frontViewButton },
    { &Editor::topAttachment, qev::ids::top, &Editor::topViewButton },
    { &Editor::hiResSizeAttachment, qev::ids::hiResSize, &Editor::shrinkButton },
    { &Editor::regularSizeAttachment, qev::ids::regularSize, &Editor::enlargeButton },
};

//==============================================================================
VstpluginAudioProcessorEditor::VstpluginAudioProcessorEditor (VstpluginAudioProcessor& owner,
                                                              juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (owner), pluginProcessor (owner), valueTreeState (state)
{
    // Listening first: a host's change from here on is marked, and has its
    // reaction once the window is built.
    for (auto* parameter : pluginProcessor.getParameters())
        parameter->addListener (this);
    {
        std::lock_guard<std::mutex> lock (instancesMutex);
        instances.insert (this);
    }
    qev::styles::handOverThumbs (qev::artwork::sliderThumbs());
    // Installs the editor's style as the process-wide default, used by any component made
    // afterwards that has no style of its own.
    juce::LookAndFeel::setDefaultLookAndFeel (&modifiedLookAndFeel);

    // The panels, each shown as soon as it exists; the tabs below hide the
    // ones not chosen.
    masterPanel = std::make_unique<masterControlComponent> (owner, state);
    addAndMakeVisible (*masterPanel);
    sphericalPanel = std::make_unique<qev::sphericalComponent> (owner, state);
    addAndMakeVisible (*sphericalPanel);
    cartesianPanel = std::make_unique<qev::cartesianComponent> (owner, state);
    addAndMakeVisible (*cartesianPanel);
    // The editor listens to the three cartesian sliders directly, as a slider listener.
    for (auto* slider : { cartesianPanel->xSlider.get(), cartesianPanel->ySlider.get(), cartesianPanel->zSlider.get() })
        slider->addListener (this);
    motionPanel = std::make_unique<qev::motionComponent> (owner, state);
    addAndMakeVisible (*motionPanel);
    hrtfPanel = std::make_unique<qev::HRTFComponent> (owner, state);
    addAndMakeVisible (*hrtfPanel);
    sizePanel = std::make_unique<qev::sizeComponent> (owner, state);
    addAndMakeVisible (*sizePanel);
    gainPanel = std::make_unique<qev::gainComponent> (owner, state);
    addAndMakeVisible (*gainPanel);
    filterPanel = std::make_unique<qev::filterComponent> (owner, state);
    addAndMakeVisible (*filterPanel);
    toolbar = std::make_unique<toolbarComponent>();
    addAndMakeVisible (*toolbar);
    // Until the first layout: the window's width, down to the toolbar's bottom.
    toolbar->setBounds (0, 0, qev::layout::regularWindow.window.width, qev::layout::regularWindow.toolbar.bottom());

    addAndMakeVisible (roomPresetSelector);
    roomPresetSelector.setColour (juce::ComboBox::textColourId, qev::colours::menu::text);
    roomPresetSelector.setColour (juce::ComboBox::backgroundColourId, qev::colours::menu::selectorBackground);
    roomPresetSelector.setColour (juce::ComboBox::outlineColourId, qev::colours::menu::selectorOutline);
    roomPresetSelector.setColour (juce::ComboBox::arrowColourId, qev::colours::menu::selectorArrow);
    roomPresetSelector.setColour (juce::PopupMenu::backgroundColourId, qev::colours::menu::selectorList);
    roomPresetSelector.setJustificationType (juce::Justification::centredLeft);
    // Item IDs run from 1 to count because a ComboBox reserves ID 0 for no selection; the name for
    // an ID sits at index id - 1.
    for (int id = 1; id <= qev::roomPresets::count; ++id)
        roomPresetSelector.addItem (qev::roomPresets::names[id - 1], id);
    roomPresetSelector.setLookAndFeel (&modifiedLookAndFeel);

    for (auto* tab : { &sphericalTab, &cartesianTab, &motionTab })
        setUpToggle (*this, *tab, this);
    // With sendNotification, the editor, listening since setUpToggle, reacts to this default as it
    // would to a click.
    cartesianTab.setToggleState (true, juce::sendNotification);

    for (auto* tab : { &sizeTab, &hrtfTab, &roomTab, &filterTab })
        setUpToggle (*this, *tab, this);
    sizeTab.setToggleState (true, juce::sendNotification);

    for (auto* view : { &threeDViewButton, &sideViewButton, &frontViewButton, &topViewButton })
        setUpToggle (*this, *view, this);

    distanceScalerDial = std::make_unique<distanceScalerSlider> ("Distance Scalar Slider");
    addAndMakeVisible (*distanceScalerDial);
    distanceScalerDial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    distanceScalerDial->setColour (juce::Slider::rotarySliderFillColourId, qev::colours::qevBlue);
    distanceScalerDial->setNumDecimalPlacesToDisplay (2);
    distanceScalerDial->setTextValueSuffix (" x");
    // The text box keeps the regular layout's size in both modes; resized only moves the dial.
    const auto dialTextBox = qev::layout::regularWindow.distanceScalerTextBox;
    distanceScalerDial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, dialTextBox.width, dialTextBox.height);
    distanceScalerDial->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    distanceScalerDial->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    distanceScalerDial->setColour (juce::Slider::backgroundColourId, qev::colours::qevBlue);
    distanceScalerDial->setColour (juce::Slider::thumbColourId, qev::colours::qevBlue);
    distanceScalerDial->setLookAndFeel (&modifiedLookAndFeel2);
    // Each drag of the dial ends by telling the processor that the source gesture ended.
    distanceScalerDial->onGestureEnding = [this] { pluginProcessor.sourceGestureEnded(); };

    // The scene view gets its place from the first layout and joins the
    // window 100 ms later.
    sceneEditor = std::make_unique<SceneEditor> (qev::windowSceneBindings (owner, *this));
    // The initializer holds raw pointers to this editor and to the scene; the destructor stops it
    // and clears its scene before the scene is freed.
    delayedInitializer = std::make_unique<DelayedEditorInitializer> (this, sceneEditor.get());
    delayedInitializer->startTimer (timerIntervalMs);

    if (motionPanel != nullptr)
    {
        motionPanel->scene = sceneEditor.get();
        // Borrowed pointers into sizePanel, which was made above and keeps owning the sliders.
        motionPanel->widthSliderRef = sizePanel->widthSlider.get();
        motionPanel->lengthSliderRef = sizePanel->lengthSlider.get();
    }

    // Default view, chosen with notification before the attachments set the saved one.
    threeDViewButton.setToggleState (true, juce::sendNotification);

    for (auto* button : { &zoomInButton, &zoomOutButton, &resetViewButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // Never added to the window, so never shown.
    versionLabel.setText ("v1.1.0", juce::dontSendNotification);
    versionLabel.setFont (juce::Font ("Source Sans Pro", 12.0f, juce::Font::plain));

    for (auto* button : { &enlargeButton, &shrinkButton })
        setUpToggle (*this, *button, this);

    // The images come first because setSize triggers resized when the size changes, and resized
    // places the buttons for the current isHiRes.
    setRegularImages();
    setSize (qev::layout::regularWindow.window.width, qev::layout::regularWindow.window.height);

    // The saved tabs, view, room preset and size come back here.
    makeAttachments();

    // Built from the parameters, writing none of them: the dials' ranges
    // follow the room and the scale the parameters hold, and the read-outs'
    // colour the scale. A host's change that arrived meanwhile is marked and
    // has its reaction once the window is built.
    showPositionRanges();
    recolourPositionReadouts();
    distanceScalerDial->addListener (this);
    startTimer (timerIntervalMs);
    // Each group hands back the clicked toggle; the lambda finds its row in toggleBindings by
    // address and calls chooseAgain with that row's parameter ID. A toggle with no row does
    // nothing.
    for (auto* group : { &upperTabs, &lowerTabs, &views, &sizeSwitch })
        group->start (
                [this] (juce::Button& toggle)
                {
                    for (const auto& binding : toggleBindings)
                        if (&(this->*binding.toggle) == &toggle)
                            qev::panel::chooseAgain (valueTreeState, binding.parameterID);
                });
    // Set just before publishDistanceBound and the reaction queue start, the last three steps of
    // construction.
    constructionFinished = true;
    publishDistanceBound();
    // Started last here and stopped first in the destructor, after the instance is unregistered.
    reactionQueue.start (reactionIntervalMs);
}

void VstpluginAudioProcessorEditor::makeAttachments()
{
    // Each attach result replaces what the member held; the destructor frees the toggle
    // attachments before the dial's and the menu's.
    roomPresetAttachment = qev::panel::attach (valueTreeState, qev::ids::roomPreset, roomPresetSelector);
    distScalerAttachment = qev::panel::attach (valueTreeState, qev::ids::distScaler, *distanceScalerDial);
    for (const auto& binding : toggleBindings)
        this->*binding.attachment = qev::panel::attach (valueTreeState, binding.parameterID, this->*binding.toggle);
}

VstpluginAudioProcessorEditor::~VstpluginAudioProcessorEditor()
{
    {
        std::lock_guard<std::mutex> lock (instancesMutex);
        instances.erase (this);
    }
    reactionQueue.stop();
    stopTimer();
    // The processor's editorDistanceSliderMaximum drops to 0 once this window's timers have
    // stopped.
    pluginProcessor.editorDistanceSliderMaximum = 0.0f;

    // The scene reads the panels' controls and the dial (and renders on its
    // own thread once it has a GL context): it goes before anything it reads.
    delayedInitializer->stopTimer();
    // Cleared so the initializer cannot hand a freed scene to the window; the motion panel's copy
    // is cleared for the same reason.
    delayedInitializer->scene = nullptr;
    if (motionPanel != nullptr)
        motionPanel->scene = nullptr;
    // Taken out of the window before the scene object is destroyed.
    if (sceneEditor != nullptr)
        removeChildComponent (sceneEditor.get());
    sceneEditor.reset();

    // The dial outlives the window's styles; the preset menu would not, but
    // nothing keeps a style that is about to go.
    distanceScalerDial->setLookAndFeel (nullptr);
    roomPresetSelector.setLookAndFeel (nullptr);

    // Last to first through toggleBindings, the reverse of makeAttachments.
    for (auto binding = std::rbegin (toggleBindings); binding != std::rend (toggleBindings); ++binding)
        (this->*binding->attachment).reset();
    distScalerAttachment.reset();
    roomPresetAttachment.reset();

    // Mirrors the constructor's first step; the listeners go last, after every attachment.
    for (auto* parameter : pluginProcessor.getParameters())
        parameter->removeListener (this);
}

//==============================================================================
qev::layout::SizeMode VstpluginAudioProcessorEditor::sizeMode() const noexcept
{
    return qev::panel::sizeMode (isHiRes);
}

void VstpluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The image is chosen by isHiRes, the same flag that sizeMode reads.
    qev::panel::paintBackground (g, *this, isHiRes ? hiResBackground : regularBackground,
                                 qev::artwork::Subject::windowBackground, isHiRes);

    // What shows in the scene's place until the scene is in the window.
    if (sceneEditor != nullptr)
    {
        g.setColour (qev::colours::gl::background);
        g.fillRect (sceneEditor->getBounds());
    }
}

void VstpluginAudioProcessorEditor::resized()
{
    const auto& l = qev::layout::window (sizeMode());
    // Skips null components, so a missing panel, or the scene once it is reset, gets no bounds.
    auto place = [] (juce::Component* component, const qev::layout::Box& box)
    {
        if (component != nullptr)
            component->setBounds (qev::panel::bounds (box));
    };

    place (toolbar.get(), l.toolbar);
    place (masterPanel.get(), l.masterPanel);
    // The three upper panels share one box and the four lower panels share another; the tabs
    // decide which panel in each group is visible.
    for (juce::Component* upper : { (juce::Component*) sphericalPanel.get(), (juce::Component*) cartesianPanel.get(),
                                    (juce::Component*) motionPanel.get() })
        place (upper, l.upperPanel);
    place (&sphericalTab, l.sphericalTab);
    place (&cartesianTab, l.cartesianTab);
    place (&motionTab, l.motionTab);
    for (juce::Component* lower : { (juce::Component*) sizePanel.get(), (juce::Component*) hrtfPanel.get(),
                                    (juce::Component*) gainPanel.get(), (juce::Component*) filterPanel.get() })
        place (lower, l.lowerPanel);
    place (&roomPresetSelector, l.roomPresetSelector);
    place (&hrtfTab, l.hrtfTab);
    place (&sizeTab, l.sizeTab);
    place (&roomTab, l.roomTab);
    place (&filterTab, l.filterTab);
    // The scene's bounds are applied again on every timer tick as well.
    place (sceneEditor.get(), l.scene);
    place (&threeDViewButton, l.threeDViewButton);
    place (&sideViewButton, l.sideViewButton);
    place (&frontViewButton, l.frontViewButton);
    place (&topViewButton, l.topViewButton);
    place (&zoomInButton, l.zoomInButton);
    place (&resetViewButton, l.resetViewButton);
    place (&zoomOutButton, l.zoomOutButton);
    // Each size button has a place only in the mode where it is shown.
    place (isHiRes ? &shrinkButton : &enlargeButton, isHiRes ? l.shrinkButton : l.enlargeButton);
    place (&versionLabel, l.versionLabel);
    place (distanceScalerDial.get(), l.distanceScalerDial);
}

void VstpluginAudioProcessorEditor::timerCallback()
{
    // Re-applies the current size mode's scene box every 100 ms; once the destructor resets
    // sceneEditor this does nothing.
    if (sceneEditor != nullptr)
        sceneEditor->setBounds (qev::panel::bounds (qev::layout::window (sizeMode()).scene));
}
