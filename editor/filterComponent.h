#pragma once

#include "editor/DialPanel.h"

class VstpluginAudioProcessor;

namespace qev
{
    /** The late part's high shelf: its gain and cutoff frequency; the lower
        slot's panel of the filter tab. */
    class filterComponent : public DialPanel<2>
    {
    public:
        filterComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

        std::unique_ptr<juce::Slider>& highShelfGainSlider = dials[0];
        std::unique_ptr<juce::Slider>& cutoffSlider = dials[1];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& highShelfGainAttachment = attachments[0];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& cutoffAttachment = attachments[1];

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (filterComponent)
    };
}
