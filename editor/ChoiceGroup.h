#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace qev
{
    /** Toggles of which one at a time is chosen by a click: the tabs of a
        slot, the views, the size switch, a panel's quality or timing.

        Each toggle has a radio id of its own, so the framework, which turns
        the others of a radio group off whenever one turns on, finds no
        others: every toggle shows what its parameter holds, two choices left
        on together by a host or a restore included, and no attachment writes
        a value it did not get from the user.

        From start() on, the user's own click on a toggle (one that turns it
        on, or one on a toggle that is on) turns the others off, each with a
        synchronous notification, so that their attachments tell the host:
        the group's other toggles are part of the user's choice. A toggle
        that turns on because its parameter did (a host's value, a restore)
        changes nothing else. start() adds the group as the toggles' last
        listener, which the framework calls first: the group hears of a click
        before the toggle's attachment has written it, so the parameter still
        holds the state from before, and the others are turned off before the
        chosen toggle's attachment and window hear of it, in the order a
        radio group keeps. Whether the toggle last chosen was chosen by the
        user stays readable (chosenByUser) for the toggle's other listeners,
        which the framework calls after the group. */
    class ChoiceGroup : private juce::Button::Listener
    {
    public:
        /** Gives each toggle its own radio id: a click turns it on, never off. */
        explicit ChoiceGroup (std::initializer_list<juce::Button*> toggles);
        ~ChoiceGroup() override;

        /** Tells whether the toggle's parameter holds the state the toggle
            shows now. */
        using ParameterHolds = std::function<bool (const juce::Button&)>;

        /** Keeps one toggle on from now; call once the toggles' attachments
            and listeners are in place. */
        void start (ParameterHolds parameterHolds);

        /** Whether the toggle's last turn on (or click while on) was the
            user's click rather than its parameter's value shown. */
        bool chosenByUser (const juce::Button& toggle) const;

    private:
        void buttonClicked (juce::Button* chosen) override;
        void buttonStateChanged (juce::Button* toggle) override;
        size_t positionOf (const juce::Button* toggle) const;

        std::vector<juce::Button*> toggles;
        /** Each toggle's state when the group last heard of it: a toggle
            that is on and clicked again is told from one turned on now. */
        std::vector<bool> seenOn;
        /** Each toggle's last choice was the user's. */
        std::vector<bool> userChoice;
        ParameterHolds holds;
        bool started = false;

        JUCE_DECLARE_NON_COPYABLE (ChoiceGroup)
    };
}
