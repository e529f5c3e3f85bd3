#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorLayout.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The late part's high shelf: its gain and cutoff frequency; the lower
        slot's panel of the filter tab. */
    class filterComponent : public juce::Component
    {
    public:
        filterComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~filterComponent() override;

        void paint (juce::Graphics& g) override;

        /** The dials' regular places. */
        void resized() override;

        /** The dials' high-resolution places. */
        void placeHiResControls();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Modified_LookAndFeel dialLook;
        juce::Image background, backgroundHiRes;
        std::unique_ptr<juce::Slider> highShelfGainSlider, cutoffSlider;
        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> highShelfGainAttachment, cutoffAttachment;
        bool isHiRes = false;

    private:
        void placeDials (layout::SizeMode mode);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (filterComponent)
    };
}
