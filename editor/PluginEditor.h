#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ChoiceGroup.h"
#include "editor/DelayedEditorInitializer.h"
#include "editor/EditorLayout.h"
#include "editor/HRTFComponent.h"
#include "editor/ParameterReactionQueue.h"
#include "editor/WindowSceneBindings.h"
#include "editor/cartesianComponent.h"
#include "editor/distanceScalerSlider.h"
#include "editor/filterComponent.h"
#include "editor/gainComponent.h"
#include "editor/masterControlComponent.h"
#include "editor/motionComponent.h"
#include "editor/sizeComponent.h"
#include "editor/sphericalComponent.h"
#include "editor/toolbarComponent.h"
#include "processor/PluginProcessor.h"
#include "scene/SceneEditor.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel2.h"
#include "styles/Modified_LookAndFeel5.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

/** The plug-in's window, in a regular (1150 x 624) and a high-resolution
    (1727 x 936) size: two stacked panel slots chosen by tabs, the scene view
    with its view, zoom and reset buttons and the distance-scale dial, the
    master panel and the toolbar. Every toggle is bound to a parameter, so
    the window reopens as it was left.

    Everything here runs on the message thread, except
    parameterValueChanged and audioProcessorParameterChanged, which any
    thread may call and which only mark a reaction for the window's timer.

    Its public face is what the processor, the host and the framework call:
    construction and destruction (the processor's createEditor and the
    host's closing), and the framework's component, timer, control and
    parameter callbacks. The scene is given what it reads of the window by
    windowSceneBindings (WindowSceneBindings.cpp), on the window's side of
    the seam. Everything else is the window's own; tests reach it through
    their probe. Each group of private declarations names the file that
    holds it:
      PluginEditor.cpp       construction, the attachments, destruction,
                             paint, layout and the timer
      EditorButtons.cpp      the tabs, the view, zoom and reset buttons and
                             the switch between the two sizes
      EditorReactions.cpp    the reactions to parameter changes: the
                             position dials' ranges and read-outs

    The members are declared in the order they are built; destruction runs
    backwards, and the destructor takes the scene view, the attachments and
    the installed styles down first (see there). */
