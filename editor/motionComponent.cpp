#include "editor/motionComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "scene/SceneEditor.h"
#include "shared/Palette.h"
#include "shared/Palette.h"

namespace qev
{
    motionComponent::motionComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
        : pluginProcessor (processor), valueTreeState (state)
    {
        const auto textBox = layout::regularMotionPanel.textBox;

        setUpDial (beatsDial, 0.25, 8.0, 0.25);

        speedSlider = panel::addDial (*this, "Speed Slider");
        setUpDial (*speedSlider, 1.0, 30.0, 1.0);
        speedSlider->setTextValueSuffix (" Sec");
        panel::setDialLooks ({ speedSlider.get() }, dialLookAndFeel, textBox);

        addAndMakeVisible (beatsDial);
        beatsDial.setLookAndFeel (&dialLookAndFeel);

        // The dial's own starting value; its attachment shows the parameter's
        // instead, and the parameter never hears of this one.
        scalerSlider = panel::addDial (*this, "Scaler Slider");
        setUpDial (*scalerSlider, 1.0, 100.0, 0.1);
        scalerSlider->setValue (50.0, juce::dontSendNotification);
        scalerSlider->setTextValueSuffix (" %");
        panel::setDialLooks ({ scalerSlider.get() }, dialLookAndFeel, textBox);

        addAndMakeVisible (presetSelector);
        namespace menu = qev::colours::menu;
        presetSelector.setColour (juce::ComboBox::textColourId, menu::text);
        presetSelector.setColour (juce::ComboBox::backgroundColourId, menu::selectorBackground);
        presetSelector.setColour (juce::ComboBox::outlineColourId, menu::selectorOutline);
        presetSelector.setColour (juce::PopupMenu::backgroundColourId, menu::selectorList);
        presetSelector.setColour (juce::ComboBox::arrowColourId, menu::selectorArrow);
        presetSelector.onChange
                = [this] { chosenPreset.store (presetSelector.getSelectedId(), std::memory_order_relaxed); };

        // The processor published its paths when it was made; the menu takes
        // their names from there. The map is published once and never
        // changed afterwards: the audio and render threads read it.
        auto& motion = *pluginProcessor.motion;
        motion.fillPresetMap();
        menuNames = motion.presetNames;
        for (const auto& name : menuNames)
            presetSelector.addItem (juce::String (name), ++nextItemId);

        presetSelector.setLookAndFeel (&selectorLookAndFeel);

        for (auto* toggle : { &runButton, &flipButton })
        {
            addAndMakeVisible (*toggle);
            toggle->setClickingTogglesState (true);
            toggle->addListener (this);
        }

        for (auto* toggle : { &freeButton, &syncButton })
        {
            addAndMakeVisible (*toggle);
            toggle->addListener (this);
        }

        freeButton.setToggleState (true, juce::sendNotification);
        setRegularImageMotion();

        // Each control takes its stored value here; a saved "motionSync" of 1
        // turns sync on and shows the beats dial.
        flipAttachment = panel::attach (valueTreeState, ids::motionFlip, flipButton);
        runAttachment = panel::attach (valueTreeState, ids::motionRun, runButton);
        freeAttachment = panel::attach (valueTreeState, ids::motionFree, freeButton);
        syncAttachment = panel::attach (valueTreeState, ids::motionSync, syncButton);
        scalerAttachment = panel::attach (valueTreeState, ids::motionScaler, *scalerSlider);
        speedAttachment = panel::attach (valueTreeState, ids::motionSpeed, *speedSlider);
        presetAttachment = panel::attach (valueTreeState, ids::motionPreset, presetSelector);
        beatsAttachment = panel::attach (valueTreeState, ids::motionBeatSpeed, beatsDial);
        timings.start (
                [this] (juce::Button& toggle)
                { panel::chooseAgain (valueTreeState, &toggle == &syncButton ? ids::motionSync : ids::motionFree); });

        // Listening after the attachment: a saved beat value between whole
        // bars stays as it was saved, and so does a host's.
        beatsDial.addListener (this);
    }

