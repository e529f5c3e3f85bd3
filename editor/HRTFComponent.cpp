/*
 * Builds the HRTF panel: a rotary gain dial, two image toggles for the rendering quality, and an
 * information icon whose tooltip the panel's tooltip window shows after 100 ms. The constructor
 * adds and styles the controls, shows standard quality with regular pictures, and binds all three
 * controls through panel::attach, which sets each control from its parameter. Only then does it
 * start the choice group, whose callback writes the chosen quality's parameter again. Places and
 * pictures go by size mode: resized gives the regular places and placeHiResControls the
 * high-resolution ones. The destructor drops the attachments before the dial and takes the looks
 * off before the look members are destroyed.
 */
#include "editor/HRTFComponent.h"

#include "editor/PanelControls.h"
#include "processor/ParameterIDs.h"

namespace qev
{
    namespace
    {
        /** The information glyph in a 500 x 500 box: a disc, then the dot and
            the stem of the letter i running the other way round, so that the
            non-zero winding rule cuts them out as holes. */
        juce::Path informationGlyph()
        {
            // Outer disc: four cubic quarter arcs around the centre (250, 250) with radius 250,
            // starting at the top.
            juce::Path p;
            p.startNewSubPath (250.0f, 0.0f);
            p.cubicTo (112.069f, 0.0f, 0.0f, 112.069f, 0.0f, 250.0f);
            p.cubicTo (0.0f, 387.931f, 112.069f, 500.0f, 250.0f, 500.0f);
            p.cubicTo (387.931f, 500.0f, 500.0f, 387.931f, 500.0f, 250.0f);
            p.cubicTo (500.0f, 112.069f, 387.931f, 0.0f, 250.0f, 0.0f);
            p.closeSubPath();

            // The dot: a rectangle 41.38 wide and 44.828 tall, above the stem.
            p.startNewSubPath (229.31f, 112.069f);
            p.lineTo (270.69f, 112.069f);
            p.lineTo (270.69f, 156.897f);
            p.lineTo (229.31f, 156.897f);
            p.lineTo (229.31f, 112.069f);
            p.closeSubPath();

            // The stem: one closed outline from y 187.931 down to 381.034, wider at its top-left
            // and bottom-right ends.
            p.startNewSubPath (298.276f, 381.034f);
            p.lineTo (251.724f, 381.034f);
            p.cubicTo (234.483f, 381.034f, 225.862f, 374.138f, 225.862f, 355.172f);
            p.lineTo (225.862f, 236.207f);
            p.cubicTo (225.862f, 231.034f, 222.414f, 227.586f, 217.241f, 227.586f);
            p.lineTo (201.724f, 227.586f);
            p.lineTo (201.724f, 187.931f);
            p.lineTo (248.276f, 187.931f);
            p.cubicTo (265.517f, 187.931f, 274.138f, 196.552f, 274.138f, 213.793f);
            p.lineTo (274.138f, 332.759f);
            p.cubicTo (274.138f, 337.931f, 277.586f, 341.379f, 282.759f, 341.379f);
            p.lineTo (298.276f, 341.379f);
            p.lineTo (298.276f, 381.034f);
            p.closeSubPath();

            p.setUsingNonZeroWinding (true);
            return p;
        }
    }

    // Built during static initialisation, so the constructor only hands this finished text to the
    // icon.
    const juce::String HRTFComponent::qualityTooltip
            = juce::String ("HIGH Quality: Real-time reflections for optimal localization and fidelity. "
                            "Use for static, non-moving sound sources only.")
            + juce::String::repeatedString (" ", 40)
            + "STANDARD Quality: Performance-optimized reflections and reverb. "
              "Use for dynamic, moving sound sources. ";

    //==============================================================================
    HRTFComponent::InfoIcon::InfoIcon() : juce::Component ("Info"), glyph (informationGlyph()) {}

    // Clears any look set on the icon while that look still exists; the panel's clearLooks does
    // the same earlier.
    HRTFComponent::InfoIcon::~InfoIcon() { setLookAndFeel (nullptr); }

