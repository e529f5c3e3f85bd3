#include "editor/filterComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    filterComponent::filterComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        highShelfGainSlider = panel::addDial (*this, "Bypass Slider");
        panel::styleDial (*highShelfGainSlider, " dB");
        cutoffSlider = panel::addDial (*this, "Cutoff Slider");
        panel::styleDial (*cutoffSlider, " Hz");
        setSliderTextFont();

        highShelfGainAttachment = panel::attach (state, ids::highShelfGain, *highShelfGainSlider);
        cutoffAttachment = panel::attach (state, ids::cutOffFreq, *cutoffSlider);
    }

    filterComponent::~filterComponent()
    {
        cutoffAttachment.reset();
        highShelfGainAttachment.reset();
        panel::clearLooks ({ highShelfGainSlider.get(), cutoffSlider.get() });
        cutoffSlider.reset();
        highShelfGainSlider.reset();
    }

    void filterComponent::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::filterBackground,
                                isHiRes);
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
