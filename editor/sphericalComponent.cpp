/*
 * Builds the position panel as a three-dial DialPanel: azimuth and elevation in degrees and
 * distance in metres, each with a slider name, a suffix and its parameter id, over the spherical
 * background and placed by the position panel's layout.
 */
#include "editor/sphericalComponent.h"

#include "processor/ParameterIDs.h"

namespace qev
{
    // The final true, absent from the size panel's otherwise identical setup, is the one option
    // that differs.
    sphericalComponent::sphericalComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : DialPanel (state,
                     { { { "Azimuth Slider", " deg", ids::azimuth },
                         { "Elevation Slider", " deg", ids::elevation },
                         { "Distance Slider", " m", ids::distance } } },
                     { artwork::Subject::sphericalBackground,
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).dials; },
                       [] (layout::SizeMode mode) { return layout::positionPanel (mode).textBox; }, true })
    {
    }
}
