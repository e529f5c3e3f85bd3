#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VstpluginAudioProcessor;

/** The carrier of the boost curves: a complete ten-band equaliser panel
    that the master panel builds while it writes a curve and never places
    in the window. The curve goes straight into "eq_band_1" .. "eq_band_10",
    one gesture per band, without running the message loop; the sliders
    follow through their attachments.

    Message thread only. */
class EqualizerComponent
    : public juce::Component
    , public juce::Slider::Listener
    , public juce::Button::Listener
{
public:
    static constexpr int bandCount = 10;

    EqualizerComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~EqualizerComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}

    /** Writes gains[k] into band k as the processor's follower writes a
        curve, and disables the band sliders. */
    void setCurve (const std::array<float, bandCount>& gains);

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, bandCount> attachments;
    std::array<std::unique_ptr<juce::Slider>, bandCount> bandSliders;
    std::array<std::unique_ptr<juce::Label>, bandCount> bandLabels;
    juce::Label titleLabel;
    juce::TextButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualizerComponent)
};
