#include "editor/ChoiceGroup.h"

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

    void ChoiceGroup::start()
    {
        jassert (! started);
        started = true;
        for (auto* toggle : toggles)
            toggle->addListener (this);
    }

    void ChoiceGroup::buttonClicked (juce::Button* chosen)
    {
        if (! chosen->getToggleState())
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
