#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorLayout.h"
#include "editor/Meters.h"
#include "editor/PeakDisplay.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel2.h"
#include "styles/Modified_LookAndFeel4.h"

#include <atomic>
#include <memory>

class VstpluginAudioProcessor;

/** The strip at the right of the window: master gain, input balance, the
    treble and bass boost toggles, four level meters (input and output, left
    and right) and a peak read-out over each pair.

    A 100 ms timer copies the processor's published peak levels into the
    meters. A boost toggle writes only its own switch: the processor sets
    the ten equaliser bands to the switches' curve.

    Message thread only. Members in the order they are built. */
class masterControlComponent
    : public juce::Component
    , public juce::Slider::Listener
    , public juce::Timer
{
public:
    masterControlComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~masterControlComponent() override;

    void paint (juce::Graphics& g) override;

    /** The controls' regular places. */
    void resized() override;

    /** Every 100 ms: the published levels into the meters. */
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    /** The controls' high-resolution places, the toggles' pictures and the
        balance slider's look. */
    void placeHiResControls();

    /** The toggles' regular pictures and the balance slider's regular look. */
    void setRegularImages();

    /** The master dial's look and text box of the size mode in `isHiRes`. */
    void setSliderTextFont();

    qev::Meters inputMeterLeft, inputMeterRight;
    std::unique_ptr<qev::PeakDisplay> inputPeakDisplay;
    qev::Meters outputMeterLeft, outputMeterRight;
    std::unique_ptr<qev::PeakDisplay> outputPeakDisplay;
    std::atomic<float>* inputLevelLeft = nullptr;
    std::atomic<float>* inputLevelRight = nullptr;
    std::atomic<float>* outputLevelLeft = nullptr;
    std::atomic<float>* outputLevelRight = nullptr;
    juce::Modified_LookAndFeel4 dialLookHiRes;
    juce::Modified_LookAndFeel2 balanceLookHiRes;
    juce::Modified_LookAndFeel dialLook;
    juce::Image regularBackground, hiResBackground;
    std::unique_ptr<juce::Slider> masterGainDial;
    std::unique_ptr<juce::Slider> inputBalanceSlider;
    juce::ImageButton trebleBoostButton, bassBoostButton;
    VstpluginAudioProcessor& pluginProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterGainAttachment, inputBalanceAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trebleBoostAttachment, bassBoostAttachment;
    bool isHiRes = false;

private:
    void setBoostPictures (juce::LookAndFeel& balanceLook, qev::layout::SizeMode mode);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (masterControlComponent)
};
