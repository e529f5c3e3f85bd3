#include "editor/sphericalComponent.h"

#include "editor/PanelControls.h"

namespace qev
{
    sphericalComponent::sphericalComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        azimuthSlider = panel::addDial (*this, "Azimuth Slider");
        elevationSlider = panel::addDial (*this, "Elevation Slider");
        distanceSlider = panel::addDial (*this, "Distance Slider");
        setSliderTextFont();
    }

    sphericalComponent::~sphericalComponent()
    {
        azimuthAttachment.reset();
        elevationAttachment.reset();
        distanceAttachment.reset();
        panel::clearLooks ({ azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() });
    }

    void sphericalComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::sphericalBackground, isHiRes);
    }

    void sphericalComponent::resized()
    {
        panel::placeDials ({ azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() },
                           layout::regularPositionPanel.dials);
    }

    void sphericalComponent::placeHiResControls()
    {
        panel::placeDials ({ azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() },
                           layout::highResolutionPositionPanel.dials);
    }

    void sphericalComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::positionPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
