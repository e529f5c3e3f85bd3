#include "editor/filterComponent.h"

#include "editor/PanelControls.h"

namespace qev
{
    filterComponent::filterComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        highShelfGainSlider = panel::addDial (*this, "Bypass Slider");
        cutoffSlider = panel::addDial (*this, "Cutoff Slider");
        setSliderTextFont();
    }

    filterComponent::~filterComponent()
    {
        highShelfGainAttachment.reset();
        cutoffAttachment.reset();
        panel::clearLooks ({ highShelfGainSlider.get(), cutoffSlider.get() });
    }

    void filterComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::filterBackground, isHiRes);
    }

    void filterComponent::resized() { placeDials (layout::SizeMode::regular); }
    void filterComponent::placeHiResControls() { placeDials (layout::SizeMode::highResolution); }

    void filterComponent::placeDials (layout::SizeMode mode)
    {
        const auto& l = layout::filterPanel (mode);
        panel::placeDials ({ highShelfGainSlider.get(), cutoffSlider.get() },
                           std::array<layout::Box, 2> { l.highShelfGainSlider, l.cutoffSlider });
    }

    void filterComponent::setSliderTextFont()
    {
        panel::setDialLooks ({ highShelfGainSlider.get(), cutoffSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::filterPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
