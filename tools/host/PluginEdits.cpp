/*
 * Counts, and on request records, the values a hosted plug-in pushes into its JUCE parameters,
 * skipping any change the host marks with a HostChange. The constructor caches each parameter's
 * VST3 ID and registers as listener on every parameter. Because the listener runs on whatever
 * thread the plug-in edits from, the counts are atomic and the recording map sits behind
 * recordLock. startRecording clears and opens the map; stopRecording turns it into ParameterChange
 * pairs ready for flushParameterChanges.
 */
#include "PluginEdits.h"

namespace sonarith::host
{

    PluginEditWatch::PluginEditWatch (juce::AudioPluginInstance& p)
        : instance (p), counts ((size_t) p.getParameters().size())
    {
        const auto& parameters = instance.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto* hosted = instance.getHostedParameter (i);
            // Index i here is the same index the listener receives later. A parameter with no
            // hosted counterpart gets ID 0.
            ids.push_back (hosted != nullptr ? (Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue()
                                             : 0);
            parameters[i]->addListener (this);
        }
    }

    PluginEditWatch::~PluginEditWatch()
    {
        for (auto* parameter : instance.getParameters())
            parameter->removeListener (this);
    }

    PluginEditWatch::HostChange::HostChange (PluginEditWatch* w, int index) : watch (w)
    {
        if (watch != nullptr)
            watch->hostChanging.store (index);
    }

    PluginEditWatch::HostChange::~HostChange()
    {
        if (watch != nullptr)
            watch->hostChanging.store (nobody);
    }

    void PluginEditWatch::parameterValueChanged (int index, float value)
    {
        const int host = hostChanging.load();
        // Drops indices outside the table and any change the host is making itself, whether of
        // this one parameter or of all of them.
        if (index < 0 || (size_t) index >= counts.size() || host == index || host == HostChange::everyParameter)
            return;

        // Counted before the lock is taken, so counting never waits on a recording call.
        counts[(size_t) index].fetch_add (1);
        const std::lock_guard<std::mutex> lock (recordLock);
        // A later edit of the same index overwrites the earlier one: 0.2 then 0.7 on index 3 keeps
        // 0.7.
        if (recording)
            recorded[index] = value;
    }

    std::vector<int> PluginEditWatch::editCounts() const
    {
        std::vector<int> result;
        for (const auto& c : counts)
            result.push_back (c.load());
        return result;
    }

    void PluginEditWatch::startRecording()
    {
        const std::lock_guard<std::mutex> lock (recordLock);
        recorded.clear();
        recording = true;
    }

    std::vector<ParameterChange> PluginEditWatch::stopRecording()
    {
        const std::lock_guard<std::mutex> lock (recordLock);
        recording = false;
        std::vector<ParameterChange> edits;
        // The map is ordered by index, so edits made to index 3 and then index 1 come out with
        // index 1 first.
        for (const auto& [index, value] : recorded)
            edits.emplace_back (ids[(size_t) index], (double) value);
        recorded.clear();
        return edits;
    }

} // namespace sonarith::host
