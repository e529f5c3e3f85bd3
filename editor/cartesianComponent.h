#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"
#include "editor/cartesianSlider.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The source position as x, y and z in metres: the upper
        slot's panel of the cartesian tab. */
    class cartesianComponent : public juce::Component
    {
    public:
        cartesianComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~cartesianComponent() override;

        void paint (juce::Graphics& g) override;

        /** The dials' regular places; runs whenever the window's layout
            changes the panel's size. */
        void resized() override;

        /** The dials' high-resolution places (the window's switch to high
            resolution). */
        void placeHiResControls();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        /** The minimum-distance rule, as the end of a gesture on one of the
            dials runs it: a source whose scaled distance is below
            minimumDistance moves out to it, written to the three dials at
            once. */
        void keepMinimumDistance();

        /** The end of a gesture on the window's distance-scale dial: the rule
            again for the new scale, as at the end of a gesture on each dial
            in turn. */
        void distanceScaleGestureEnded();

        juce::Modified_LookAndFeel dialLook;
        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Image background, backgroundHiRes;
        std::unique_ptr<cartesianSlider> xSlider, ySlider, zSlider;

        /** The smallest scaled distance of the source from the listener, in
            metres, that the end of a gesture on the dials leaves. */
        float minimumDistance = 1.0f;

        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> xAttachment, yAttachment, zAttachment;
        bool isHiRes = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (cartesianComponent)
    };
}
