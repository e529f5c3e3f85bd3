#pragma once

#include "editor/DialPanel.h"
#include "editor/cartesianSlider.h"
#include "shared/SourceCoordinates.h"

class VstpluginAudioProcessor;

namespace qev
{
    /** The source position as x, y and z in metres: the upper
        slot's panel of the cartesian tab. */
    class cartesianComponent : public DialPanel<3, cartesianSlider>
    {
    public:
        cartesianComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

        /** The minimum-distance rule, as the end of a gesture on one of the
            dials runs it: a source whose scaled distance is below
            minimumDistance moves out to it, written to the three dials at
            once. */
        void keepMinimumDistance();

        /** The end of a gesture on the window's distance-scale dial: the rule
            again for the new scale, as at the end of a gesture on each dial
            in turn. */
        void distanceScaleGestureEnded();

        std::unique_ptr<cartesianSlider>& xSlider = dials[0];
        std::unique_ptr<cartesianSlider>& ySlider = dials[1];
        std::unique_ptr<cartesianSlider>& zSlider = dials[2];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& xAttachment = attachments[0];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& yAttachment = attachments[1];
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& zAttachment = attachments[2];

        /** The smallest scaled distance of the source from the listener, in
            metres, that the end of a gesture on the dials leaves. */
        float minimumDistance = coords::minimumScaledDistance;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (cartesianComponent)
    };
}
