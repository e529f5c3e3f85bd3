#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VstpluginAudioProcessor;

/** The strip at the right of the window: master gain, input balance, the
    boost toggles, the level meters and their peak read-outs. */
class masterControlComponent : public juce::Component
{
public:
    masterControlComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~masterControlComponent() override;

    void paint (juce::Graphics& g) override;

    /** The controls' regular places. */
    void resized() override;

    /** The controls' high-resolution places, pictures and looks. */
    void placeHiResControls();

    /** The toggles' regular pictures and the balance slider's regular look. */
    void setRegularImages();

    /** The master dial's look and text box of the size mode in `isHiRes`. */
    void setSliderTextFont();

    juce::Image regularBackground, hiResBackground;
    VstpluginAudioProcessor& pluginProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    bool isHiRes = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (masterControlComponent)
};
