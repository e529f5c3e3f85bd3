#include "editor/cartesianComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"
#include "shared/SourceCoordinates.h"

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
        for (auto* dial : { xSlider.get(), ySlider.get(), zSlider.get() })
            dial->onGestureEnding = [this] { keepMinimumDistance(); };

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

    void cartesianComponent::keepMinimumDistance()
    {
        if (xSlider == nullptr || ySlider == nullptr || zSlider == nullptr)
            return;

        float scale = 1.0f;
        if (const auto* raw = valueTreeState.getRawParameterValue (ids::distScaler))
            scale = raw->load();

        const coords::Point position { (float) xSlider->getValue(), (float) ySlider->getValue(),
                                       (float) zSlider->getValue() };
        const auto pushed = coords::pushedToMinimumDistance (position, scale, minimumDistance);
        if (pushed == position)
            return;

        // Written at once: a reaction still waiting for the change that the
        // gesture made (a new distance scale re-derives x, y and z from the
        // spherical set) would otherwise run first and put the old position
        // back over these values before their parameters heard of them.
        xSlider->setValue (pushed.x, juce::sendNotificationSync);
        ySlider->setValue (pushed.y, juce::sendNotificationSync);
        zSlider->setValue (pushed.z, juce::sendNotificationSync);
    }

    void cartesianComponent::distanceScaleGestureEnded()
    {
        // As the ends of gestures on the three dials in turn: the first
        // applies the rule, the other two find the source in place.
        for (int dial = 0; dial < 3; ++dial)
            keepMinimumDistance();
    }
}
