#include "editor/masterControlComponent.h"

#include "editor/EditorPictures.h"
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
    if (isHiRes)
        qev::panel::paintBackground (g, *this, hiResBackground, qev::pictures::image (120));
    else
        qev::panel::paintBackground (g, *this, regularBackground, qev::pictures::image (14));
}

// The dial, balance slider, boost toggles, meters and read-outs take their
// places, pictures and looks in these steps once the panel carries them.
void masterControlComponent::resized() {}
void masterControlComponent::placeHiResControls() {}
void masterControlComponent::setRegularImages() {}
void masterControlComponent::setSliderTextFont() {}
