#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The room's width, length and height in metres: the lower
        slot's panel of the size tab, under the room-preset menu. */
    class sizeComponent : public juce::Component
    {
    public:
        sizeComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~sizeComponent() override;

        void paint (juce::Graphics& g) override;

        /** The dials' regular places; runs whenever the window's layout
            changes the panel's size. */
        void resized() override;

        /** The dials' high-resolution places (the window's switch to high
            resolution). */
        void placeHiResControls();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Modified_LookAndFeel dialLook;
        juce::Image background, backgroundHiRes;
        std::unique_ptr<juce::Slider> widthSlider, lengthSlider, heightSlider;

        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> widthAttachment, lengthAttachment,
                heightAttachment;
        bool isHiRes = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (sizeComponent)
    };
}
