#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/LeadingSets.h"
#include "processor/RestoredValues.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/** What the processor knows about who writes a parameter, shared by the
    leading-set shells below and by whoever writes values back.

    Inputs are what the host, the user or a motion path set. Write-backs
    carry a derived value into the parameters (an image for the host's view,
    the window and the saved state) and are made inside a WriteBack scope on
    the writing thread; a restore is made inside a Restoring scope. Neither
    is an input. Nor is the host handing a written-back value back to the
    plug-in, which a VST3 host does after every edit the plug-in reports
    (through its process calls and its edit controller), sometimes after
    the plug-in has moved on: such an echo comes on a thread other than the
    plug-in's message thread and carries exactly a value written back within
    the last few blocks. A host's value is taken for an echo only while it
    can be one: it equals a write the host has not yet handed back or
    overtaken with a later one, and the host has set no value of its own
    since. */
namespace qev::lead
{
    /** Marks the writes this thread makes for `owner` as one kind of write
        while it lives (see WriteBack and Restoring). */
    template <typename Kind>
    class ThreadMark
    {
    public:
        explicit ThreadMark (const juce::AudioProcessor& owner) noexcept : previous (current) { current = &owner; }
        ~ThreadMark() { current = previous; }

        static bool isActiveFor (const juce::AudioProcessor& owner) noexcept { return current == &owner; }

    private:
        inline static thread_local const juce::AudioProcessor* current = nullptr;
        const juce::AudioProcessor* previous;
        JUCE_DECLARE_NON_COPYABLE (ThreadMark)
    };

    /** Writes that carry a derived value into the parameters. */
    using WriteBack = ThreadMark<struct WriteBackKind>;

    /** The writes of a state restore. */
    using Restoring = ThreadMark<struct RestoringKind>;

    /** A motion path's writes of the position: inputs that leave the other
        coordinate set alone. */
    using MotionWrite = ThreadMark<struct MotionWriteKind>;

    /** The value a parameter holds (what its raw value reads) after it has
        been set to the normalised value n: the float it stores goes through
        its range once more on the way out. */
    float heldAfterSetting (const juce::RangedAudioParameter& parameter, float normalised) noexcept;

    /** The value a parameter holds after it has been written the plain value
        v: heldAfterSetting of v's normalised value. A pure function of the
        range, safe on the audio thread. */
    float heldAfterWriting (const juce::RangedAudioParameter& parameter, float plain) noexcept;

    /** The normalised value last written back into one parameter and the
        stretch (see Boundary) in which it was written. Written by one thread
        at a time (under the owner's write-back lock), read by any. */
    class WrittenValues
    {
    public:
        void add (float normalised, Boundary now) noexcept;

        /** True when a host's value is the echo of the plug-in's write: it
            is the value last written back, within the last `echoStretches`
            stretches before `now`, and the host has set nothing of its own
            since (see forget). A host hands back only the latest value it
            holds, so a value written earlier and then replaced is the host's
            own when it comes. Any thread. */
        bool isEcho (float normalised, Boundary now) const noexcept;

        /** Forgets the value noted: the host has set one of its own, so no
            earlier write can come back. Any thread. */
        void forget() noexcept;

        /** Block boundaries within which a host is taken to hand a written
            value back: eight blocks, or 0.8 s while no block runs. */
        static constexpr Boundary echoStretches = 16;

    private:
        std::atomic<std::uint64_t> latest { 0 }; // float bits << 32 | stretch, 0 when none
    };

    /** Sets a parameter as a host edit (one gesture) inside a WriteBack
        scope, and notes the value for echoes. */
    void writeBack (const juce::AudioProcessor& owner, juce::RangedAudioParameter& parameter, WrittenValues& written,
                    float normalised, Boundary now);

    /** The JUCE side of a LeadingSets pair: listens to its parameters,
        reports inputs to the rule (not write-backs, restores, echoes or
        values that are not finite), gives the audio thread the given set as
        heard, and writes that back into the parameters on the message
        thread.

        A subclass gives the image: the given set's plain values for a
        converted set, before the parameters quantise them. What the audio
        hears is that image as the parameters will hold it once written
        (heldAfterWriting), so that the write-back, when it comes, reads as
        no change or as a change to the very values already heard. */
    template <std::size_t GivenCount, std::size_t ConvertedCount>
    class LeadingParameters : private juce::AudioProcessorParameter::Listener
    {
    public:
        using Sets = LeadingSets<GivenCount, ConvertedCount>;
        using Given = typename Sets::Given;
        using Converted = typename Sets::Converted;

