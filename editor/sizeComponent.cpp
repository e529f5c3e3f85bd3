#include "editor/sizeComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    sizeComponent::sizeComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        widthSlider = panel::addDial (*this, "Width Slider");
        lengthSlider = panel::addDial (*this, "Length Slider");
        heightSlider = panel::addDial (*this, "Height Slider");
        // The scene view draws the room these dials hold.
        using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        widthAttachment = std::make_unique<Attachment> (state, ids::width, *widthSlider);
        lengthAttachment = std::make_unique<Attachment> (state, ids::length, *lengthSlider);
        heightAttachment = std::make_unique<Attachment> (state, ids::height, *heightSlider);
        setSliderTextFont();
    }

    sizeComponent::~sizeComponent()
    {
        widthAttachment.reset();
        lengthAttachment.reset();
        heightAttachment.reset();
        panel::clearLooks ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() });
    }

    void sizeComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::sizeBackground, isHiRes);
    }

    void sizeComponent::resized()
    {
        panel::placeDials ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() }, layout::regularSizePanel.dials);
    }

    void sizeComponent::placeHiResControls()
    {
        panel::placeDials ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() },
                           layout::highResolutionSizePanel.dials);
    }

    void sizeComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::sizePanel (panel::sizeMode (isHiRes)).textBox);
    }
}
