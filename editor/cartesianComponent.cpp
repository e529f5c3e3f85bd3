#include "editor/cartesianComponent.h"

#include "editor/EditorPictures.h"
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
        if (isHiRes)
            panel::paintBackground (g, *this, backgroundHiRes, pictures::named ("cartesianBackgroundHiRes"));
        else
            panel::paintBackground (g, *this, background, pictures::named ("cartesianBackground"));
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
