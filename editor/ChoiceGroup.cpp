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

    void ChoiceGroup::start (ParameterHolds parameterHolds)
    {
        jassert (! started);
        started = true;
        holds = std::move (parameterHolds);
        for (auto* toggle : toggles)
        {
            seenOn.push_back (toggle->getToggleState());
            userChoice.push_back (false);
            toggle->addListener (this);
        }
    }

    bool ChoiceGroup::chosenByUser (const juce::Button& toggle) const
    {
        const auto position = positionOf (&toggle);
        return position < userChoice.size() && userChoice[position];
    }

    size_t ChoiceGroup::positionOf (const juce::Button* toggle) const
    {
        return (size_t) (std::find (toggles.begin(), toggles.end(), toggle) - toggles.begin());
    }

    void ChoiceGroup::buttonStateChanged (juce::Button* toggle)
    {
        const auto position = positionOf (toggle);
        if (position < seenOn.size())
            seenOn[position] = toggle->getToggleState();
    }

    void ChoiceGroup::buttonClicked (juce::Button* chosen)
    {
        const auto position = positionOf (chosen);
        const bool wasOn = position < seenOn.size() && seenOn[position];
        buttonStateChanged (chosen);
        if (! chosen->getToggleState())
            return;

        // The group hears of a click before the attachment writes it: a
        // parameter that holds the toggle's state already turned it on itself.
        const bool user = wasOn || ! (holds && holds (*chosen));
        if (position < userChoice.size())
            userChoice[position] = user;
        if (! user)
            return;

        // A listener of a toggle turned off may delete the window, and the
        // group with it.
        juce::Component::SafePointer<juce::Button> watch (chosen);
        for (auto* other : toggles)
            if (other != chosen && other->getToggleState())
            {
                other->setToggleState (false, juce::sendNotificationSync);
                if (watch == nullptr)
                    return;
            }
    }
}
