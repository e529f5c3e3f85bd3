#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class SceneEditor;
class VstpluginAudioProcessor;

namespace qev
{
    /** The motion paths: which one runs, how fast and how large; the upper
        slot's panel of the motion tab. The scene view reads the links the
        window stores here to draw the chosen path. */
    class motionComponent : public juce::Component
    {
    public:
        motionComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~motionComponent() override;

        void paint (juce::Graphics& g) override;

        /** The controls' regular places. */
        void resized() override;

        /** The controls' high-resolution places and the toggles'
            high-resolution pictures. */
        void placeHiResControls();

        /** The toggles' regular pictures. */
        void setRegularImageMotion();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        /** The size panel's width and length dials, stored by the window. */
        juce::Slider* widthSliderRef = nullptr;
        juce::Slider* lengthSliderRef = nullptr;

        /** True while the spherical or cartesian tab is shown (the source is
            placed by hand), false on the motion tab. Written by the window,
            read by the scene's render thread. */
        std::atomic<bool> manualPositionMode { false };

        VstpluginAudioProcessor& pluginProcessor;
        juce::AudioProcessorValueTreeState& valueTreeState;

        /** The window's scene view, stored by the window. */
        SceneEditor* scene = nullptr;

        juce::Image regularBackground, hiResBackground;
        juce::ComboBox presetSelector;
        bool isHiRes = false;

    private:
        void placeControls (bool hiRes);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (motionComponent)
    };
}
