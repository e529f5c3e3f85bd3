/*
 * Builds a floating equaliser window with ten vertical sliders, each bound to one eqBand
 * parameter, a text label under each slider, a title and a close button. The constructor creates
 * and styles every control before attaching the sliders to their parameters. resized() places the
 * controls in columns 100 pixels apart. setCurve() writes a whole gain curve to the band
 * parameters through BoostCurveFollower and then disables the sliders.
 */
#include "editor/EqualizerComponent.h"

#include "editor/PanelControls.h"
#include "processor/BoostCurveFollower.h"
#include "processor/ParameterIDs.h"

namespace
{
    // Holds one label text per band, in slider order. The array is sized by bandCount, so listing
    // more texts than that fails to compile.
    const char* const bandTexts[EqualizerComponent::bandCount]
            = { "32", "65", "125", "250", "500", "1000", "2000", "4000", "8000", "16000" };

    // Gives the band labels and the title a shared look: translated text, not editable, black on a
    // fully transparent background.
    void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    }
}

EqualizerComponent::EqualizerComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state), titleLabel ("new label")
{
    for (int k = 0; k < bandCount; ++k)
    {
        auto& slider = bandSliders[(size_t) k];
        slider = std::make_unique<juce::Slider> ("gainSlider" + juce::String (k + 1));
        addAndMakeVisible (*slider);
        slider->setSliderStyle (juce::Slider::LinearVertical);
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        slider->addListener (this);
    }

    for (int k = 0; k < bandCount; ++k)
    {
        auto& label = bandLabels[(size_t) k];
        label = std::make_unique<juce::Label> ("new label");
        addAndMakeVisible (*label);
        styleLabel (*label, bandTexts[k], juce::Font (15.0f, juce::Font::plain), juce::Justification::centred);
    }

    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, "Output Equalization (dB)", juce::Font (15.0f, juce::Font::bold),
                juce::Justification::centredLeft);

    addAndMakeVisible (closeButton);
    closeButton.setButtonText (juce::translate ("x"));
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    closeButton.addListener (this);
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
    closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff666666));

    // The attachments are created last, once every slider exists; index k pairs slider k with
    // eqBand[k].
    for (int k = 0; k < bandCount; ++k)
        attachments[(size_t) k] = qev::panel::attach (valueTreeState, qev::ids::eqBand[k], *bandSliders[(size_t) k]);

    setSize (1000, 400);
    setAlwaysOnTop (true);
    setOpaque (true);
}

EqualizerComponent::~EqualizerComponent()
{
    // The attachments listen to the sliders: they go first.
    for (auto attachment = attachments.rbegin(); attachment != attachments.rend(); ++attachment)
        attachment->reset();
}

// Fills every pixel, which the constructor's setOpaque(true) requires.
void EqualizerComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::darkslategrey); }

void EqualizerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    for (int k = 0; k < bandCount; ++k)
    {
        // Column k starts at x = 16 + 100k. At the 1000 by 400 size, band 10 spans x 916 to 964,
        // its slider y 40 to 346 and its label y 360 to 384.
        bandSliders[(size_t) k]->setBounds (16 + 100 * k, 40, 48, h - 94);
        bandLabels[(size_t) k]->setBounds (16 + 100 * k, h - 40, 48, 24);
    }
    titleLabel.setBounds (24, 8, 192, 24);
    closeButton.setBounds (w - 40, 0, 40, 40);
}

void EqualizerComponent::setCurve (const std::array<float, bandCount>& gains)
{
    // The sliders are disabled after the write, and nothing here enables them again.
    BoostCurveFollower::writeCurve (BoostCurveFollower::bandsOf (valueTreeState), gains);
    for (auto& slider : bandSliders)
        slider->setEnabled (false);
}
