#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/rules/EchoRecord.h"
#include "processor/rules/SharedRules.h"
#include "shared/HostValueGate.h"
#include "shared/WriteOrigin.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The value a parameter holds (what its raw value reads) after it has
        been set to the normalised value n: the float it stores goes through
        its range once more on the way out. */
    float heldAfterSetting (const juce::RangedAudioParameter& parameter, float normalised) noexcept;

    /** The same for a plain value v written into it. */
    float heldAfterWriting (const juce::RangedAudioParameter& parameter, float plain) noexcept;

    /** The JUCE side of the parameter rules (SharedRules): it hears every
        parameter change and tells the rules the inputs among them, keeps the
        edits the host may hand back, is the gate a host's values pass, and
        is the one writer of the values the rules derive.

        Inputs are what the host, the user (the window) or a motion path set,
        told apart by the write's origin (qev::ScopedWriteOrigin). Not inputs:
        the writer's own writes, a restore's, values that are not numbers,
        and a host handing back an
        edit the plug-in reported to it lately (EchoRecord), which the gate
        keeps from the parameter. A host's value is an input where it differs
        from the last one the host set; a value it repeats changes nothing
        (a host sends every playing lane's value with every block), unless the
        user, a motion path or a restore changed the parameter since, against
        which it stands again. A host's value equal to what the rules hold
        changes nothing either (ParameterRules::apply), so that a host's own
        value and the plug-in's write of the same value handed back, which no
        host tells apart, come to the same.

        The writer runs on the message thread and writes, as the plug-in's
        own edits (one gesture each), every derived parameter that holds
        another value than the rules have for it: once after an input, and
        nothing while the parameters agree with the rules. It leaves alone a
        parameter whose listeners have not heard its value yet (the rules do
        not know it), and a host's value stored while it wrote stands.

        Threads: inputs and the gate on any thread, without allocation; a
        process call's never waits, another thread's may wait a moment for
        the thread applying the rules (SharedRules); the writer on the message
        thread; takeRestoredValues on the thread that restores (never the
        audio thread). */
    class RuleKeeper : private juce::AudioProcessorParameter::Listener
    {
    public:
        RuleKeeper (juce::AudioProcessor& processor, BlockClock& clock);
        ~RuleKeeper() override;

        /** What the audio hears now. Any thread; false, and `last` kept, when
            the read keeps being overtaken by inputs on other threads. */
        bool readHeard (Heard& last) const noexcept { return rules.readHeard (last); }

        /** See qev::host::HostValueGate. Any thread. */
        bool takesHostValue (HostPath path, int parameterIndex, float normalised, float heldNormalised) noexcept;

        /** A gesture of the user's on x, y, z or the distance scale ended
            (the window's dials): the source keeps its scaled distance of at
            least 1 m from the listener. Message thread. */
        void userGestureEnded() noexcept;

        /** The one writer: message thread, holding the owner's lock against
            restores. */
        void writeDerivedValues();

        /** After a restore has set the parameters, on its thread (holding the
            same lock): every value stands as restored, nothing is derived. */
        void takeRestoredValues() noexcept;

        /** Whether a room value that a rebuild reads changed by an input since
            the last call (see ParameterRules::apply). Any thread. */
        bool takeRoomChanged() noexcept { return rules.takeRoomChanged(); }

        /** What every parameter is to hold as the rules have it, in its own
            units (tests). */
        Model model() const noexcept;

        /** A process call's inputs that found the rules' queue full and were
            kept as the latest of their parameter (tests). */
        std::uint64_t inputsCoalesced() const noexcept { return rules.inputsCoalesced(); }

    private:
        static constexpr int count = ids::parameterCount;

        void parameterValueChanged (int parameterIndex, float normalised) override;
        void parameterGestureChanged (int, bool) override {}

        juce::RangedAudioParameter* parameterAt (int index) const noexcept
        {
            return index >= 0 && index < count ? parameters[(std::size_t) index] : nullptr;
        }

        /** What the parameter at `index` holds once written `plain` (the
            rules' Quantiser). */
        static float holdWritten (const void* keeper, int index, float plain) noexcept;

        /** Every parameter's value as it holds it (its default where that is
            not a number). */
        Model heldValues() const noexcept;

        /** A host's value let through the gate (see writeDerivedValues). */
        void noteHostSet (int index, float normalised) noexcept;

        /** Notes what the parameter holds as heard by its listeners. */
        void noteHeard (int index) noexcept;
        bool heardAll (int index) const noexcept;

        juce::AudioProcessor& owner;
        BlockClock& blocks;
        std::array<juce::RangedAudioParameter*, count> parameters {};
        SharedRules rules;
        EchoRecord echoes;

        /** Per parameter: the bits of the normalised value it held when its
            listeners last returned. */
        std::array<std::atomic<std::uint32_t>, count> heardBits {};

        /** Per parameter: the last value the host set (normalised; NaN before
            it set any), its own edits handed back apart. */
        std::array<std::atomic<float>, count> hostLast {};

        /** Per parameter: the user, a motion path or a restore changed it
            since the host last set it. */
        std::array<std::atomic<bool>, count> changedSinceHost {};

        /** Per parameter: host values let through the gate, and the latest. */
        std::array<std::atomic<std::uint32_t>, count> hostSets {};
        std::array<std::atomic<float>, count> hostValues {};

        JUCE_DECLARE_NON_COPYABLE (RuleKeeper)
    };
}
