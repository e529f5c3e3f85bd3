// The host's commands and what they share: output to the real standard
// output (the plug-in's own prints are moved to standard error), error
// reporting and parameter snapshots.
#pragma once

#include "ParameterFlush.h"
#include "PluginSession.h"
#include "core/CommandLine.h"
#include "core/Json.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonarith::host
{

    class PluginEditWatch;

    enum ExitCode
    {
        exitOk = 0,
        exitFailure = 1,
        exitUsage = 2
    };

    // Where reports go. Standard output is reserved for them: at start-up the
    // host points file descriptor 1 at standard error, so that anything a
    // plug-in prints cannot corrupt a JSON report.
    class Output
    {
    public:
        explicit Output (std::FILE* reportStream) : stream (reportStream) {}
        void write (const std::string& text);

    private:
        std::FILE* stream;
    };

    // "sonarith-host: error: <message>" on standard error; returns exitFailure.
    int reportError (const std::string& message);
    void reportWarning (const std::string& message);

    // One parameter as a DAW sees it, plus its plain value from the saved state.
    struct ParamSnapshot
    {
        float normalised = 0.0f;
        juce::String text;
        std::optional<double> plain;
        juce::String plainText; // the saved value as written; empty when absent
        bool savedWithValue = false;
    };

    std::vector<ParamSnapshot> snapshotParameters (juce::AudioPluginInstance& instance,
                                                   const ParameterDirectory& directory);

    // Text of a parameter at a normalised value, as the plug-in formats it.
    juce::String parameterText (juce::AudioProcessorParameter& parameter, float normalised);

    // How reports name a parameter: its string ID, else its display name.
    juce::String parameterLabel (const ParameterEntry& entry);

    // Writes "index", "vstId", "id", "name" of an entry into an open JSON object.
    void writeParameterIdentity (JsonWriter& json, const ParameterEntry& entry);
    void writeSnapshot (JsonWriter& json, const ParamSnapshot& snapshot);

    // Writes `key` as an array of every parameter's identity and its snapshot
    // {index, vstId, id, name, isBypass, value {normalised, text, plain}}.
    void writeParameterValues (JsonWriter& json, const std::string& key, const ParameterDirectory& directory,
                               const std::vector<ParamSnapshot>& snapshots);

    // Writes `key` as an array of parameter changes {index, vstId, id, name,
    // isBypass, normalised}, in the order given.
    void writeParameterChanges (JsonWriter& json, const std::string& key, const ParameterDirectory& directory,
                                const std::vector<ParameterChange>& changes);

    // Turns an assignment into the normalised value to set. Plain values go
    // through the parameter's range (probed on a throw-away instance, since VST3
    // carries no ranges); the bypass is 0/1 either way.
    struct ResolvedAssignment
    {
        const ParameterEntry* entry = nullptr;
        double requested = 0.0;
        bool requestedNormalised = false;
        float normalised = 0.0f;
        bool clamped = false;
        bool rangeKnown = false; // min/max valid (plain requests only)
        double min = 0.0, max = 0.0;
    };

    // After assignments were applied: warns on standard error about values the
    // plug-in clamped or snapped, and returns the plain value each one took
    // (nullopt where unknown).
    std::vector<std::optional<double>> checkAppliedAssignments (juce::AudioPluginInstance& instance,
                                                                const std::vector<ResolvedAssignment>& applied);

    // Learns the ranges of the parameters at `indices` (see probeRanges) on a
    // throw-away instance, since probing changes values.
    bool probeRangesOnThrowAwayInstance (PluginLoader& loader, double sampleRate, int blockSize,
                                         const std::vector<int>& indices, float probeNormalised,
                                         std::vector<ProbedRange>& ranges, std::string& error);

    bool resolveAssignments (PluginLoader& loader, const ParameterDirectory& directory,
                             const std::vector<Assignment>& assignments, std::vector<ResolvedAssignment>& out,
                             std::string& error);

    // A fresh instance, inactive, with its saved defaults and parameter directory.
    struct HostedPlugin
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        ProcessorState freshState;
        std::unique_ptr<ParameterDirectory> directory;
        std::vector<ResolvedAssignment> applied;         // by applyAssignments
        std::vector<std::optional<double>> appliedPlain; // plain value each one took
    };

    bool openPlugin (PluginLoader& loader, double sampleRate, int blockSize, HostedPlugin& out, std::string& error);

    // Resolves the assignments and sets them as a DAW would; warns about clamped
    // or snapped values and returns the plain value each one took. A watch of
    // the plug-in's edits, if given, does not count the host's own sets.
    bool applyAssignments (PluginLoader& loader, HostedPlugin& plugin, const std::vector<Assignment>& assignments,
                           std::string& error, PluginEditWatch* watch = nullptr);

    std::string formatNumber (double v, int significant = 7);

    // Runs a command while JUCE's runtime is up, and the messages it leaves
    // behind before the runtime goes.
    int runWithJuce (const std::function<int()>& command);

    // The commands that work on a bundle, given it loaded.
    int runInfo (const ParsedCommand& command, PluginLoader& loader, Output& out);
    int runRender (const ParsedCommand& command, PluginLoader& loader, Output& out);
    int runState (const ParsedCommand& command, PluginLoader& loader, Output& out);

} // namespace sonarith::host
