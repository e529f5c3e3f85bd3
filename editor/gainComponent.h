#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/EditorLayout.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel2.h"
#include "styles/Modified_LookAndFeel4.h"
#include "styles/Modified_LookAndFeel5.h"

#include <memory>

class VstpluginAudioProcessor;

namespace qev
{
    /** The room's reverberant gain and the reflection of its six walls: the
        lower slot's panel of the room tab. */
    class gainComponent : public juce::Component
    {
    public:
        gainComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~gainComponent() override;

        void paint (juce::Graphics& g) override;

        /** The dials' regular places. */
        void resized() override;

        /** The dials' high-resolution places. */
        void placeHiResControls();

        /** The dials' looks and the gain dial's text box of the size mode in
            `isHiRes` (the wall dials keep 40 x 15 text boxes in both). */
        void setSliderTextFont();

        juce::Modified_LookAndFeel5 wallDialLookHiRes;
        juce::Modified_LookAndFeel4 dialLookHiRes;
        juce::Modified_LookAndFeel dialLook;
        juce::Modified_LookAndFeel2 wallDialLook;
        juce::Image background, backgroundHiRes;
        std::unique_ptr<juce::Slider> roomGainDial, leftDial, frontDial, ceilingDial, rightDial, backDial, floorDial;
        juce::AudioProcessorValueTreeState& valueTreeState;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> roomGainAttachment, leftAttachment,
                frontAttachment, ceilingAttachment, rightAttachment, backAttachment, floorAttachment;
        bool isHiRes = false;

    private:
        void placeDials (layout::SizeMode mode);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (gainComponent)
    };
}
