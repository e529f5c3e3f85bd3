#include "editor/cartesianComponent.h"

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

namespace qev
{
    cartesianComponent::cartesianComponent (VstpluginAudioProcessor& processor,
                                            juce::AudioProcessorValueTreeState& state)
        : DialPanel (state,
                     { { { "X Slider", " m", ids::x }, { "Y Slider", " m", ids::y }, { "Z Slider", " m", ids::z } } },
                     { artwork::Subject::cartesianBackground,
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).dials; },
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).textBox; } })
    {
        // The processor keeps the scaled source at least 1 m from the
        // listener once a gesture of the user's on a dial has ended.
        for (auto& dial : dials)
            dial->onGestureEnding = [&processor] { processor.sourceGestureEnded(); };
    }
}
