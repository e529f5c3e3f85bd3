#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VstpluginAudioProcessor;

/** The carrier of the boost curves: a complete ten-band equaliser panel
    that the master panel builds while it writes a curve and never places
    in the window. Its sliders' attachments pass the values to "eq_band_1"
    .. "eq_band_10" while a short modal loop runs the message loop; its
    100 ms timer ends the loop.

    Message thread only. */
class EqualizerComponent
    : public juce::Component
    , public juce::Slider::Listener
    , public juce::Button::Listener
    , public juce::Timer
{
public:
    static constexpr int bandCount = 10;

    EqualizerComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~EqualizerComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every 100 ms: ends the modal loop if one runs. */
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}

    /** Sets band slider k to gains[k] (asynchronous notification, so the
        attachments pass the values on inside the next modal loop) and
        disables it. */
    void setCurve (const std::array<float, bandCount>& gains);

    /** Runs the modal loop in which the attachments deliver the curve; it
        ends at the next timer tick. The carrier is never on the desktop and
        takes no keyboard focus. The carrier may be destroyed while the loop
        runs (the loop then ends); nothing here touches it afterwards. */
    static void deliverCurve (EqualizerComponent& carrier);

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, bandCount> attachments;
    std::array<std::unique_ptr<juce::Slider>, bandCount> bandSliders;
    std::array<std::unique_ptr<juce::Label>, bandCount> bandLabels;
    juce::Label titleLabel;
    juce::TextButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualizerComponent)
};
