#include "editor/cartesianComponent.h"

#include "editor/PanelControls.h"

namespace qev
{
    cartesianComponent::cartesianComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        xSlider = panel::addDial<cartesianSlider> (*this, "X Slider");
        ySlider = panel::addDial<cartesianSlider> (*this, "Y Slider");
        zSlider = panel::addDial<cartesianSlider> (*this, "Z Slider");
        setSliderTextFont();
    }

    cartesianComponent::~cartesianComponent()
    {
        xAttachment.reset();
        yAttachment.reset();
        zAttachment.reset();
        panel::clearLooks ({ xSlider.get(), ySlider.get(), zSlider.get() });
    }

    void cartesianComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::cartesianBackground, isHiRes);
    }

    void cartesianComponent::resized()
    {
        panel::placeDials ({ xSlider.get(), ySlider.get(), zSlider.get() }, layout::regularPositionPanel.dials);
    }

    void cartesianComponent::placeHiResControls()
    {
        panel::placeDials ({ xSlider.get(), ySlider.get(), zSlider.get() }, layout::highResolutionPositionPanel.dials);
    }

    void cartesianComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ xSlider.get(), ySlider.get(), zSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::positionPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
