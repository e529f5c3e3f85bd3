// Loading a VST3 bundle through JUCE's VST3 hosting and looking at an
// instance the way a DAW does: its parameters (only normalised values and
// texts cross the VST3 boundary), its saved state and its buses.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Steinberg::Vst
{
    class IComponent;
}

namespace sonarith::host
{

    //==============================================================================
    // One plug-in class found in a bundle, and instances created from it.
    class PluginLoader
    {
    public:
        // Finds the bundle's audio effect class. On failure returns false with a
        // one-line reason.
        bool load (const juce::String& bundlePath, juce::String& error);

        std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize,
                                                                   juce::String& error);

        const juce::PluginDescription& description() const { return desc; }
        const juce::File& bundle() const { return bundleFolder; }

    private:
        juce::VST3PluginFormat format;
        juce::PluginDescription desc;
        juce::File bundleFolder;
    };

    //==============================================================================
    // What the plug-in itself saved (its IComponent state). For a JUCE plug-in
    // that keeps its parameters in an AudioProcessorValueTreeState, the blob is
    // binary XML with one PARAM child per parameter, values in their own units.
    struct SavedParam
    {
        juce::String id;
        bool hasValue = false;
        juce::String valueText;      // as written, when hasValue
        std::optional<double> value; // when valueText is a finite number
    };

    struct ProcessorState
    {
        juce::MemoryBlock component; // the whole component stream
        juce::MemoryBlock processor; // without JUCE's private trailer
        bool hadJuceTrailer = false;
        bool isXml = false;             // processor part parsed as binary XML
        juce::String root;              // root tag of that XML
        std::vector<SavedParam> params; // PARAM children in document order

        const SavedParam* find (const juce::String& id) const;
        std::optional<double> plainValue (const juce::String& id) const;
    };

    // The instance's component state, as the host's getStateInformation wraps it.
    bool readComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& out);

    // Reads and decodes the instance's component state.
    ProcessorState readProcessorState (juce::AudioPluginInstance& instance);

    // Decodes a component stream (splits off JUCE's trailer, parses the XML).
    ProcessorState decodeComponentState (const juce::MemoryBlock& component);

    // Hands `componentBytes` to the plug-in as its component state, exactly as a
    // DAW restoring a project would (through the hosting layer's setState path).
    void applyComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentBytes);

    //==============================================================================
    struct ParameterEntry
    {
        int index = 0;
        juce::AudioProcessorParameter* parameter = nullptr;
        std::uint32_t vstId = 0;
        juce::String stringId; // recovered from the saved state; empty if unknown
        bool isBypass = false;
        juce::String name;
    };

    class ParameterDirectory
    {
    public:
        // `state` (optional) lets the directory recover string IDs: each PARAM id
        // whose hash equals a parameter's VST3 ID names that parameter.
        ParameterDirectory (juce::AudioPluginInstance& instance, const ProcessorState* state);

        const std::vector<ParameterEntry>& entries() const { return list; }

        // By "#index", by string ID (hashed as the VST3 wrapper does, so IDs are
        // found even when the state did not name them), "byps" for the bypass, or
        // by display name when that is unique. Null with a reason otherwise.
        const ParameterEntry* find (const std::string& name, std::string& error) const;

    private:
        std::vector<ParameterEntry> list;
    };

    //==============================================================================
    // A parameter's range in its own units, learnt by setting it to 0 and 1 and
    // reading what the plug-in saves (the VST3 boundary carries no ranges).
    struct ProbedRange
    {
        bool known = false;
        double min = 0.0;
        double max = 0.0;
        double probeNormalised = 0.0;     // where probePlain lies in 0..1, as the host sees it
        std::optional<double> probePlain; // the value at the probe asked for, as the parameter holds it
    };

    // Probes the given parameters (by index) on `instance` through restores of
    // its own state holding values beyond either end of the range (a restore
    // clamps them and derives nothing from them), then the state it had. Use a
    // throw-away instance.
    std::vector<ProbedRange> probeRanges (juce::AudioPluginInstance& instance, const ParameterDirectory& directory,
                                          const std::vector<int>& indices, float probeNormalised);

    // Sets a parameter as a DAW does for a user edit: gesture begin, change with
    // host notification, gesture end.
    void setParameterAsHost (juce::AudioProcessorParameter& parameter, float normalised);

    //==============================================================================
    // Channel layout names used in reports: "disabled", "mono", "stereo", "5.1", ...
    juce::String layoutName (const juce::AudioChannelSet& set);

    // Latency the plug-in's audio processor reports directly through VST3, or -1
    // when the interface cannot be reached.
    int componentLatencySamples (juce::AudioPluginInstance& instance);

    // A JUCE plug-in on Linux runs its own message thread while the host has
    // attached no run loop (no editor open); it reports a latency change from
    // there, and the hosting layer takes it in on the host's message thread.
    // Waits (at most `timeoutMs`) until the latency the host sees equals what the
    // plug-in's processor answers, running host messages meanwhile.
    void waitForLatencyReport (juce::AudioPluginInstance& instance, int timeoutMs = 30000);

    // The instance's VST3 component (owned by the instance), or null.
    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance);

    // The shared library inside a bundle, for this machine.
    juce::File bundleLibrary (const juce::File& bundle);

    //==============================================================================
    struct FactoryClass
    {
        juce::String name, category, cid, subCategories, vendor, version, sdkVersion;
        int cardinality = 0;
        std::uint32_t classFlags = 0;
        bool hasClassInfo2 = false;
    };

    struct FactoryInfo
    {
        bool ok = false;
        juce::String error;
        juce::String vendor, url, email;
        std::int32_t flags = 0;
        std::vector<FactoryClass> classes;
    };

    // Reads the bundle's VST3 factory directly (class IDs, categories, SDK
    // version), which JUCE's plug-in description does not carry.
    FactoryInfo queryFactory (const juce::File& bundle);

    // Manufacturer and plug-in codes from a class ID in JUCE's scheme (the last
    // eight bytes are the two four-character codes); empty when not printable.
    std::pair<juce::String, juce::String> juceCodesFromClassId (const juce::String& cidHex);

    //==============================================================================
    // Runs every message already posted to the message thread (asynchronous
    // updates such as a plug-in's rebuild requests, component restarts), without
    // waiting for new ones. The host runs audio on the message thread, so this is
    // how work a plug-in hands to its message thread gets done between blocks.
    // Returns how many messages ran.
    int runPendingMessages();

    /** Runs the host's messages until none is waiting, for at most
        `limitMs`: how long that took, or nothing when messages were still
        coming at the limit (a plug-in that keeps posting to itself). */
    std::optional<double> runMessagesUntilAtRest (int limitMs);

    /** Runs the message loop for `milliseconds`, timers included: what a
        plug-in does on its message thread after a change (its own polls)
        has happened before the host looks again, as in a running DAW. */
    void settleMessages (int milliseconds);

} // namespace sonarith::host