class VstpluginAudioProcessorEditor
    : public juce::AudioProcessorEditor
    , public juce::AudioProcessorParameter::Listener
    , public juce::Button::Listener
    , public juce::Slider::Listener
    , public juce::Timer
{
public:
    // PluginEditor.cpp
    VstpluginAudioProcessorEditor (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~VstpluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every 100 ms: keeps the scene view at its place of the size mode. */
    void timerCallback() override;

    // EditorButtons.cpp
    /** Tabs, view buttons, zoom, reset and the size switch. */
    void buttonClicked (juce::Button* button) override;

    // EditorReactions.cpp
    void sliderValueChanged (juce::Slider* slider) override;

    /** The window listens to each parameter rather than to the processor:
        a parameter calls its listeners under its own lock, which removing a
        listener also takes, so a window never goes while the audio thread
        is telling it of a change (the processor hands its listeners out of
        its lock before calling them). Marks the parameter for its reaction
        on the message thread; any thread, the audio thread included:
        nothing is allocated, locked or posted here. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    friend class EditorProbe; // the tests' view of the inside
    friend SceneBindings qev::windowSceneBindings (VstpluginAudioProcessor&, VstpluginAudioProcessorEditor&);

    //==============================================================================
    // PluginEditor.cpp: construction, destruction, layout.

    /** The window's size mode. */
    qev::layout::SizeMode sizeMode() const noexcept;

    /** True once construction has ended; reactions wait for it. */
    bool isFullyConstructed() const noexcept { return constructionFinished; }

    void makeAttachments();

    /** A toggle of the window, its parameter and its attachment, in the
        order the attachments are made (after the preset menu's and the
        distance-scale dial's). */
    struct ToggleBinding;
    static const ToggleBinding toggleBindings[];

    //==============================================================================
    // EditorButtons.cpp: the buttons and the size switch.

    /** The regular pictures of every image button of the window but the
        shrink button. */
    void setRegularImages();

    /** Every image button of the window that has pictures in the size mode
        takes them. */
    void setWindowButtonPictures (qev::layout::SizeMode mode);

    /** The pictures of each image button of the window. */
    struct ButtonPictures;
    static const ButtonPictures windowButtonPictures[];

    void showUpperPanel (juce::Component* shown);
    void showLowerPanel (juce::Component* shown);
    void chooseCamera (int index);
    void switchToHighResolution();
    void switchToRegularSize();
    void finishSizeSwitch();

    //==============================================================================
    // EditorReactions.cpp: the reactions to parameter changes.

    /** Marks the parameter for its reaction, as parameterValueChanged. The
        reaction does nothing unless the window still exists and has
        finished its construction. */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue);

    /** Gives the position dials their ranges from the parameters: x, y, z
        the room divided by the distance scale, the distance the 1 m sphere
        to the wall along the source's direction, each widened to the value
        its parameter holds. Writes nothing. */
    void showPositionRanges();

    enum class ReactionOutcome
    {
        ran,
        windowGone,
        windowNotBuilt
    };

    /** Runs the reaction for `editor` if it is still live and built. */
    static ReactionOutcome runPostedReaction (VstpluginAudioProcessorEditor* editor, int parameterIndex);

    /** Runs the marked reactions, lowest index first; returns those that
        wait for the end of construction. */
    std::uint64_t runMarkedReactions (std::uint64_t marked);

    void reactToParameterChange (int parameterIndex);

    void recolourPositionReadouts();
    void publishDistanceBound();

    //==============================================================================
    // Data, in the order in which it is built (and destroyed in reverse).

    /** The live windows of the process, guarded by instancesMutex. */
    static std::unordered_set<VstpluginAudioProcessorEditor*> instances;
    static std::mutex instancesMutex;

    std::unique_ptr<DelayedEditorInitializer> delayedInitializer;
    std::unique_ptr<qev::sphericalComponent> sphericalPanel;
    std::unique_ptr<qev::cartesianComponent> cartesianPanel;
    std::unique_ptr<qev::motionComponent> motionPanel;
    std::unique_ptr<distanceScalerSlider> distanceScalerDial;
    std::unique_ptr<SceneEditor> sceneEditor;
    juce::ImageButton sphericalTab, cartesianTab;
    juce::Modified_LookAndFeel5 modifiedLookAndFeel5;
    juce::Modified_LookAndFeel2 modifiedLookAndFeel2;
    juce::Modified_LookAndFeel modifiedLookAndFeel;
    VstpluginAudioProcessor& pluginProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Image regularBackground, hiResBackground;
    std::unique_ptr<masterControlComponent> masterPanel;
    std::unique_ptr<qev::sizeComponent> sizePanel;
    std::unique_ptr<qev::HRTFComponent> hrtfPanel;
    std::unique_ptr<qev::gainComponent> gainPanel;
    std::unique_ptr<qev::filterComponent> filterPanel;
    std::unique_ptr<toolbarComponent> toolbar;
    juce::ComboBox roomPresetSelector;
    juce::ImageButton motionTab;
    juce::ImageButton hrtfTab, sizeTab, roomTab, filterTab;
    juce::ImageButton threeDViewButton, sideViewButton, frontViewButton, topViewButton;
    juce::ImageButton zoomInButton, zoomOutButton, resetViewButton;
    juce::ImageButton enlargeButton, shrinkButton;
    juce::Label versionLabel;

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // In creation order.
    std::unique_ptr<ComboBoxAttachment> roomPresetAttachment;
    std::unique_ptr<SliderAttachment> distScalerAttachment;
    std::unique_ptr<ButtonAttachment> hrtfButtonAttachment, roomButtonAttachment, filterButtonAttachment,
            sizeButtonAttachment;
    std::unique_ptr<ButtonAttachment> sphericalAttachment, cartesianAttachment, motionAttachment;
    std::unique_ptr<ButtonAttachment> threeDAttachment, sideAttachment, frontButtonAttachment, topAttachment;
    std::unique_ptr<ButtonAttachment> hiResSizeAttachment, regularSizeAttachment;

    /** The window's choices: each toggle shows its parameter; a click of the
        user's own turns the others of its group off. */
    qev::ChoiceGroup upperTabs { &sphericalTab, &cartesianTab, &motionTab };
    qev::ChoiceGroup lowerTabs { &sizeTab, &hrtfTab, &roomTab, &filterTab };
    qev::ChoiceGroup views { &threeDViewButton, &sideViewButton, &frontViewButton, &topViewButton };
    qev::ChoiceGroup sizeSwitch { &enlargeButton, &shrinkButton };

    bool isHiRes = false;

    bool constructionFinished = false;

    /** Parameter changes waiting for their reactions. */
    qev::ParameterReactionQueue reactionQueue { [this] (std::uint64_t marked) { return runMarkedReactions (marked); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VstpluginAudioProcessorEditor)
};
