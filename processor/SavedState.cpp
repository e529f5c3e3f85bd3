#include "processor/PluginProcessor.h"

#include "processor/SavedStateReader.h"

#include <cstring>
#include <utility>
#include <vector>

void VstpluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // What the host changed since the last poll is written back first, so
    // that the state holds what is heard and the host has been told of it
    // before it reads its own values back to compare or show.
    {
        const std::lock_guard<std::recursive_mutex> lock (writeBackLock);
        writeDerivedValues();
    }

    // copyState flushes every parameter into the tree and deep-copies it
    // under the tree's lock.
    const auto tree = valueTreeState.copyState();
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VstpluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    lastStateTaken = false;
    auto restored
            = qev::state::readSavedState (data, sizeInBytes, valueTreeState.state.getType(), currentParameterValues());
    if (! restored.isValid())
        return;

    std::vector<std::pair<juce::RangedAudioParameter*, float>> stateValues;
    for (const auto& child : restored)
        if (auto* parameter = valueTreeState.getParameter (child.getProperty ("id").toString());
            parameter != nullptr && child.hasProperty ("value"))
            stateValues.emplace_back (parameter, (float) child.getProperty ("value"));

    // Every parameter takes the value the state holds and keeps it: the
    // restore is no input, so nothing is derived from it (the two coordinate
    // sets, the bands, the room and its preset stand as saved, agreeing or
    // not) until the next input; an input begun before the restore and
    // reported after it is dropped, and an edit the plug-in made before it,
    // handed back by the host after it, is kept out (RuleKeeper). The lock
    // keeps the writer out while it runs (on whatever thread the host
    // restores); replaceState takes the tree's lock itself.
    {
        const std::lock_guard<std::recursive_mutex> lock (writeBackLock);
        const qev::ScopedWriteOrigin restoring (this, { qev::WriteSource::restore });
        valueTreeState.replaceState (restored);

        // The tree leaves a parameter alone whose state value equals the
        // value it last heard of: one set just before, on a thread still
        // on its way to its listeners, would keep that value.
        for (const auto& [parameter, value] : stateValues)
        {
            const float normalised = parameter->convertTo0to1 (value);
            if (parameter->convertFrom0to1 (parameter->getValue())
                != qev::rules::heldAfterSetting (*parameter, normalised))
                parameter->setValueNotifyingHost (normalised);
        }
        ruleKeeper.takeRestoredValues();
    }
    lastStateTaken = true;

    // A restored room must be heard.
    rebuildIfTheRoomChanged();
}

std::vector<qev::state::CurrentValue> VstpluginAudioProcessor::currentParameterValues() const
{
    std::vector<qev::state::CurrentValue> values;
    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back ({ withID->paramID, withID->convertFrom0to1 (withID->getValue()) });
    return values;
}
