#pragma once

#include "editor/DialPanel.h"

class VstpluginAudioProcessor;

namespace qev
{
    /** The room's width, length and height in metres: the lower
        slot's panel of the size tab, under the room-preset menu. */
    class sizeComponent : public DialPanel<3>
    {
    public:
        sizeComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

        std::unique_ptr<juce::Slider>& widthSlider = dials[0];
        std::unique_ptr<juce::Slider>& lengthSlider = dials[1];
        std::unique_ptr<juce::Slider>& heightSlider = dials[2];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& widthAttachment = attachments[0];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& lengthAttachment = attachments[1];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& heightAttachment = attachments[2];

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (sizeComponent)
    };
}