        LeadingParameters (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                           const std::array<const char*, GivenCount>& givenIDs,
                           const std::array<const char*, ConvertedCount>& convertedIDs, BlockClock& clock,
                           qev::state::RestoredValues& marks)
            : owner (processor), boundaries (clock), restoreMarks (marks), sets (Given {}, Converted {})
        {
            for (std::size_t i = 0; i < GivenCount; ++i)
                given[i] = state.getParameter (givenIDs[i]);
            for (std::size_t i = 0; i < ConvertedCount; ++i)
                converted[i] = state.getParameter (convertedIDs[i]);

            complete = true;
            forEachParameter ([this] (juce::RangedAudioParameter* p) { complete = complete && p != nullptr; });
            jassert (complete);
            if (! complete)
                return;

            forEachParameter ([this] (juce::RangedAudioParameter* p) { p->addListener (this); });
            for (std::size_t i = 0; i < GivenCount + ConvertedCount; ++i)
                noteHeard (i);
            takeRestoredValues();
        }

        ~LeadingParameters() override
        {
            if (complete)
                forEachParameter ([this] (juce::RangedAudioParameter* p) { p->removeListener (this); });
        }

        /** The given set as heard: its own values while it leads, else the
            image of the converted set as the parameters will hold it. Any
            thread; the audio thread's. */
        Given heard() const noexcept { return sets.convertedLeads() ? heldImage (sets.converted()) : sets.given(); }

        bool convertedLeads() const noexcept { return sets.convertedLeads(); }

        /** Both sets are taken as the parameters now hold them, the given set
            leading. After a restore, on its thread. */
        void takeRestoredValues() noexcept
        {
            if (! complete)
                return;
            sets.restore (heldGiven(), heldConverted());
        }

        /** Reports the converted members whose parameters hold a finite
            value other than the rule was last given as inputs: a change
            whose listeners are still being called (JUCE calls a parameter's
            listeners newest first, so an open window's controls hear of a
            host's change before this does). Message thread, holding the
            owner's write-back lock, so never in the middle of a restore. */
        void reportPendingInputs() noexcept
        {
            if (! complete)
                return;
            const auto known = sets.converted();
            const auto held = heldConverted();
            for (std::size_t i = 0; i < ConvertedCount; ++i)
                if (std::isfinite (heldNow (*converted[i])) && held[i] != known[i])
                {
                    sets.convertedInput (i, held[i], boundaries.stretchOfInput(), sets.restores(), follower());
                    noteHeard (GivenCount + i);
                }
        }

        /** Brings the parameters of the set that follows to what the rule
            says (see LeadingSets): the given set to the image of the converted
            set while that leads (writeBackGiven), the converted set to the
            values derived from the given set after the given set's input asked
            for it. Message thread, holding the owner's write-back lock. */
        void writeBackSets()
        {
            writeBackGiven();
            if (complete && sets.convertedFollows())
                writeBackConverted();
        }

        /** Writes the given set as heard into its parameters where they hold
            something else, as host edits inside a WriteBack scope (nothing
            while a value is unheard: see everyValueHeard). Message thread,
            holding the owner's write-back lock. */
        void writeBackGiven()
        {
            if (! complete || ! everyValueHeard())
                return;
            const bool convertedLeads = sets.convertedLeads();
            const auto wanted = convertedLeads ? image (sets.converted()) : sets.given();
            const auto now = boundaries.now();
            for (std::size_t i = 0; i < GivenCount; ++i)
            {
                // Held already: the value heard, or what writing it gives.
                auto& parameter = *given[i];
                const float normalised = parameter.convertTo0to1 (wanted[i]);
                const float held = heldNow (parameter);
                if (held != heldAfterSetting (parameter, normalised) && (convertedLeads || held != wanted[i]))
                    writeBack (owner, parameter, written[i], normalised, now);
            }
        }

        /** Writes a plain value into the parameter of a member (found by its
            ID) as the plug-in's own edit inside a WriteBack scope, noted for
            echoes: a value derived from the others that is no input (a
            window keeping the distance to the wall). Message thread, holding
            the owner's write-back lock. */
        void writeBackValue (const juce::String& parameterID, float plain)
        {
            if (! complete)
                return;
            for (std::size_t i = 0; i < GivenCount + ConvertedCount; ++i)
            {
                auto& parameter = i < GivenCount ? *given[i] : *converted[i - GivenCount];
                if (parameter.paramID == parameterID)
                    writeBack (owner, parameter, written[i], parameter.convertTo0to1 (plain), boundaries.now());
            }
        }

