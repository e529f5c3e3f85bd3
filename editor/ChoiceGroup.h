#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace qev
{
    /** Toggles of which one at a time is chosen: the tabs of a slot, the
        views, the size switch, a panel's quality or timing.

        Each toggle has a radio id of its own: a click turns it on, never off,
        and the framework, which turns the others of a radio group off
        whenever one turns on, finds no others. Which others go off is the
        processor's rule (qev::rules::choiceGroups), the same whether or not a
        window is open: the user's click writes the chosen toggle's parameter
        alone, and every toggle shows what its parameter holds (two left on
        together by a restore included).

        A click of the user's on a toggle that is on already changes no
        parameter (the attachment writes only a change): the group hands it
        to its owner (`chosenAgain`), which writes the toggle's parameter
        again as the user's choice, so that the rule turns the others off
        (two left on by a restore) and chooses anew what the choice chooses
        (the motion tab's view and quality). start() adds the group as the
        toggles' last listener, which the framework calls first: it sees the
        state a click found before the toggle's other listeners run. */
    class ChoiceGroup : private juce::Button::Listener
    {
    public:
        explicit ChoiceGroup (std::initializer_list<juce::Button*> toggles);
        ~ChoiceGroup() override;

        /** Listens from now; call once the toggles' attachments and
            listeners are in place. `chosenAgain` is called with a toggle the
            user clicked while it was on. */
        void start (std::function<void (juce::Button&)> chosenAgain);

    private:
        void buttonClicked (juce::Button* clicked) override;
        void buttonStateChanged (juce::Button* toggle) override;
        size_t positionOf (const juce::Button* toggle) const;

        std::vector<juce::Button*> toggles;
        /** Each toggle's state when the group last heard of it: no
            parameter's change turns on a toggle that is on, so a click that
            finds it on is the user's. */
        std::vector<bool> seenOn;
        std::function<void (juce::Button&)> onChosenAgain;
        bool started = false;

        JUCE_DECLARE_NON_COPYABLE (ChoiceGroup)
    };
}
