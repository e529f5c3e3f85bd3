#include "editor/sizeComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    sizeComponent::sizeComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        widthSlider = panel::addDial (*this, "Width Slider");
        panel::styleDial (*widthSlider, " m");
        lengthSlider = panel::addDial (*this, "Length Slider");
        panel::styleDial (*lengthSlider, " m");
        heightSlider = panel::addDial (*this, "Height Slider");
        panel::styleDial (*heightSlider, " m");
        setSliderTextFont();

        widthAttachment = panel::attach (state, ids::width, *widthSlider);
        lengthAttachment = panel::attach (state, ids::length, *lengthSlider);
        heightAttachment = panel::attach (state, ids::height, *heightSlider);
    }

    sizeComponent::~sizeComponent()
    {
        heightAttachment.reset();
        lengthAttachment.reset();
        widthAttachment.reset();
        panel::clearLooks ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() });
        heightSlider.reset();
        lengthSlider.reset();
        widthSlider.reset();
    }

    void sizeComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::sizeBackground,
                                isHiRes);
    }

    void sizeComponent::resized()
    {
        panel::placeDials ({ widthSlider.get(), lengthSlider.get(), heightSlider.get() },
                           layout::regularSizePanel.dials);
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
