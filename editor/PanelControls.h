// Small steps every panel of the window takes the same way: its background
// picture, its image buttons' pictures, its dials' places and looks.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Artwork.h"
#include "editor/EditorLayout.h"

#include <array>
#include <initializer_list>
#include <memory>

class VstpluginAudioProcessor;

namespace qev::panel
{
    inline juce::Rectangle<int> bounds (const layout::Box& box)
    {
        return layout::toRectangle<juce::Rectangle<int>> (box);
    }

    inline layout::SizeMode sizeMode (bool isHiRes)
    {
        return isHiRes ? layout::SizeMode::highResolution : layout::SizeMode::regular;
    }

    /** Fetches the background picture of a size mode into `cache` and,
        when it is valid, draws it stretched over the component's whole area. */
    void paintBackground (juce::Graphics& g, const juce::Component& component, juce::Image& cache,
                          artwork::Subject background, bool isHiRes);

    /** Gives an image button its normal, mouse-over and pressed pictures (the
        pressed one also shows while a toggle is on) the way every image button
        of the window takes them: the button takes the normal picture's size
        now, pictures are drawn unscaled with their proportions, fully opaque,
        without overlay, and the whole button answers clicks. */
    void setButtonPictures (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over,
                            const juce::Image& down);

    /** The same with a button's pictures of a size mode. */
    void setButtonPictures (juce::ImageButton& button, artwork::Subject subject, layout::SizeMode mode);

    /** A rotary dial named `name`, added to `parent` and shown. */
    template <typename Dial = juce::Slider>
    std::unique_ptr<Dial> addDial (juce::Component& parent, const juce::String& name)
    {
        auto dial = std::make_unique<Dial> (name);
        dial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        parent.addAndMakeVisible (*dial);
        return dial;
    }

    /** The colours and unit of the window's dials: the value arc and the
        thumb in the brand blue (with `fillBackground`, the dial's background
        too), a transparent text box, the unit after the parameter's text. */
    void styleDial (juce::Slider& dial, const juce::String& suffix, bool fillBackground = false);

    // Binding controls to their parameters. A control holds its parameter's
    // value when the binding returns, on whatever thread the window is built.
    // Off the message thread (a Linux host builds the window on its own
    // thread) the framework hands an attachment its first value later, from
    // the message thread; until then the control would hold its own value,
    // which the window would read and write back. Set here from the
    // parameter, the control is found unchanged by that late first value.

    /** The dial takes the parameter's range, text and value; nobody hears
        of the value (the attachment listens to the dial by then). */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Slider& dial);

    /** The toggle takes the parameter's state before it is bound, with the
        synchronous notification the attachment gives on the message thread:
        its listeners hear of it then, on any thread, and the parameter does
        not. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Button& toggle);

    /** The user chose the toggle bound to this parameter while it was on
        already: its parameter is written on again, as the user's gesture, so
        that the processor's rule for the choice runs anew (the toggle's
        attachment writes only a change). */
    void chooseAgain (juce::AudioProcessorValueTreeState& state, const char* parameterID);

    /** Whether the dial's parameter holds the value the dial shows: the
        dial moved because its parameter did (a host's value, a restore), not
        by the user's gesture, whose attachment writes it after (a listener
        added after the attachment hears of a change first). */
    bool parameterHolds (juce::AudioProcessorValueTreeState& state, const char* parameterID, const juce::Slider& dial);

    /** The menu takes the parameter's item the same way. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::ComboBox& menu);

    /** Installs a size mode's look on dials with their text boxes below them. */
    void setDialLooks (std::initializer_list<juce::Slider*> dials, juce::LookAndFeel& look, layout::Size textBox);

    /** Makes the widest text of the dial's range (the text of either end)
        show whole in its text box, which keeps its size and place: the text's
        side margins narrow as far as it needs, down to 1 pixel, and only then
        is it squeezed further than the framework's usual squeeze. A text box
        whose texts fit already is left as it is. Call once the dial has its
        parameter's range, and again after a new look (which makes a new text
        box). */
    void fitTextBox (juce::Slider& dial);

    /** Places dials, in order, at their boxes. */
    template <size_t count>
    void placeDials (std::initializer_list<juce::Slider*> dials, const std::array<layout::Box, count>& boxes)
    {
        jassert (dials.size() == count);
        size_t i = 0;
        for (auto* dial : dials)
            dial->setBounds (bounds (boxes[i++]));
    }

    /** Takes the look-and-feel off components before it goes. */
    void clearLooks (std::initializer_list<juce::Component*> components);
}
