#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ChoiceGroup.h"
#include "editor/EditorLayout.h"
#include "editor/motionBeatsDial.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel3.h"
#include "styles/Modified_LookAndFeel6.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class SceneEditor;
class VstpluginAudioProcessor;

namespace qev
{
    /** The motion paths: the upper slot's panel of the motion tab. A menu of
        the sixteen paths, run and flip toggles, a free/sync pair choosing
        free-running or tempo-locked motion, the speed dial (free) or the
        beats dial (sync) in one place, and the size dial; every control is
        bound to its motion parameter.

        The scene view's render thread reads the links the window stores here
        (`scene`, `widthSliderRef`, `lengthSliderRef`), `manualPositionMode`
        and the chosen path's id; these are atomics. Everything else runs on
        the message thread. */
    class motionComponent
        : public juce::Component
        , public juce::Button::Listener
        , public juce::Slider::Listener
    {
    public:
        motionComponent (VstpluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
        ~motionComponent() override;

        void paint (juce::Graphics& g) override;

        /** The controls' regular places. */
        void resized() override;

        /** Free shows the speed dial, sync the beats dial; on every click
            notification of either, the dial of the toggle that is on shows. */
        void buttonClicked (juce::Button* button) override;

        /** The beats dial keeps only whole bars above one bar. */
        void sliderValueChanged (juce::Slider* slider) override;

        /** The controls' high-resolution places, then the toggles'
            high-resolution pictures (which give each its picture's size). */
        void placeHiResControls();

        /** The toggles' regular pictures. */
        void setRegularImageMotion();

        /** The dials' look and text-box size of the size mode in `isHiRes`. */
        void setSliderTextFont();

        /** The menu's chosen path id (1..16), 0 while none is chosen; any
            thread. */
        int chosenPresetId() const noexcept { return chosenPreset.load (std::memory_order_relaxed); }

        juce::Modified_LookAndFeel6 hiResDialLookAndFeel;
        juce::Modified_LookAndFeel selectorLookAndFeel;
        juce::Modified_LookAndFeel3 dialLookAndFeel;
        std::unique_ptr<juce::Slider> scalerSlider;

        /** The size panel's width and length dials, stored by the window. */
        std::atomic<juce::Slider*> widthSliderRef { nullptr };
        std::atomic<juce::Slider*> lengthSliderRef { nullptr };

        /** True while the spherical or cartesian tab is shown (the source is
            placed by hand), false on the motion tab. Written by the window. */
        std::atomic<bool> manualPositionMode { false };

        VstpluginAudioProcessor& pluginProcessor;
        juce::AudioProcessorValueTreeState& valueTreeState;

        /** The path names the menu was filled from. */
        std::vector<std::string> menuNames;

        /** The window's scene view, stored by the window (cleared before the
            scene goes). */
        std::atomic<SceneEditor*> scene { nullptr };

        juce::ImageButton freeButton;
        juce::Image regularBackground, hiResBackground;
        std::unique_ptr<juce::Slider> speedSlider;
        motionBeatsDial beatsDial;
        juce::ComboBox presetSelector;
        juce::ImageButton runButton;
        juce::ImageButton flipButton;
        juce::ImageButton syncButton;
        int nextItemId = 0;

        using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
        using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

        std::unique_ptr<SliderAttachment> scalerAttachment, speedAttachment, beatsAttachment;
        std::unique_ptr<ButtonAttachment> flipAttachment, runAttachment, freeAttachment, syncAttachment;
        std::unique_ptr<ComboBoxAttachment> presetAttachment;

        /** Free-running or synchronised, one at a time once the panel is built. */
        ChoiceGroup timings { &freeButton, &syncButton };

        bool isHiRes = false;

    private:
        void setUpDial (juce::Slider& dial, double minimum, double maximum, double interval);
        void placeControls (layout::SizeMode mode);
        void setTogglePictures (layout::SizeMode mode);
        void showDialOfChosenTiming();

        /** Mirror of presetSelector's chosen id for the render thread. */
        std::atomic<int> chosenPreset { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (motionComponent)
    };
}
