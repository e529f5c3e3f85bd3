#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorLayout.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The HRTF gain and the rendering quality (two toggles of one radio
        group): the lower slot's panel of the HRTF tab. */
    class HRTFComponent : public juce::Component
    {
    public:
        HRTFComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~HRTFComponent() override;

        void paint (juce::Graphics& g) override;

        /** The controls' regular places. */
        void resized() override;

        /** The controls' high-resolution places, then the toggles'
            high-resolution pictures. */
        void placeHiResControls();

        /** The toggles' regular pictures. */
        void setRegularImagesHRTF();

        /** The dial's look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        juce::ImageButton standardQualityButton, highQualityButton;
        juce::Modified_LookAndFeel dialLook;
        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Image background, backgroundHiRes;
        bool isHiRes = false;
        std::unique_ptr<juce::Slider> hrtfGainSlider;
        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> hrtfGainAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> standardQualityAttachment,
            highQualityAttachment;

    private:
        void placeControls (layout::SizeMode mode);
        void setTogglePictures (layout::SizeMode mode);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HRTFComponent)
    };
}
