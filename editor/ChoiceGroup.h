#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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
        of it, in the order a radio group keeps.

        A toggle that turns on to show a value a restore set (its attachment
        showing its parameter) leaves the others as they are: the state reads
        back as saved. A click, on a toggle that is on too, still ends them.
        Whether the toggle last chosen showed a restore stays readable
        (showsRestoredChoice) for the toggle's other listeners, which the
        framework calls after the group. */
    class ChoiceGroup : private juce::Button::Listener
    {
    public:
        /** Gives each toggle its own radio id: a click turns it on, never off. */
        explicit ChoiceGroup (std::initializer_list<juce::Button*> toggles);
        ~ChoiceGroup() override;

        /** Tells whether a toggle's change shows a value that a restore set;
            the flag: the toggle was on before this change. */
        using RestoredTest = std::function<bool (const juce::Button&, bool wasOn)>;

        /** Keeps one toggle on from now; call once the toggles' attachments
            and listeners are in place. */
        void start (RestoredTest showsRestoredValue = {});

        /** Whether the toggle's last turn on (or click while on) showed a
            value a restore set rather than a choice of the user's or the
            host's. */
        bool showsRestoredChoice (const juce::Button& toggle) const;

    private:
        void buttonClicked (juce::Button* chosen) override;
        void buttonStateChanged (juce::Button* toggle) override;
        size_t positionOf (const juce::Button* toggle) const;

        std::vector<juce::Button*> toggles;
        /** Each toggle's state when the group last heard of it: a toggle
            that is on and clicked again is told from one turned on now. */
        std::vector<bool> seenOn;
        /** Each toggle's last choice showed a restore. */
        std::vector<bool> restoredChoice;
        RestoredTest showsRestoredValue;
        bool started = false;

        JUCE_DECLARE_NON_COPYABLE (ChoiceGroup)
    };
}
