#include "editor/gainComponent.h"

#include "editor/PanelControls.h"

namespace qev
{
    gainComponent::gainComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        roomGainDial = panel::addDial (*this, "Reverb Gain Dial");
        leftDial = panel::addDial (*this, "Left Dial");
        frontDial = panel::addDial (*this, "Front Dial");
        ceilingDial = panel::addDial (*this, "Ceiling Dial");
        rightDial = panel::addDial (*this, "Right Dial");
        backDial = panel::addDial (*this, "Back Dial");
        floorDial = panel::addDial (*this, "Floor Dial");
        setSliderTextFont();
    }

    gainComponent::~gainComponent()
    {
        for (auto* attachment : { &roomGainAttachment, &leftAttachment, &frontAttachment, &ceilingAttachment,
                                  &rightAttachment, &backAttachment, &floorAttachment })
            attachment->reset();
        panel::clearLooks ({ roomGainDial.get(), leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(),
                             backDial.get(), floorDial.get() });
    }

    void gainComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::gainBackground, isHiRes);
    }

    void gainComponent::resized() { placeDials (layout::SizeMode::regular); }
    void gainComponent::placeHiResControls() { placeDials (layout::SizeMode::highResolution); }

    void gainComponent::placeDials (layout::SizeMode mode)
    {
        const auto& l = layout::gainPanel (mode);
        roomGainDial->setBounds (panel::bounds (l.roomGainDial));
        panel::placeDials ({ leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(), backDial.get(), floorDial.get() },
                           std::array<layout::Box, 6> { l.leftDial, l.frontDial, l.ceilingDial, l.rightDial, l.backDial, l.floorDial });
    }

    void gainComponent::setSliderTextFont()
    {
        const auto& l = layout::gainPanel (panel::sizeMode (isHiRes));
        panel::setDialLooks ({ roomGainDial.get() }, isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             l.roomGainTextBox);
        panel::setDialLooks ({ leftDial.get(), frontDial.get(), ceilingDial.get(), rightDial.get(), backDial.get(), floorDial.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (wallDialLookHiRes) : wallDialLook, l.wallTextBox);
    }
}
