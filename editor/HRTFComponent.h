#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ChoiceGroup.h"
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

        /** The information glyph (a disc with the letter i cut out), white,
            with the two qualities explained in its tooltip. */
        class InfoIcon
            : public juce::Component
            , public juce::SettableTooltipClient
        {
        public:
            InfoIcon();
            ~InfoIcon() override;

            /** Fills the glyph, fitted with its proportions and centred into
                the icon inset by 2 px on every side. */
            void paint (juce::Graphics& g) override;

            juce::Path glyph;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoIcon)
        };

        /** The information icon's tooltip: the two qualities, each in one
            sentence pair, 40 spaces apart. */
        static const juce::String qualityTooltip;

        juce::ImageButton standardQualityButton, highQualityButton;
        juce::Modified_LookAndFeel dialLook;
        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Image background, backgroundHiRes;
        bool isHiRes = false;
        std::unique_ptr<juce::Slider> hrtfGainSlider;
        InfoIcon infoIcon;

        /** Shows the tooltip of the component under a resting mouse pointer
            after 100 ms (in this panel only the information icon has one). */
        juce::TooltipWindow tooltipWindow { nullptr, 100 };

        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> hrtfGainAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> standardQualityAttachment,
                highQualityAttachment;

        /** One quality at a time once the panel is built. */
        ChoiceGroup qualities { &standardQualityButton, &highQualityButton };

    private:
        void placeControls (layout::SizeMode mode);
        void setTogglePictures (layout::SizeMode mode);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HRTFComponent)
    };
}