    void HRTFComponent::InfoIcon::paint (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        // An empty path has zero-size bounds and so gives no scale to fit; nothing is drawn.
        if (glyph.isEmpty())
            return;

        // The inset area shrinks to nothing, never below, on a tiny icon.
        const auto area = getLocalBounds().reduced (2).toFloat();
        // For example, a 4 x 4 icon reduces to 0 x 0 and draws nothing.
        if (! area.isEmpty())
            g.fillPath (glyph, glyph.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }

    //==============================================================================
    HRTFComponent::HRTFComponent (VstpluginAudioProcessor&, juce::AudioProcessorValueTreeState& state)
        : valueTreeState (state)
    {
        hrtfGainSlider = panel::addDial (*this, "HRTF Gain Slider");
        panel::styleDial (*hrtfGainSlider, " dB");
        // isHiRes is still false here, so the regular look and the regular text-box size are used.
        setSliderTextFont();

        for (auto* toggle : { &standardQualityButton, &highQualityButton })
            addAndMakeVisible (*toggle);

        addAndMakeVisible (infoIcon);
        infoIcon.setTooltip (qualityTooltip);

        // Standard shows as on until the attachments below set both toggles from their stored
        // values.
        standardQualityButton.setToggleState (true, juce::sendNotification);
        setRegularImagesHRTF();

        // Each toggle shows its stored quality once its attachment is made.
        hrtfGainAttachment = panel::attach (state, ids::hrtfGain, *hrtfGainSlider);
        highQualityAttachment = panel::attach (state, ids::highQuality, highQualityButton);
        standardQualityAttachment = panel::attach (state, ids::standardQuality, standardQualityButton);
        // Started after all three attachments, which have already set the toggles. The callback
        // maps a toggle by its address: highQualityButton writes highQuality again, and any other
        // toggle writes standardQuality. The callback captures this; qualities is declared after
        // the controls and attachments, so it is destroyed before them.
        qualities.start (
                [&state, this] (juce::Button& toggle) {
                    panel::chooseAgain (state, &toggle == &highQualityButton ? ids::highQuality : ids::standardQuality);
                });
    }

    // The attachments go first, while the dial, the toggles and the state they refer to still
    // exist; the dial itself is released only after its look is cleared.
    HRTFComponent::~HRTFComponent()
    {
        standardQualityAttachment.reset();
        highQualityAttachment.reset();
        hrtfGainAttachment.reset();
        // dialLook and dialLookHiRes are members destroyed after this body runs, so the looks come
        // off here while they still exist.
        panel::clearLooks ({ hrtfGainSlider.get(), &infoIcon, &tooltipWindow });
        hrtfGainSlider.reset();
    }

    void HRTFComponent::paint (juce::Graphics& g)
    {
        // The background member for the current mode is refilled from the artwork on every paint.
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, artwork::Subject::hrtfBackground,
                                isHiRes);
    }

    // Always the regular places; high-resolution places come only from placeHiResControls, and a
    // later resize puts the regular ones back.
    void HRTFComponent::resized() { placeControls (layout::SizeMode::regular); }

    void HRTFComponent::placeHiResControls()
    {
        placeControls (layout::SizeMode::highResolution);
        setTogglePictures (layout::SizeMode::highResolution);
    }

    void HRTFComponent::setRegularImagesHRTF() { setTogglePictures (layout::SizeMode::regular); }

    void HRTFComponent::placeControls (layout::SizeMode mode)
    {
        const auto& l = layout::hrtfPanel (mode);
        hrtfGainSlider->setBounds (panel::bounds (l.hrtfGainSlider));
        highQualityButton.setBounds (panel::bounds (l.highQualityButton));
        standardQualityButton.setBounds (panel::bounds (l.standardQualityButton));
        infoIcon.setBounds (panel::bounds (l.infoIcon));
    }

    void HRTFComponent::setTogglePictures (layout::SizeMode mode)
    {
        panel::setButtonPictures (standardQualityButton, artwork::Subject::standardQuality, mode);
        panel::setButtonPictures (highQualityButton, artwork::Subject::highQuality, mode);
    }

    void HRTFComponent::setSliderTextFont()
    {
        // The cast gives the conditional one common type, since the two look classes differ; the
        // text-box size comes from the same mode's layout.
        panel::setDialLooks ({ hrtfGainSlider.get() },
                             isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook,
                             layout::hrtfPanel (panel::sizeMode (isHiRes)).textBox);
    }
}
