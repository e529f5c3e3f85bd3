/*
 * Declares the cartesian panel as a three-dial DialPanel. Its reference members name the base's
 * dials and attachments, so the scene bindings can reach x, y and z directly.
 */
#pragma once

#include "editor/DialPanel.h"
#include "editor/cartesianSlider.h"

class VstpluginAudioProcessor;

namespace qev
{
    /** The source position as x, y and z in metres: the upper
        slot's panel of the cartesian tab. */
    class cartesianComponent : public DialPanel<3, cartesianSlider>
    {
    public:
        cartesianComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

        /* Indices 0 to 2 follow the x, y, z order of the dial specs given in the constructor. */
        std::unique_ptr<cartesianSlider>& xSlider = dials[0];
        std::unique_ptr<cartesianSlider>& ySlider = dials[1];
        std::unique_ptr<cartesianSlider>& zSlider = dials[2];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& xAttachment = attachments[0];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& yAttachment = attachments[1];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& zAttachment = attachments[2];

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (cartesianComponent)
    };
}
