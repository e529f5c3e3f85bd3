#include "editor/HRTFComponent.h"

#include "editor/EditorPictures.h"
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
        if (isHiRes)
            panel::paintBackground (g, *this, backgroundHiRes, pictures::named ("hrtfBackgroundHiRes"));
        else
            panel::paintBackground (g, *this, background, pictures::named ("hrtfBackground"));
    }

    void HRTFComponent::resized() { placeControls (layout::SizeMode::regular); }

    void HRTFComponent::placeHiResControls()
    {
        placeControls (layout::SizeMode::highResolution);
        setTogglePictures ("HiRes");
    }

    void HRTFComponent::setRegularImagesHRTF() { setTogglePictures ({}); }

    void HRTFComponent::placeControls (layout::SizeMode mode)
    {
        const auto& l = layout::hrtfPanel (mode);
        hrtfGainSlider->setBounds (panel::bounds (l.hrtfGainSlider));
        highQualityButton.setBounds (panel::bounds (l.highQualityButton));
        standardQualityButton.setBounds (panel::bounds (l.standardQualityButton));
    }

    void HRTFComponent::setTogglePictures (const juce::String& suffix)
    {
        panel::setButtonPictures (standardQualityButton, pictures::named ("standardQualityNormal" + suffix),
                                  pictures::named ("standardQualityOver" + suffix),
                                  pictures::named ("standardQualityOn" + suffix));
        panel::setButtonPictures (highQualityButton, pictures::named ("highQualityNormal" + suffix),
                                  pictures::named ("highQualityOver" + suffix), pictures::named ("highQualityOn" + suffix));
    }

    void HRTFComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ hrtfGainSlider.get() }, isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::hrtfPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
