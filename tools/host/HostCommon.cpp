/*
 * Shared helpers for the host's commands: reports go to the output stream, warnings and errors go
 * to standard error, and parameter state is turned into JSON. Parameters are set by calling
 * openPlugin and then applyAssignments. applyAssignments resolves requests with
 * resolveAssignments, learning ranges in units on a separate instance only when needed. It then
 * sets each value as the host, drains pending messages and reads the state back through
 * checkAppliedAssignments to warn about clamped or shifted values. Ranges and snapshots are looked
 * up by each directory entry's index. runWithJuce wraps a whole command in JUCE's GUI runtime.
 */
#include "HostCommands.h"

#include "PluginEdits.h"

#include <cmath>
#include <iostream>
#include <set>

namespace sonarith::host
{

    void Output::write (const std::string& text)
    {
        // Writes the raw bytes with no newline added; the caller supplies any line endings.
        std::fwrite (text.data(), 1, text.size(), stream);
        // Flushed on every call so each report reaches the stream in order, even if the process
        // exits abnormally soon after.
        std::fflush (stream);
    }

    int reportError (const std::string& message)
    {
        std::cerr << "sonarith-host: error: " << message << std::endl;
        // Returns the failure code so callers can write `return reportError (...)` in a single
        // step.
        return exitFailure;
    }

    void reportWarning (const std::string& message) { std::cerr << "sonarith-host: warning: " << message << std::endl; }

    juce::String parameterText (juce::AudioProcessorParameter& parameter, float normalised)
    {
        // 1024 is the longest text the parameter is asked to produce.
        return parameter.getText (normalised, 1024);
    }

    std::vector<ParamSnapshot> snapshotParameters (juce::AudioPluginInstance& instance,
                                                   const ParameterDirectory& directory)
    {
        // Read once for all entries; plain values come from the saved state, not from the
        // parameter objects.
        const auto state = readProcessorState (instance);
        std::vector<ParamSnapshot> result;

        for (const auto& e : directory.entries())
        {
            ParamSnapshot s;
            s.normalised = e.parameter->getValue();
            s.text = parameterText (*e.parameter, s.normalised);

            // Entries without a string ID are never looked up in the state, so their plain value
            // stays empty and is written as null.
            if (e.stringId.isNotEmpty())
            {
                if (const auto* saved = state.find (e.stringId))
                {
                    s.savedWithValue = saved->hasValue;
                    s.plainText = saved->valueText;
                    s.plain = saved->value;
                }
            }

            result.push_back (s);
        }

        return result;
    }

    // Prefers the string ID and falls back to the display name when the entry has none.
    juce::String parameterLabel (const ParameterEntry& e) { return e.stringId.isNotEmpty() ? e.stringId : e.name; }

    void writeParameterIdentity (JsonWriter& json, const ParameterEntry& e)
    {
        json.key ("index").value (e.index);
        json.key ("vstId").value ((std::int64_t) e.vstId);
        json.key ("id");

        if (e.stringId.isNotEmpty())
            json.value (e.stringId.toStdString());
        else
            json.null();

        json.key ("name").value (e.name.toStdString());
        json.key ("isBypass").value (e.isBypass);
    }

    void writeSnapshot (JsonWriter& json, const ParamSnapshot& s)
    {
        json.beginObject();
        json.key ("normalised").valueFloat (s.normalised);
        json.key ("text").value (s.text.toStdString());
        json.key ("plain");

        if (s.plain)
            json.value (*s.plain);
        else
            json.null();

        json.endObject();
    }

    void writeParameterValues (JsonWriter& json, const std::string& key, const ParameterDirectory& directory,
                               const std::vector<ParamSnapshot>& snapshots)
    {
        json.key (key).beginArray();

        for (const auto& e : directory.entries())
        {
            // Stops at the first entry whose index is past the snapshots, so a shorter snapshot
            // list cuts the array short rather than reading out of bounds.
            if ((size_t) e.index >= snapshots.size())
                break;

            json.beginObject();
            writeParameterIdentity (json, e);
            json.key ("value");
            writeSnapshot (json, snapshots[(size_t) e.index]);
            json.endObject();
        }

        json.endArray();
    }

