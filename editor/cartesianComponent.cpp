#include "editor/cartesianComponent.h"

#include "processor/ParameterIDs.h"
#include "shared/SourceCoordinates.h"

namespace qev
{
    cartesianComponent::cartesianComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : DialPanel (state,
                     { { { "X Slider", " m", ids::x }, { "Y Slider", " m", ids::y }, { "Z Slider", " m", ids::z } } },
                     { artwork::Subject::cartesianBackground,
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).dials; },
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).textBox; } })
    {
        for (auto& dial : dials)
            dial->onGestureEnding = [this] { keepMinimumDistance(); };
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
