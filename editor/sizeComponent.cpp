/*
 * Builds the room-size panel as a three-dial DialPanel: width, length and height, each with a
 * slider name, a " m" suffix and its parameter id, drawn over the size background and placed by
 * the size panel's layout for each size mode.
 */
#include "editor/sizeComponent.h"

#include "processor/ParameterIDs.h"

namespace qev
{
    // The processor reference is unused; only the parameter state reaches DialPanel.
    sizeComponent::sizeComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : DialPanel (state,
                     { { { "Width Slider", " m", ids::width },
                         { "Length Slider", " m", ids::length },
                         { "Height Slider", " m", ids::height } } },
                     { artwork::Subject::sizeBackground,
                       [] (layout::SizeMode mode) { return layout::sizePanel (mode).dials; },
                       [] (layout::SizeMode mode) { return layout::sizePanel (mode).textBox; } })
    {
    }
}