    void writeParameterChanges (JsonWriter& json, const std::string& key, const ParameterDirectory& directory,
                                const std::vector<ParameterChange>& changes)
    {
        json.key (key).beginArray();

        // Each change is matched against every entry by VST ID; an ID with no entry writes
        // nothing, and changes keep their own order in the output.
        for (const auto& [id, value] : changes)
            for (const auto& e : directory.entries())
                if (e.vstId == id)
                {
                    json.beginObject();
                    writeParameterIdentity (json, e);
                    json.key ("normalised").value (value);
                    json.endObject();
                }

        json.endArray();
    }

    bool probeRangesOnThrowAwayInstance (PluginLoader& loader, double sampleRate, int blockSize,
                                         const std::vector<int>& indices, float probeNormalised,
                                         std::vector<ProbedRange>& ranges, std::string& error)
    {
        juce::String instanceError;
        // A second instance, separate from the caller's, so probing leaves the caller's parameters
        // as they were.
        auto probe = loader.createInstance (sampleRate, blockSize, instanceError);

        if (probe == nullptr)
        {
            error = "cannot create an instance to learn parameter ranges: " + instanceError.toStdString();
            return false;
        }

        const auto probeState = readProcessorState (*probe);
        // The probe's directory is built from the probe's own fresh state, so its string IDs and
        // indices come from the same plug-in as the caller's directory.
        const ParameterDirectory probeDirectory (*probe, &probeState);
        ranges = probeRanges (*probe, probeDirectory, indices, probeNormalised);
        return true;
    }

    bool resolveAssignments (PluginLoader& loader, const ParameterDirectory& directory,
                             const std::vector<Assignment>& assignments, std::vector<ResolvedAssignment>& out,
                             std::string& error)
    {
        // Two passes: the first finds each entry and collects the indices that need a range, so
        // one probe instance serves all of them; the second converts each value to 0..1.
        out.clear();
        std::set<int> needRange;

        for (const auto& a : assignments)
        {
            ResolvedAssignment r;
            // On failure find leaves its message in error, which is passed straight back.
            r.entry = directory.find (a.parameter, error);

            if (r.entry == nullptr)
                return false;

            r.requested = a.value;
            r.requestedNormalised = a.normalised;

            // Normalised requests and bypass values are already on 0..1, so only values given in
            // units need a learned range, and only entries with a string ID can have one.
            if (! a.normalised && ! r.entry->isBypass)
            {
                if (r.entry->stringId.isEmpty())
                {
                    error = "the range of '" + a.parameter
                            + "' in its own units is unknown to the host; "
                              "give a normalised value with --normalised";
                    return false;
                }

                needRange.insert (r.entry->index);
            }

            out.push_back (r);
        }

        std::vector<ProbedRange> ranges;

        // The probe runs at fixed settings of 44100 Hz and 512 samples, and only when some value
        // is given in units; the set hands over sorted indices with no repeats.
        if (! needRange.empty()
            && ! probeRangesOnThrowAwayInstance (loader, 44100.0, 512, { needRange.begin(), needRange.end() }, 0.5f,
                                                 ranges, error))
            return false;

        for (auto& r : out)
        {
            double normalised = r.requested;

            if (! r.requestedNormalised && ! r.entry->isBypass)
            {
                // The probed ranges are looked up by entry index, the same way the info command
                // reads them.
                const auto& range = ranges[(size_t) r.entry->index];

                // A range of zero width would divide by zero below, so it is treated the same as
                // an unknown range.
                if (! range.known || range.max == range.min)
                {
                    error = "could not learn the range of '" + r.entry->stringId.toStdString() + "'";
                    return false;
                }

                // Linear mapping; the plug-in snaps to its own step when it applies it.
                normalised = (r.requested - range.min) / (range.max - range.min);
                r.rangeKnown = true;
                r.min = range.min;
                r.max = range.max;
            }

            // Normalised requests are checked here too: for example, 1.2 becomes 1 and is flagged
            // as clamped, as is 30000 on a 20..20000 range (about 1.5).
            if (normalised < 0.0 || normalised > 1.0)
            {
                r.clamped = true;
                normalised = juce::jlimit (0.0, 1.0, normalised);
            }

            r.normalised = (float) normalised;
        }

        return true;
    }