        /** Writes the converted set's values as the rule has them (as it
            follows the given set) into its parameters where they hold
            something else, as host edits inside a WriteBack scope (nothing
            while a value is unheard: see everyValueHeard). Message thread,
            holding the owner's write-back lock. */
        void writeBackConverted()
        {
            if (! complete || ! everyValueHeard())
                return;
            const auto wanted = sets.converted (follower());
            const auto now = boundaries.now();
            for (std::size_t i = 0; i < ConvertedCount; ++i)
            {
                auto& parameter = *converted[i];
                const float normalised = parameter.convertTo0to1 (wanted[i]);
                if (heldNow (parameter) != heldAfterSetting (parameter, normalised))
                    writeBack (owner, parameter, written[GivenCount + i], normalised, now);
            }
        }

    protected:
        /** The given set's plain values for converted values, before the
            parameters quantise them. Any thread; no allocation. */
        virtual Given image (const Converted& values) const noexcept = 0;

        /** Whether the converted set is to follow an input of the given set
            made now (not a motion path's, which the shell tells itself).
            Any thread. */
        virtual bool convertedFollowsInputs() const noexcept { return true; }

        /** The converted set's plain values for the given set's values, the
            converted set holding `held` (a pair without such a rule returns
            false: its converted set never follows). Any thread; no
            allocation. */
        virtual bool derive (const Given&, const Converted&, Converted&) const noexcept { return false; }

        juce::RangedAudioParameter& givenParameter (std::size_t member) const noexcept { return *given[member]; }

    private:
        template <typename Function>
        void forEachParameter (Function&& function)
        {
            for (auto* p : given)
                function (p);
            for (auto* p : converted)
                function (p);
        }

        Given heldImage (const Converted& values) const noexcept
        {
            auto held = image (values);
            for (std::size_t i = 0; i < GivenCount; ++i)
                held[i] = heldAfterWriting (*given[i], held[i]);
            return held;
        }

        /** What the parameter's raw value reads (NaN passes through, without
            a detour through the range, which would assert). */
        static float heldNow (const juce::RangedAudioParameter& parameter) noexcept
        {
            const float normalised = parameter.getValue();
            return std::isfinite (normalised) ? parameter.convertFrom0to1 (normalised) : normalised;
        }

        /** The same, or the parameter's default where it is not finite. */
        static float finiteHeldNow (const juce::RangedAudioParameter& parameter) noexcept
        {
            const float value = heldNow (parameter);
            return std::isfinite (value) ? value : parameter.convertFrom0to1 (parameter.getDefaultValue());
        }

        Given heldGiven() const noexcept
        {
            Given g {};
            for (std::size_t i = 0; i < GivenCount; ++i)
                g[i] = finiteHeldNow (*given[i]);
            return g;
        }

        Converted heldConverted() const noexcept
        {
            Converted c {};
            for (std::size_t i = 0; i < ConvertedCount; ++i)
                c[i] = finiteHeldNow (*converted[i]);
            return c;
        }

        /** What the parameter holds now, as the bits of its normalised value
            (a NaN's too): no conversion, since the listener notes it on the
            audio thread too. */
        static std::uint32_t heldBits (const juce::RangedAudioParameter& parameter) noexcept
        {
            const float value = parameter.getValue();
            std::uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            return bits;
        }

        juce::RangedAudioParameter& parameterOf (std::size_t member) const noexcept
        {
            return member < GivenCount ? *given[member] : *converted[member - GivenCount];
        }

        /** Notes what the member's parameter holds as heard: its listener
            has taken it (as an input or not), or it is reported. */
        void noteHeard (std::size_t member) noexcept { heardBits[member].store (heldBits (parameterOf (member))); }

        /** False while a parameter holds a value its listener has not taken
            yet: a host stores a value before it calls the listeners, and its
            thread may be held up in between. The rule does not know that
            value yet, so what it says would be written over it and the value
            lost; a write-back waits for the next poll instead. */
        bool everyValueHeard() const noexcept
        {
            for (std::size_t i = 0; i < GivenCount + ConvertedCount; ++i)
                if (heardBits[i].load() != heldBits (parameterOf (i)))
                    return false;
            return true;
        }

