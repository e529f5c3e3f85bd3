/*
 * Builds the filter panel as a two-dial DialPanel, with high-shelf gain in dB and cutoff in Hz,
 * placed by the filter layout of the size mode.
 */
#include "editor/filterComponent.h"

#include "processor/ParameterIDs.h"

namespace qev
{
    namespace
    {
        // The boxes follow the order of the dial specs, gain first, so each dial gets its own
        // place.
        std::array<layout::Box, 2> filterDialPlaces (layout::SizeMode mode)
        {
            const auto& l = layout::filterPanel (mode);
            return { l.highShelfGainSlider, l.cutoffSlider };
        }
    }

    filterComponent::filterComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : DialPanel (
                state,
                { { { "Bypass Slider", " dB", ids::highShelfGain }, { "Cutoff Slider", " Hz", ids::cutOffFreq } } },
                { artwork::Subject::filterBackground, filterDialPlaces,
                  [] (layout::SizeMode mode) { return layout::filterPanel (mode).textBox; } })
    {
    }
}
