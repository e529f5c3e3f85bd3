#include "processor/PluginProcessor.h"

#include "processor/SavedStateReader.h"

#include <cstring>

void VstpluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // What the host changed since the last poll is written back first, so
    // that the state holds what is heard and the host has been told of it
    // before it reads its own values back to compare or show.
    {
        const std::lock_guard<std::mutex> lock (writeBackLock);
        writeBackHeardValues();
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

    // Every parameter takes the value the state holds and keeps it: the
    // restore is no input (qev::lead), so it starts no conversion and no
    // curve, and the given sets (x, y, z; the bands) lead as restored. The
    // lock keeps the poller's write-backs out while it runs (on whatever
    // thread the host restores); replaceState takes the tree's lock itself.
    {
        const std::lock_guard<std::mutex> lock (writeBackLock);
        const qev::lead::Restoring restoring (*this);
        ++stateRestores;
        valueTreeState.replaceState (restored);
        --stateRestores;
        sphericalSync.restored();
        boostCurves.restored();
    }
    lastStateTaken = true;

    // A restored room must be heard: when it differs from the room of the
    // last rebuild, run the fade-out, rebuild and fade-in cycle. (Before the
    // first rebuild there is nothing to follow: that rebuild reads these
    // values.)
    double restoredRoom[roomParameterCount];
    roomParameters (restoredRoom);
    const std::lock_guard<std::mutex> lock (builtRoomLock);
    if (roomBuiltOnce && std::memcmp (restoredRoom, builtRoomParameters, sizeof (restoredRoom)) != 0)
        fadeState = 0;
}

std::vector<qev::state::CurrentValue> VstpluginAudioProcessor::currentParameterValues() const
{
    std::vector<qev::state::CurrentValue> values;
    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back ({ withID->paramID, withID->convertFrom0to1 (withID->getValue()) });
    return values;
}
