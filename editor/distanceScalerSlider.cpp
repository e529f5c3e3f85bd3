#include "editor/distanceScalerSlider.h"

#include "editor/PluginEditor.h"

void distanceScalerSlider::stoppedDragging()
{
    auto* window = dynamic_cast<VstpluginAudioProcessorEditor*> (getParentComponent());
    if (window == nullptr || window->cartesianPanel == nullptr)
        return;

    // The first applies the rule; the other two find the source in place.
    auto& panel = *window->cartesianPanel;
    for (auto* dial : { panel.xSlider.get(), panel.ySlider.get(), panel.zSlider.get() })
        if (dial != nullptr)
            dial->stoppedDragging();
}
