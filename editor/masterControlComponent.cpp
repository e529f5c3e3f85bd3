/*
 * Builds the right-hand strip's controls, binds the master gain, input balance and both boost
 * toggles to their parameters, and keeps four level meters updated from the processor. The
 * constructor stores pointers to the processor's four published level atomics; a 100 ms timer
 * reads them and clamps each into its meter's range. Placement runs through one helper for either
 * size mode's layout table, while the toggle pictures and the balance slider's look change with
 * setRegularImages or placeHiResControls. The destructor stops the timer before anything else, so
 * no tick runs during teardown.
 */
#include "editor/masterControlComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "shared/Palette.h"

namespace
{
    constexpr int timerIntervalMs = 100;
    // Input meters bottom out at -49.99 dB, output meters at -50 dB.
    constexpr double inputMeterFloorDb = -49.99;
    constexpr double outputMeterFloorDb = -50.0;
    const juce::Colour meterBackground { 0xffc6f0ff };

    /** A published level on a meter: never above 0 dB, never below the floor. */
    void showLevel (qev::Meters& meter, const std::atomic<float>& level, double floorDb)
    {
        // Worked example: a published +3.2 dB shows as 0; -70 dB shows as the floor, -49.99 on an
        // input meter; -12 dB passes unchanged.
        const double decibels = level.load();
        const double clipped = decibels < 0.0 ? decibels : 0.0;
        meter.setValue (clipped > floorDb ? clipped : floorDb, juce::sendNotificationAsync);
        meter.repaint();
    }
}

masterControlComponent::masterControlComponent (VstpluginAudioProcessor& processor,
                                                juce::AudioProcessorValueTreeState& state)
    : pluginProcessor (processor), valueTreeState (state)
{
    masterGainDial = qev::panel::addDial (*this, "mastergaindial");
    masterGainDial->setTextValueSuffix (" dB");
    const auto textBox = qev::layout::regularMasterPanel.masterGainTextBox;
    // The text box size comes from the regular layout here; setSliderTextFont replaces it with the
    // chosen mode's size.
    masterGainDial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBox.width, textBox.height);
    masterGainDial->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    masterGainDial->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    masterGainDial->setColour (juce::Slider::rotarySliderFillColourId, qev::colours::qevBlue);
    masterGainDial->setColour (juce::Slider::thumbColourId, qev::colours::qevBlue);
    masterGainDial->setLookAndFeel (&dialLook);
    masterGainDial->addListener (this);

    for (auto* toggle : { &trebleBoostButton, &bassBoostButton })
    {
        addAndMakeVisible (*toggle);
        toggle->setClickingTogglesState (true);
    }

    // These are raw pointers into the processor: it must outlive this panel, since every timer
    // tick dereferences them.
    inputLevelLeft = &processor.inputLevelLeft;
    inputLevelRight = &processor.inputLevelRight;
    outputLevelLeft = &processor.outputLevelLeft;
    outputLevelRight = &processor.outputLevelRight;

    auto addMeterPair = [this] (qev::Meters& left, qev::Meters& right, std::unique_ptr<qev::PeakDisplay>& readOut)
    {
        for (auto* meter : { &left, &right })
        {
            addAndMakeVisible (*meter);
            meter->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            meter->setSliderStyle (juce::Slider::LinearVertical);
            // Both pairs start at the input floor, -49.99 dB, until the first timer tick sets each
            // meter against its own floor.
            meter->setValue (inputMeterFloorDb, juce::sendNotificationAsync);
            meter->setColour (juce::Slider::backgroundColourId, meterBackground);
        }
        // The read-out is built from both meters of the pair, after they are set up.
        readOut = std::make_unique<qev::PeakDisplay> (left, right);
        addAndMakeVisible (*readOut);
    };
    addMeterPair (inputMeterLeft, inputMeterRight, inputPeakDisplay);
    addMeterPair (outputMeterLeft, outputMeterRight, outputPeakDisplay);

    inputBalanceSlider = std::make_unique<juce::Slider> ("stereoblendslider");
    addAndMakeVisible (*inputBalanceSlider);
    inputBalanceSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    inputBalanceSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    inputBalanceSlider->setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    inputBalanceSlider->setColour (juce::Slider::thumbColourId, meterBackground);
    inputBalanceSlider->addListener (this);

    // Pictures and the balance slider's regular look are set before the attachments give the
    // controls their values.
    setRegularImages();

    // A boost saved as on switches its toggle on here; its bands hold what
    // was saved.
    masterGainAttachment = qev::panel::attach (valueTreeState, qev::ids::masterGain, *masterGainDial);
    inputBalanceAttachment = qev::panel::attach (valueTreeState, qev::ids::inputBalance, *inputBalanceSlider);
    trebleBoostAttachment = qev::panel::attach (valueTreeState, qev::ids::trebleBoost, trebleBoostButton);
    bassBoostAttachment = qev::panel::attach (valueTreeState, qev::ids::bassBoost, bassBoostButton);

    // The timer starts last, once the four level pointers and all meters exist, since its first
    // tick uses them.
    startTimer (timerIntervalMs);
}

