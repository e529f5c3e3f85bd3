#include "editor/motionComponent.h"

#include "editor/EditorLayout.h"
#include "editor/PanelControls.h"

namespace qev
{
    motionComponent::motionComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
        : pluginProcessor (processor), valueTreeState (state)
    {
        addAndMakeVisible (presetSelector);
        setRegularImageMotion();
    }

    motionComponent::~motionComponent() = default;

    void motionComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? hiResBackground : regularBackground, artwork::Subject::motionBackground,
                                isHiRes);
    }

    void motionComponent::resized() { placeControls (false); }
    void motionComponent::placeHiResControls() { placeControls (true); }

    void motionComponent::placeControls (bool hiRes)
    {
        presetSelector.setBounds (panel::bounds (layout::motionPanel (panel::sizeMode (hiRes)).presetSelector));
    }

    // The panel's toggles and dials take their pictures and looks here once
    // the panel carries them; the preset menu has neither.
    void motionComponent::setRegularImageMotion() {}
    void motionComponent::setSliderTextFont() {}
}
