#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace qev
{
    /** Toggles of which one at a time is on: the tabs of a slot, the views,
        the size switch, a panel's quality or timing.

        Each toggle has a radio id of its own. A click keeps a toggle that is
        on on, as in a radio group, while the framework, which turns the
        others of a group off whenever one turns on, finds no others: a window
        being built shows each toggle as its parameter holds it, two choices
        left on together included, and no attachment writes a value back.

        From start() on, a toggle that turns on (a click, a host's value
        through its attachment, the window's own choice) or is clicked while
        on turns the others off, each with a synchronous notification, so
        that their attachments tell the host. start() adds the group as the
        toggles' last listener, which the framework calls first: the others
        are turned off before the chosen toggle's attachment and window hear
        of it, in the order a radio group keeps. */
    class ChoiceGroup : private juce::Button::Listener
    {
    public:
        /** Gives each toggle its own radio id: a click turns it on, never off. */
        explicit ChoiceGroup (std::initializer_list<juce::Button*> toggles);
        ~ChoiceGroup() override;

        /** Keeps one toggle on from now; call once the toggles' attachments
            and listeners are in place. */
        void start();

    private:
        void buttonClicked (juce::Button* chosen) override;

        std::vector<juce::Button*> toggles;
        bool started = false;

        JUCE_DECLARE_NON_COPYABLE (ChoiceGroup)
    };
}
