#include "editor/cartesianSlider.h"

#include "editor/cartesianComponent.h"
#include "processor/ParameterIDs.h"
#include "shared/SourceCoordinates.h"

namespace qev
{
    void cartesianSlider::stoppedDragging()
    {
        auto* panel = dynamic_cast<cartesianComponent*> (getParentComponent());
        if (panel == nullptr || panel->xSlider == nullptr || panel->ySlider == nullptr || panel->zSlider == nullptr)
            return;

        float scale = 1.0f;
        if (const auto* raw = panel->valueTreeState.getRawParameterValue (ids::distScaler))
            scale = raw->load();

        const coords::Point position { (float) panel->xSlider->getValue(), (float) panel->ySlider->getValue(),
                                       (float) panel->zSlider->getValue() };
        const auto pushed = coords::pushedToMinimumDistance (position, scale, panel->minimumDistance);
        if (pushed == position)
            return;

        // Written at once: a reaction still waiting for the change that the
        // gesture made (a new distance scale re-derives x, y and z from the
        // spherical set) would otherwise run first and put the old position
        // back over these values before their parameters heard of them.
        panel->xSlider->setValue (pushed.x, juce::sendNotificationSync);
        panel->ySlider->setValue (pushed.y, juce::sendNotificationSync);
        panel->zSlider->setValue (pushed.z, juce::sendNotificationSync);
    }
}
