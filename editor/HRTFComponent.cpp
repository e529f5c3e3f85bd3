#include "editor/HRTFComponent.h"

#include "editor/PanelControls.h"

namespace qev
{
    namespace
    {
        constexpr int qualityRadioGroup = 5;
    }

    HRTFComponent::HRTFComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        hrtfGainSlider = panel::addDial (*this, "HRTF Gain Slider");
        setSliderTextFont();

        for (auto* toggle : { &standardQualityButton, &highQualityButton })
        {
            addAndMakeVisible (*toggle);
            toggle->setRadioGroupId (qualityRadioGroup);
            toggle->setClickingTogglesState (true);
        }
        standardQualityButton.setToggleState (true, juce::sendNotification);
        setRegularImagesHRTF();
    }

    HRTFComponent::~HRTFComponent()
    {
        hrtfGainAttachment.reset();
        highQualityAttachment.reset();
        standardQualityAttachment.reset();
        panel::clearLooks ({ hrtfGainSlider.get() });
    }

    void HRTFComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::hrtfBackground, isHiRes);
    }

    void HRTFComponent::resized() { placeControls (layout::SizeMode::regular); }

    void HRTFComponent::placeHiResControls()
    {
        placeControls (layout::SizeMode::highResolution);
        setTogglePictures (layout::SizeMode::highResolution);
    }

    void HRTFComponent::setRegularImagesHRTF() { setTogglePictures (layout::SizeMode::regular); }

    void HRTFComponent::placeControls (layout::SizeMode mode)
    {
        const auto& l = layout::hrtfPanel (mode);
        hrtfGainSlider->setBounds (panel::bounds (l.hrtfGainSlider));
        highQualityButton.setBounds (panel::bounds (l.highQualityButton));
        standardQualityButton.setBounds (panel::bounds (l.standardQualityButton));
    }

    void HRTFComponent::setTogglePictures (layout::SizeMode mode)
    {
        panel::setButtonPictures (standardQualityButton, artwork::Subject::standardQuality, mode);
        panel::setButtonPictures (highQualityButton, artwork::Subject::highQuality, mode);
    }

    void HRTFComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ hrtfGainSlider.get() }, isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::hrtfPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
