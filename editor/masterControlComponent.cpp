#include "editor/masterControlComponent.h"

#include "editor/PanelControls.h"

masterControlComponent::masterControlComponent (VstpluginAudioProcessor& processor,
                                                juce::AudioProcessorValueTreeState& state)
    : pluginProcessor (processor), valueTreeState (state)
{
    setRegularImages();
}

masterControlComponent::~masterControlComponent() = default;

void masterControlComponent::paint (juce::Graphics& g)
{
    qev::panel::paintBackground (g, *this, isHiRes ? hiResBackground : regularBackground,
                                 qev::artwork::Subject::masterBackground, isHiRes);
}

// The dial, balance slider, boost toggles, meters and read-outs take their
// places, pictures and looks in these steps once the panel carries them.
void masterControlComponent::resized() {}
void masterControlComponent::placeHiResControls() {}
void masterControlComponent::setRegularImages() {}
void masterControlComponent::setSliderTextFont() {}
