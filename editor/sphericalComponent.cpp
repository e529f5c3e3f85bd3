#include "editor/sphericalComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    sphericalComponent::sphericalComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        azimuthSlider = panel::addDial (*this, "Azimuth Slider");
        panel::styleDial (*azimuthSlider, " deg");
        elevationSlider = panel::addDial (*this, "Elevation Slider");
        panel::styleDial (*elevationSlider, " deg");
        distanceSlider = panel::addDial (*this, "Distance Slider");
        panel::styleDial (*distanceSlider, " m");
        setSliderTextFont();

        // Made last, so that each dial starts at its parameter's value.
        azimuthAttachment = panel::attach (state, ids::azimuth, *azimuthSlider);
        elevationAttachment = panel::attach (state, ids::elevation, *elevationSlider);
        distanceAttachment = panel::attach (state, ids::distance, *distanceSlider);
        fitTextBoxes();
    }

    sphericalComponent::~sphericalComponent()
    {
        distanceAttachment.reset();
        elevationAttachment.reset();
        azimuthAttachment.reset();
        panel::clearLooks ({ azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() });
        distanceSlider.reset();
        elevationSlider.reset();
        azimuthSlider.reset();
    }

    void sphericalComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::sphericalBackground,
                                isHiRes);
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
        fitTextBoxes();
    }

    void sphericalComponent::fitTextBoxes()
    {
        // The dials' texts are known once they are bound to their parameters.
        if (azimuthAttachment == nullptr)
            return;
        for (auto* dial : { azimuthSlider.get(), elevationSlider.get(), distanceSlider.get() })
            panel::fitTextBox (*dial);
    }
}