masterControlComponent::~masterControlComponent()
{
    // Stopping first keeps a tick from reading meters or level pointers while the panel is torn
    // down.
    stopTimer();

    // Attachments are released in reverse order of creation, before the sliders and buttons they
    // are bound to.
    bassBoostAttachment.reset();
    trebleBoostAttachment.reset();
    inputBalanceAttachment.reset();
    masterGainAttachment.reset();

    // These two sliders are the ones given looks directly in this file, so their looks are cleared
    // here.
    qev::panel::clearLooks ({ masterGainDial.get(), inputBalanceSlider.get() });
}

void masterControlComponent::paint (juce::Graphics& g)
{
    qev::panel::paintBackground (g, *this, isHiRes ? hiResBackground : regularBackground,
                                 qev::artwork::Subject::masterBackground, isHiRes);
}

namespace
{
    /** Places the panel's children at the boxes of one size mode. */
    void placeMasterControls (masterControlComponent& panel, const qev::layout::MasterPanelLayout& l)
    {
        using qev::panel::bounds;
        // Uses the panel's public members directly, so both size modes share one placement
        // routine.
        panel.masterGainDial->setBounds (bounds (l.masterGainDial));
        panel.inputBalanceSlider->setBounds (bounds (l.inputBalanceSlider));
        panel.trebleBoostButton.setBounds (bounds (l.trebleBoostButton));
        panel.bassBoostButton.setBounds (bounds (l.bassBoostButton));
        panel.inputMeterLeft.setBounds (bounds (l.inputMeterLeft));
        panel.inputMeterRight.setBounds (bounds (l.inputMeterRight));
        panel.inputPeakDisplay->setBounds (bounds (l.inputPeakDisplay));
        panel.outputMeterLeft.setBounds (bounds (l.outputMeterLeft));
        panel.outputMeterRight.setBounds (bounds (l.outputMeterRight));
        panel.outputPeakDisplay->setBounds (bounds (l.outputPeakDisplay));
    }
}

void masterControlComponent::resized() { placeMasterControls (*this, qev::layout::regularMasterPanel); }

void masterControlComponent::placeHiResControls()
{
    placeMasterControls (*this, qev::layout::highResolutionMasterPanel);
    // In high resolution the balance slider takes balanceLookHiRes; in regular mode
    // setRegularImages gives it dialLook instead.
    setBoostPictures (balanceLookHiRes, qev::layout::SizeMode::highResolution);
}

void masterControlComponent::setRegularImages() { setBoostPictures (dialLook, qev::layout::SizeMode::regular); }

void masterControlComponent::setBoostPictures (juce::LookAndFeel& balanceLook, qev::layout::SizeMode mode)
{
    // Each toggle takes the size of its normal picture now.
    qev::panel::setButtonPictures (trebleBoostButton, qev::artwork::Subject::trebleBoost, mode);
    qev::panel::setButtonPictures (bassBoostButton, qev::artwork::Subject::bassBoost, mode);
    inputBalanceSlider->setLookAndFeel (&balanceLook);
}

void masterControlComponent::setSliderTextFont()
{
    // The cast gives both branches one base type so the conditional can choose between two
    // different look classes.
    qev::panel::setDialLooks ({ masterGainDial.get() },
                              isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                              qev::layout::masterPanel (qev::panel::sizeMode (isHiRes)).masterGainTextBox);
}

void masterControlComponent::timerCallback()
{
    showLevel (inputMeterLeft, *inputLevelLeft, inputMeterFloorDb);
    showLevel (inputMeterRight, *inputLevelRight, inputMeterFloorDb);
    // Output levels use the output floor, so a silent output reads -50 dB rather than the input's
    // -49.99.
    showLevel (outputMeterLeft, *outputLevelLeft, outputMeterFloorDb);
    showLevel (outputMeterRight, *outputLevelRight, outputMeterFloorDb);
}