    std::vector<std::optional<double>> checkAppliedAssignments (juce::AudioPluginInstance& instance,
                                                                const std::vector<ResolvedAssignment>& applied)
    {
        // Read after the values were applied, so the plain values show what the plug-in actually
        // kept.
        const auto state = readProcessorState (instance);
        std::vector<std::optional<double>> result;

        for (const auto& r : applied)
        {
            const auto plain = r.entry->stringId.isNotEmpty() ? state.plainValue (r.entry->stringId) : std::nullopt;
            result.push_back (plain);

            const auto label = parameterLabel (*r.entry).toStdString();

            // A clamped value warns with its bounds, for example "gain=12 lies outside 0..10;
            // clamped"; a value in range warns only when the plug-in kept a different one.
            if (r.clamped)
                reportWarning (
                        label + "=" + formatNumber (r.requested) + " lies outside "
                        + (r.rangeKnown ? formatNumber (r.min) + ".." + formatNumber (r.max) : std::string ("0..1"))
                        + "; clamped");
            else if (r.rangeKnown && plain && std::fabs (*plain - r.requested) > 1.0e-5 * (r.max - r.min))
                reportWarning (label + " took " + formatNumber (*plain) + " (requested " + formatNumber (r.requested)
                               + ")");
        }

        return result;
    }

    bool openPlugin (PluginLoader& loader, double sampleRate, int blockSize, HostedPlugin& out, std::string& error)
    {
        juce::String instanceError;
        out.instance = loader.createInstance (sampleRate, blockSize, instanceError);

        if (out.instance == nullptr)
        {
            error = "cannot instantiate the plug-in: " + instanceError.toStdString();
            return false;
        }

        // Layout checks and changes need an inactive instance.
        out.instance->releaseResources();
        // The directory is given the address of this member, so the member must stay in place for
        // as long as the directory is used.
        out.freshState = readProcessorState (*out.instance);
        out.directory = std::make_unique<ParameterDirectory> (*out.instance, &out.freshState);
        return true;
    }

    bool applyAssignments (PluginLoader& loader, HostedPlugin& plugin, const std::vector<Assignment>& assignments,
                           std::string& error, PluginEditWatch* watch)
    {
        if (! resolveAssignments (loader, *plugin.directory, assignments, plugin.applied, error))
            return false;

        for (const auto& a : plugin.applied)
        {
            // A scoped marker for each single set call, tagging that change with the entry's index
            // for the watch.
            const PluginEditWatch::HostChange own (watch, a.entry->index);
            setParameterAsHost (*a.entry->parameter, a.normalised);
        }

        // Runs queued messages before reading the state back, so updates the plug-in posts
        // asynchronously are included.
        runPendingMessages();
        plugin.appliedPlain = checkAppliedAssignments (*plugin.instance, plugin.applied);
        return true;
    }

    int runWithJuce (const std::function<int()>& command)
    {
        // The runtime lives for the whole command, and the final message pass runs before it is
        // torn down.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        const int result = command();
        runPendingMessages();
        return result;
    }

    std::string formatNumber (double v, int significant)
    {
        // Non-finite values get fixed spellings: "nan", "inf" or "-inf".
        if (! std::isfinite (v))
            return std::isnan (v) ? "nan" : (v > 0 ? "inf" : "-inf");

        char buffer[48];
        // `%.*g` keeps the given number of significant digits; with 6, 1000.5 prints as "1000.5"
        // and 1234567 prints as "1.23457e+06".
        std::snprintf (buffer, sizeof (buffer), "%.*g", significant, v);
        return buffer;
    }

} // namespace sonarith::host
