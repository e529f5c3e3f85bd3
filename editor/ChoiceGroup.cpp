/*
 * Keeps a set of toggle buttons and calls back when a toggle that was already on is clicked again.
 * The constructor configures the toggles. A single call to start() then records each toggle's
 * state and listens to it. The listener callbacks keep that record current and use it to tell a
 * repeated choice from a new one.
 */
#include "editor/ChoiceGroup.h"

#include <algorithm>
#include <atomic>

namespace qev
{
    namespace
    {
        /** Radio ids used by no other toggle of the process; windows may be
            built on a host's thread as well as on the message thread. */
        int newRadioId()
        {
            static std::atomic<int> lastId { 0 };
            return ++lastId;
        }
    }

    // Each toggle gets a radio id of its own, so no toggle joins another's group. Because clicking
    // also toggles state, JUCE leaves a toggle that is already on still on when it is clicked
    // again.
    ChoiceGroup::ChoiceGroup (std::initializer_list<juce::Button*> choices) : toggles (choices)
    {
        for (auto* toggle : toggles)
        {
            toggle->setRadioGroupId (newRadioId());
            toggle->setClickingTogglesState (true);
        }
    }

    ChoiceGroup::~ChoiceGroup()
    {
        if (started)
            for (auto* toggle : toggles)
                toggle->removeListener (this);
    }

    // Call start() only once, after construction. seenOn is filled in toggle order, so
    // positionOf() indexes it.
    void ChoiceGroup::start (std::function<void (juce::Button&)> chosenAgain)
    {
        jassert (! started);
        started = true;
        onChosenAgain = std::move (chosenAgain);
        for (auto* toggle : toggles)
        {
            seenOn.push_back (toggle->getToggleState());
            toggle->addListener (this);
        }
    }

    size_t ChoiceGroup::positionOf (const juce::Button* toggle) const
    {
        return (size_t) (std::find (toggles.begin(), toggles.end(), toggle) - toggles.begin());
    }

    // JUCE calls this on mouse-state changes, which come before the click. So seenOn holds each
    // toggle's state from before a click toggles it.
    void ChoiceGroup::buttonStateChanged (juce::Button* toggle)
    {
        const auto position = positionOf (toggle);
        if (position < seenOn.size())
            seenOn[position] = toggle->getToggleState();
    }

    void ChoiceGroup::buttonClicked (juce::Button* clicked)
    {
        const auto position = positionOf (clicked);
        // positionOf() returns the size for a button outside the group, because find() reached the
        // end.
        if (position >= seenOn.size())
            return;
        const bool again = seenOn[position] && clicked->getToggleState();
        seenOn[position] = clicked->getToggleState();
        if (again && onChosenAgain)
            onChosenAgain (*clicked);
    }
}
