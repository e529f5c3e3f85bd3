/*
 * Shared panel steps: painting a background picture, setting image-button pictures, colouring
 * dials and laying out their text boxes, binding dials, toggles and menus to parameters, narrowing
 * a dial's text-box margins so its texts fit, and clearing looks. Every parameter access goes
 * through parameterOf, which asserts that the ID exists, and plainValue, which turns the
 * normalised value into the parameter's own units. The attach overloads set the control from that
 * plain value: a dial after its attachment is made, a toggle and a menu before theirs.
 */
#include "editor/PanelControls.h"

#include "processor/HostGesture.h"

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "shared/Palette.h"

namespace qev::panel
{
    void paintBackground (juce::Graphics& g, const juce::Component& component, juce::Image& cache,
                          artwork::Subject background, bool isHiRes)
    {
        // The cache is overwritten on every call; an invalid picture leaves the component
        // unpainted.
        cache = artwork::image (background, artwork::State::single, sizeMode (isHiRes));
        if (cache.isValid())
            g.drawImage (cache, component.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    void setButtonPictures (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over,
                            const juce::Image& down)
    {
        // A default Colour is transparent black, so each overlay adds nothing.
        const juce::Colour noOverlay;
        button.setImages (true, false, true, normal, 1.0f, noOverlay, over, 1.0f, noOverlay, down, 1.0f, noOverlay,
                          0.0f);
    }

    void setButtonPictures (juce::ImageButton& button, artwork::Subject subject, layout::SizeMode mode)
    {
        // Looks up the subject's three pictures for the mode and hands them on.
        const auto pictures = artwork::buttonImages (subject, mode);
        setButtonPictures (button, pictures.normal, pictures.over, pictures.down);
    }

    void styleDial (juce::Slider& dial, const juce::String& suffix, bool fillBackground)
    {
        dial.setTextValueSuffix (suffix);
        dial.setColour (juce::Slider::rotarySliderFillColourId, colours::qevBlue);
        // Only on request; otherwise the dial keeps whatever background colour it already had.
        if (fillBackground)
            dial.setColour (juce::Slider::backgroundColourId, colours::qevBlue);
        dial.setColour (juce::Slider::thumbColourId, colours::qevBlue);
        dial.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        dial.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }

    namespace
    {
        juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const char* parameterID)
        {
            // Asserts in debug builds when the ID names no parameter of the state.
            auto* parameter = state.getParameter (parameterID);
            jassert (parameter != nullptr);
            return *parameter;
        }

        /** The parameter's value in its own units, as an attachment passes it
            to its control. */
        float plainValue (const juce::RangedAudioParameter& parameter)
        {
            // getValue is normalised to 0..1; for example, a linear range of -10..10 at 0.75 gives
            // 5.
            return parameter.convertFrom0to1 (parameter.getValue());
        }
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Slider& dial)
    {
        auto attachment
                = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, dial);
        // Set after the attachment exists and without notification, so no listener hears it; the
        // attachment's later first value then finds the dial unchanged.
        dial.setValue (plainValue (parameterOf (state, parameterID)), juce::dontSendNotification);
        return attachment;
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Button& toggle)
    {
        // A plain value of 0.5 or more counts as on; for example, a switch parameter at 1 turns
        // the toggle on. The attachment is made afterwards, so it does not write this state back.
        toggle.setToggleState (plainValue (parameterOf (state, parameterID)) >= 0.5f, juce::sendNotificationSync);
        return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, toggle);
    }

    void chooseAgain (juce::AudioProcessorValueTreeState& state, const char* parameterID)
    {
        // Writes 1 as a gesture even when the parameter already holds its on state.
        qev::writeAsGesture (parameterOf (state, parameterID), 1.0f);
    }

    bool parameterHolds (juce::AudioProcessorValueTreeState& state, const char* parameterID, const juce::Slider& dial)
    {
        // The parameter's own value: the state's copy of it follows only once
        // the listeners that come after the dial's attachment have run.
        const auto& parameter = parameterOf (state, parameterID);
        // Both sides pass through the parameter's mapping, so the dial's double is compared in the
        // same form as the stored value, not raw.
        return plainValue (parameter) == parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) dial.getValue()));
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attach (
            juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::ComboBox& menu)
    {
        // The item index as the attachment computes it.
        const auto& parameter = parameterOf (state, parameterID);
        // The normalised value is rebuilt from the plain one, as the attachment reads it.
        const float normalised = parameter.convertTo0to1 (plainValue (parameter));
        // For example, with 3 items and normalised 0.5: round(0.5 x 2) = 1, the second item.
        const int index = juce::roundToInt (normalised * (float) (menu.getNumItems() - 1));
        // Only a different item is set, so an item already shown sends no change.
        if (index != menu.getSelectedItemIndex())
            menu.setSelectedItemIndex (index, juce::sendNotificationSync);
        return std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, menu);
    }

    void setDialLooks (std::initializer_list<juce::Slider*> dials, juce::LookAndFeel& look, layout::Size textBox)
    {
        for (auto* dial : dials)
        {
            dial->setLookAndFeel (&look);
            // The text box goes below the dial and stays editable, sized by the mode's layout.
            dial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBox.width, textBox.height);
        }
    }

    void fitTextBox (juce::Slider& dial)
    {
        juce::Label* textBox = nullptr;
        // The last Label child is taken as the text box; a dial without one is left alone.
        for (auto* child : dial.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                textBox = label;
        if (textBox == nullptr)
            return;

        // The label's own look gives the font the text is drawn in.
        const auto font = textBox->getLookAndFeel().getLabelFont (*textBox);
        float widest = 0.0f;
        for (const double end : { dial.getMinimum(), dial.getMaximum() })
            widest = juce::jmax (widest, font.getStringWidthFloat (dial.getTextFromValue (end).trim()));

        // What the framework squeezes a text to before it cuts it.
        const float squeeze = juce::Font::getDefaultMinimumHorizontalScaleFactor();
        auto border = textBox->getBorderSize();
        const int width = dial.getTextBoxWidth();
        // The text fits already when the space inside the borders exceeds the squeezed widest
        // text. For example, width 60 with borders 2 + 2 gives 56, and a widest text of 80 at
        // squeeze 0.7 needs 56, so the code goes on.
        if ((float) (width - border.getLeftAndRight()) > widest * squeeze)
            return;

        // These margins leave the squeezed text one pixel spare on each side and never drop below
        // 1: width 60 with 56 needed gives floor(4 / 2) - 1 = 1.
        const int side = juce::jmax (1, (int) std::floor (((float) width - widest * squeeze) / 2.0f) - 1);
        textBox->setBorderSize ({ border.getTop(), side, border.getBottom(), side });
        const float room = (float) (width - 2 * side);
        // This applies only when even 1-pixel margins are too narrow. For example, a widest text
        // of 100 at 0.7 needs 70, but the room is 58, so the minimum scale becomes (58 - 1) / 100
        // = 0.57, with a floor of 0.1.
        if (room <= widest * squeeze)
            textBox->setMinimumHorizontalScale (juce::jmax (0.1f, (room - 1.0f) / widest));
    }

    void clearLooks (std::initializer_list<juce::Component*> components)
    {
        // Null entries are skipped, so a dial that was already released can still be listed.
        for (auto* component : components)
            if (component != nullptr)
                component->setLookAndFeel (nullptr);
    }
}
