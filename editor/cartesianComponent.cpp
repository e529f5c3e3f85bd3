#include "editor/cartesianComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    cartesianComponent::cartesianComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        xSlider = panel::addDial<cartesianSlider> (*this, "X Slider");
        panel::styleDial (*xSlider, " m");
        ySlider = panel::addDial<cartesianSlider> (*this, "Y Slider");
        panel::styleDial (*ySlider, " m");
        zSlider = panel::addDial<cartesianSlider> (*this, "Z Slider");
        panel::styleDial (*zSlider, " m");
        setSliderTextFont();

        xAttachment = panel::attach (state, ids::x, *xSlider);
        yAttachment = panel::attach (state, ids::y, *ySlider);
        zAttachment = panel::attach (state, ids::z, *zSlider);
    }

    cartesianComponent::~cartesianComponent()
    {
        zAttachment.reset();
        yAttachment.reset();
        xAttachment.reset();
        panel::clearLooks ({ xSlider.get(), ySlider.get(), zSlider.get() });
        zSlider.reset();
        ySlider.reset();
        xSlider.reset();
    }

    void cartesianComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::cartesianBackground,
                                isHiRes);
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
