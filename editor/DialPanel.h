#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Artwork.h"
#include "editor/EditorLayout.h"
#include "styles/Modified_LookAndFeel.h"
#include "styles/Modified_LookAndFeel4.h"

#include <array>
#include <cstddef>
#include <memory>

namespace qev
{
    /** A dial of a DialPanel: its component name, the unit after its
        parameter's text, and its parameter. */
    struct PanelDial
    {
        const char* name;
        const char* suffix;
        const char* parameterID;
    };

    /** A panel of rotary dials, each bound to its parameter, on a background
        picture, in either size mode: the source's position panels, the
        room's size and its filter. The panel that derives from it names its
        dials and their attachments. */
    template <std::size_t count, typename Dial = juce::Slider>
    class DialPanel : public juce::Component
    {
    public:
        /** What differs between the panels besides their dials. */
        struct Looks
        {
            artwork::Subject background;
            std::array<layout::Box, count> (*places) (layout::SizeMode);
            layout::Size (*textBox) (layout::SizeMode);

            /** Each text box fits the widest text of its dial's range. */
            bool fitsTextBoxes = false;
        };

        /** The dials in order, named, styled, in the regular look, then
            bound to their parameters (each starts at its parameter's value). */
        DialPanel (juce::AudioProcessorValueTreeState& state, const std::array<PanelDial, count>& panelDials,
                   const Looks& panelLooks);
        ~DialPanel() override;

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
        std::array<std::unique_ptr<Dial>, count> dials;
        juce::AudioProcessorValueTreeState& valueTreeState;
        std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, count> attachments;
        bool isHiRes = false;

    private:
        void placeDials (layout::SizeMode mode);

        /** Fits the text boxes once the dials are bound (their texts are
            known then), when the panel's looks ask for it. */
        void fitTextBoxes();

        const Looks looks;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialPanel)
    };
}
