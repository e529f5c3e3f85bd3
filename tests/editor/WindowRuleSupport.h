#pragma once

// What the window tests of the parameter rules read of a processor: every
// parameter's value at once, the differences between two such records, the
// writes each parameter hears, and a wait until the window's reactions and
// the processor's writer have run.

#include "editor/PluginEditor.h"
#include "processor/ParameterIDs.h"

#include <array>
#include <atomic>
#include <string>

namespace qev::test
{
    /** Every parameter's value in its own units, by index (qev::ids::order). */
    using Snapshot = std::array<float, ids::parameterCount>;

    Snapshot allValues (VstpluginAudioProcessor& processor);

    /** One line per parameter whose value differs: its ID, the value got and
        the value wanted. Empty when they agree. */
    std::string differences (const Snapshot& got, const Snapshot& want);

    /** Counts the changes each parameter tells its own listeners of, from
        any thread, from construction to destruction. */
    class ParameterWrites : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit ParameterWrites (VstpluginAudioProcessor& processor);
        ~ParameterWrites() override;

        int of (const char* id) const;
        int total() const;

        /** One line per parameter written more than `most` times. */
        std::string writtenMoreThan (int most) const;

    private:
        void parameterValueChanged (int index, float) override;
        void parameterGestureChanged (int, bool) override {}

        VstpluginAudioProcessor& processor;
        std::array<std::atomic<int>, ids::parameterCount> counts {};
    };

    /** Runs the message loop until nothing posted is pending, the window
        (when given) has no reaction waiting and the processor's poller has
        run three more times: every reaction and write-back a change sets off
        has come by then. */
    bool settleAll (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor* window);
}