        /** Notes the member's value as heard when its listener returns,
            whichever way: after what it reports. What the parameter holds
            then, not the value reported, so that listeners of two threads
            ending out of order leave the latest value noted. */
        class HeardOnReturn
        {
        public:
            HeardOnReturn (LeadingParameters& p, std::size_t m) noexcept : owner (p), member (m) {}
            ~HeardOnReturn() { owner.noteHeard (member); }

        private:
            LeadingParameters& owner;
            const std::size_t member;
            JUCE_DECLARE_NON_COPYABLE (HeardOnReturn)
        };

        void parameterValueChanged (int parameterIndex, float normalised) override
        {
            // The restores so far, read first: an input whose listeners are
            // still being called when a restore finishes is from before it.
            const auto since = sets.restores();
            const auto member = memberAt (parameterIndex);
            if (member >= GivenCount + ConvertedCount)
                return;
            const HeardOnReturn heardOnReturn (*this, member);
            auto& parameter = parameterOf (member);
            if (Restoring::isActiveFor (owner))
                return;

            // While the parameter holds what the last restore gave it, a call
            // that reports that same value, or a value set before the restore
            // (the setting thread held up before its listeners while the
            // restore ran), is no input.
            const bool finite = std::isfinite (normalised);
            const float reported
                    = finite ? heldAfterSetting (parameter, normalised) : std::numeric_limits<float>::quiet_NaN();
            if (! restoreMarks.hear (parameterIndex, reported, heldNow (parameter)))
                return;
            if (WriteBack::isActiveFor (owner) || ! finite)
                return;

            const auto now = boundaries.stretchOfInput();
            if (mayBeEcho() && written[member].isEcho (normalised, now))
                return;
            written[member].forget();
            if (member < GivenCount)
            {
                sets.givenInput (
                        member, reported, now, [this] (const Converted& c) { return heldImage (c); }, follower(), since,
                        ! MotionWrite::isActiveFor (owner) && convertedFollowsInputs());
                return;
            }
            sets.convertedInput (member - GivenCount, reported, now, since, follower());
        }

        /** followed, as the rule calls it. */
        auto follower() const noexcept
        {
            return [this] (const Given& g, const Converted& c) { return followed (g, c); };
        }

        /** The converted set following the given set g, from c: c itself
            while its image is g already (so converting back and forth never
            moves a value by rounding alone), else what derive gives, as the
            parameters will hold it once written. Any thread. */
        Converted followed (const Given& g, const Converted& c) const noexcept
        {
            Converted derived {};
            if (heldImage (c) == g || ! derive (g, c, derived))
                return c;
            for (std::size_t i = 0; i < ConvertedCount; ++i)
                derived[i] = heldAfterWriting (*converted[i], derived[i]);
            return derived;
        }

        /** The member (given ones first, then converted ones) whose
            parameter has this index; past the last when none has. */
        std::size_t memberAt (int parameterIndex) const noexcept
        {
            for (std::size_t i = 0; i < GivenCount; ++i)
                if (given[i]->getParameterIndex() == parameterIndex)
                    return i;
            for (std::size_t i = 0; i < ConvertedCount; ++i)
                if (converted[i]->getParameterIndex() == parameterIndex)
                    return GivenCount + i;
            return GivenCount + ConvertedCount;
        }

        void parameterGestureChanged (int, bool) override {}

        /** A host hands values back on its own threads (its process calls,
            its edit controller); what the plug-in's message thread sets (the
            window, a test) is never an echo, even where it equals a value
            written back a moment ago (a boost curve rewritten). */
        static bool mayBeEcho() noexcept { return ! juce::MessageManager::existsAndIsCurrentThread(); }

        juce::AudioProcessor& owner;
        BlockClock& boundaries;
        qev::state::RestoredValues& restoreMarks;
        std::array<juce::RangedAudioParameter*, GivenCount> given {};
        std::array<juce::RangedAudioParameter*, ConvertedCount> converted {};

        /** Per member (given ones first): the values written back lately. */
        std::array<WrittenValues, GivenCount + ConvertedCount> written {};

        /** Per member: what its parameter held when its listener last
            returned (heldBits). */
        std::array<std::atomic<std::uint32_t>, GivenCount + ConvertedCount> heardBits {};
        bool complete = false;
        Sets sets;

        JUCE_DECLARE_NON_COPYABLE (LeadingParameters)
    };
}