    motionComponent::~motionComponent()
    {
        beatsAttachment.reset();
        presetAttachment.reset();
        speedAttachment.reset();
        scalerAttachment.reset();
        syncAttachment.reset();
        freeAttachment.reset();
        runAttachment.reset();
        flipAttachment.reset();

        for (auto* toggle : { &runButton, &flipButton, &freeButton, &syncButton })
            toggle->removeListener (this);
        beatsDial.removeListener (this);
        presetSelector.onChange = nullptr;

        panel::clearLooks ({ speedSlider.get(), &beatsDial, scalerSlider.get(), &presetSelector });
    }

    void motionComponent::setUpDial (juce::Slider& dial, double minimum, double maximum, double interval)
    {
        const auto textBox = layout::regularMotionPanel.textBox;
        dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial.setRange (minimum, maximum, interval);
        dial.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBox.width, textBox.height);
        dial.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        dial.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        dial.setColour (juce::Slider::rotarySliderFillColourId, colours::qevBlue);
        dial.setColour (juce::Slider::thumbColourId, colours::qevBlue);
    }

    void motionComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? hiResBackground : regularBackground,
                                artwork::Subject::motionBackground, isHiRes);
    }

    void motionComponent::resized() { placeControls (layout::SizeMode::regular); }

    void motionComponent::placeHiResControls()
    {
        placeControls (layout::SizeMode::highResolution);
        setTogglePictures (layout::SizeMode::highResolution);
    }

    void motionComponent::setRegularImageMotion() { setTogglePictures (layout::SizeMode::regular); }

    void motionComponent::placeControls (layout::SizeMode mode)
    {
        const auto& l = layout::motionPanel (mode);
        runButton.setBounds (panel::bounds (l.runButton));
        flipButton.setBounds (panel::bounds (l.flipButton));
        freeButton.setBounds (panel::bounds (l.freeButton));
        syncButton.setBounds (panel::bounds (l.syncButton));
        speedSlider->setBounds (panel::bounds (l.speedSlider));
        beatsDial.setBounds (panel::bounds (l.beatsDial));
        scalerSlider->setBounds (panel::bounds (l.scalerSlider));
        presetSelector.setBounds (panel::bounds (l.presetSelector));
    }

    void motionComponent::setTogglePictures (layout::SizeMode mode)
    {
        panel::setButtonPictures (runButton, artwork::Subject::run, mode);
        panel::setButtonPictures (flipButton, artwork::Subject::flip, mode);
        panel::setButtonPictures (freeButton, artwork::Subject::freeRunning, mode);
        panel::setButtonPictures (syncButton, artwork::Subject::tempoSync, mode);
    }

    void motionComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ speedSlider.get(), &beatsDial, scalerSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (hiResDialLookAndFeel) : dialLookAndFeel,
                             layout::motionPanel (panel::sizeMode (isHiRes)).textBox);
    }

    void motionComponent::buttonClicked (juce::Button* button)
    {
        if (button == &freeButton || button == &syncButton)
            showDialOfChosenTiming();
    }

    // Decided by the toggles' states rather than by which one sent the
    // notification: a radio change sends one to each, and a host that turns
    // sync off without turning free on must not leave the beats dial showing
    // over free-running motion.
    void motionComponent::showDialOfChosenTiming()
    {
        const bool synced = syncButton.getToggleState();
        speedSlider->setVisible (! synced);
        beatsDial.setVisible (synced);
    }

    void motionComponent::sliderValueChanged (juce::Slider* slider)
    {
        if (slider != &beatsDial)
            return;

        // Only the user's own turn of the dial is snapped to whole bars: a
        // value the dial shows because its parameter holds it (the host's, a
        // restore's) stands as it is, open window or not. The panel hears of
        // a turn before the dial's attachment writes it (it listens after
        // the attachment, and the framework calls the latest first).
        if (panel::parameterHolds (valueTreeState, ids::motionBeatSpeed, beatsDial))
            return;
        const double value = beatsDial.getValue();
        const double snapped = motionBeatsDial::snappedToWholeBars (value);
        if (snapped != value)
            beatsDial.setValue (snapped, juce::sendNotificationAsync);
    }
}
