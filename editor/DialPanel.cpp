/*
 * Builds a panel of dials, each bound to a parameter, and moves it between the two size modes. The
 * constructor creates and styles every dial, then binds them. Painting and placing read isHiRes
 * and the panel's Looks tables. setSliderTextFont reapplies the look and text box after a mode
 * switch. The destructor takes things down in reverse.
 */
#include "editor/DialPanel.h"

#include "editor/PanelControls.h"
#include "editor/cartesianSlider.h"

namespace qev
{
    template <std::size_t count, typename Dial>
    DialPanel<count, Dial>::DialPanel (juce::AudioProcessorValueTreeState& state,
                                       const std::array<PanelDial, count>& panelDials, const Looks& panelLooks)
        : valueTreeState (state), looks (panelLooks)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            dials[i] = panel::addDial<Dial> (*this, panelDials[i].name);
            panel::styleDial (*dials[i], panelDials[i].suffix);
        }
        // The attachments do not exist yet, so fitTextBoxes returns at once here. The call after
        // binding does the fitting, once the dials' texts are known.
        setSliderTextFont();

        for (std::size_t i = 0; i < count; ++i)
            attachments[i] = panel::attach (state, panelDials[i].parameterID, *dials[i]);
        fitTextBoxes();
    }

    template <std::size_t count, typename Dial>
    DialPanel<count, Dial>::~DialPanel()
    {
        // Attachments go first, from last to first, because each one refers to its dial. Looks are
        // cleared before the dials are destroyed.
        for (auto attachment = attachments.rbegin(); attachment != attachments.rend(); ++attachment)
            attachment->reset();
        for (auto& dial : dials)
            panel::clearLooks ({ dial.get() });
        for (auto dial = dials.rbegin(); dial != dials.rend(); ++dial)
            dial->reset();
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::paint (juce::Graphics& g)
    {
        panel::paintBackground (g, *this, isHiRes ? backgroundHiRes : background, looks.background, isHiRes);
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::resized()
    {
        placeDials (layout::SizeMode::regular);
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::placeHiResControls()
    {
        placeDials (layout::SizeMode::highResolution);
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::placeDials (layout::SizeMode mode)
    {
        // One box per dial, in dial order, taken from the panel's table for the mode.
        const auto boxes = looks.places (mode);
        for (std::size_t i = 0; i < count; ++i)
            dials[i]->setBounds (panel::bounds (boxes[i]));
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::setSliderTextFont()
    {
        auto& look = isHiRes ? static_cast<juce::LookAndFeel&> (dialLookHiRes) : dialLook;
        for (auto& dial : dials)
            panel::setDialLooks ({ dial.get() }, look, looks.textBox (panel::sizeMode (isHiRes)));
        fitTextBoxes();
    }

    template <std::size_t count, typename Dial>
    void DialPanel<count, Dial>::fitTextBoxes()
    {
        // A null first attachment means the dials are not bound yet, as during construction.
        if (! looks.fitsTextBoxes || attachments[0] == nullptr)
            return;
        for (auto& dial : dials)
            panel::fitTextBox (*dial);
    }

    // The panels of the window.
    template class DialPanel<3>;
    // The template's definitions live only in this file, so these three combinations are the only
    // ones other files can link to.
    template class DialPanel<3, cartesianSlider>;
    template class DialPanel<2>;
}
