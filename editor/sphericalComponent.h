#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The source position as azimuth, elevation and distance: the upper
        slot's panel of the spherical tab. */
    class sphericalComponent : public juce::Component
    {
    public:
        sphericalComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~sphericalComponent() override;

        void paint (juce::Graphics& g) override;

        /** The dials' regular places; runs whenever the window's layout
            changes the panel's size. */
        void resized() override;

        /** The dials' high-resolution places (the window's switch to high
            resolution). */
        void placeHiResControls();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Modified_LookAndFeel dialLook;
        juce::Image background, backgroundHiRes;
        std::unique_ptr<juce::Slider> azimuthSlider, elevationSlider, distanceSlider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> distanceAttachment;
        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> azimuthAttachment, elevationAttachment;
        bool isHiRes = false;

    private:
        /** Fits each dial's text box to its texts ("-135.00 deg" is wider
            than the regular box's usual text area). */
        void fitTextBoxes();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (sphericalComponent)
    };
}
