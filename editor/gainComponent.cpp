/*
 * Builds the room tab's lower panel: a reverberant-gain dial and six wall-reflection dials, each
 * bound to its parameter in the value tree state. The constructor styles every dial and applies
 * the size mode's looks before attaching any of them, and the destructor undoes this in reverse:
 * attachments, then looks, then dials. Placement and looks both read one layout table per size
 * mode, chosen by resized (regular), placeHiResControls (high resolution) or by `isHiRes` in
 * setSliderTextFont.
 */
#include "editor/gainComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    gainComponent::gainComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        roomGainDial = panel::addDial (*this, "Reverb Gain Dial");
        panel::styleDial (*roomGainDial, " dB");
        roomGainDial->setNumDecimalPlacesToDisplay (2);

        // The walls' reflection has no unit.
        const std::pair<std::unique_ptr<juce::Slider> gainComponent::*, const char*> walls[] = {
            // clang-format off
            { &gainComponent::leftDial, "Left Dial" },   { &gainComponent::frontDial, "Front Dial" },
            { &gainComponent::ceilingDial, "Ceiling Dial" }, { &gainComponent::rightDial, "Right Dial" },
            { &gainComponent::backDial, "Back Dial" },   { &gainComponent::floorDial, "Floor Dial" },
            // clang-format on
        };
        // Each entry holds a pointer to member, so one loop creates, names and styles all six wall
        // dials through `this->*dial`.
        for (const auto& [dial, name] : walls)
        {
            this->*dial = panel::addDial (*this, name);
            panel::styleDial (*(this->*dial), {}, true);
        }
        setSliderTextFont();

        // Attaching comes last, after every dial has its style and look, so each dial then takes
        // its parameter's value.
        roomGainAttachment = panel::attach (state, ids::roomGain, *roomGainDial);
        leftAttachment = panel::attach (state, ids::left, *leftDial);
        frontAttachment = panel::attach (state, ids::front, *frontDial);
        ceilingAttachment = panel::attach (state, ids::ceiling, *ceilingDial);
        rightAttachment = panel::attach (state, ids::right, *rightDial);
        backAttachment = panel::attach (state, ids::back, *backDial);
        floorAttachment = panel::attach (state, ids::floor, *floorDial);
    }

    gainComponent::~gainComponent()
    {
        // Attachments go first, while every dial they are bound to still exists.
        for (auto* attachment : { &floorAttachment, &backAttachment, &rightAttachment, &ceilingAttachment,
                                  &frontAttachment, &leftAttachment, &roomGainAttachment })
            attachment->reset();
        // Looks are cleared while the dials still exist; the dials are released only after.
        panel::clearLooks ({ roomGainDial.get(), leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(),
                             backDial.get(), floorDial.get() });
        for (auto* dial : { &floorDial, &backDial, &rightDial, &ceilingDial, &frontDial, &leftDial, &roomGainDial })
            dial->reset();
    }

    void gainComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::gainBackground,
                                isHiRes);
    }

    void gainComponent::resized() { placeDials (layout::SizeMode::regular); }
    void gainComponent::placeHiResControls() { placeDials (layout::SizeMode::highResolution); }

    void gainComponent::placeDials (layout::SizeMode mode)
    {
        const auto& l = layout::gainPanel (mode);
        roomGainDial->setBounds (panel::bounds (l.roomGainDial));
        // The six dials and the six boxes are paired by position, so both lists must keep the same
        // wall order.
        panel::placeDials ({ leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(), backDial.get(),
                             floorDial.get() },
                           std::array<layout::Box, 6> { l.leftDial, l.frontDial, l.ceilingDial, l.rightDial, l.backDial,
                                                        l.floorDial });
    }

    void gainComponent::setSliderTextFont()
    {
        const auto& l = layout::gainPanel (panel::sizeMode (isHiRes));
        // The cast gives both branches the common base type, so the conditional can pick between
        // two different look classes as one juce::LookAndFeel reference.
        panel::setDialLooks ({ roomGainDial.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook, l.roomGainTextBox);
        panel::setDialLooks ({ leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(), backDial.get(),
                               floorDial.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (wallDialLookHiRes) : wallDialLook,
                             l.wallTextBox);
    }
}
