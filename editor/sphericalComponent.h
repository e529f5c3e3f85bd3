#pragma once

#include "editor/DialPanel.h"

class VstpluginAudioProcessor;

namespace qev
{
    /** The source position as azimuth, elevation and distance: the upper
        slot's panel of the spherical tab. Each dial's text box fits its
        texts ("-135.00 deg" is wider than the regular box's usual text
        area). */
    class sphericalComponent : public DialPanel<3>
    {
    public:
        sphericalComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

        std::unique_ptr<juce::Slider>& azimuthSlider = dials[0];
        std::unique_ptr<juce::Slider>& elevationSlider = dials[1];
        std::unique_ptr<juce::Slider>& distanceSlider = dials[2];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& azimuthAttachment = attachments[0];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& elevationAttachment = attachments[1];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& distanceAttachment = attachments[2];

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (sphericalComponent)
    };
}
