#pragma once

#include "processor/rules/InputQueue.h"
#include "processor/rules/ParameterRules.h"
#include "processor/rules/Published.h"

#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The parameter rules as every thread shares them. Inputs come from any
        thread (the audio thread's process calls and motion path, a host's
        threads, the window's) and are applied one at a time in the order
        they were queued, by the thread that queued one unless another is
        applying already, which then applies it too: nothing waits or
        allocates to report an input, and the thread that reports one applies
        it before it returns whenever no other thread is applying (always, in
        a host's offline render). What the rules derive is published for the
        one writer (the model) and for the audio (what is heard), each read
        whole without a lock. */
    class SharedRules
    {
    public:
        /** Restores taken so far (modulo 2^32). */
        using Restores = std::uint32_t;

        explicit SharedRules (const Model& held, Quantiser quantiser = {}) noexcept;

        /** Reports an input. `since`: the restores taken when the input began
            (read before its value was stored, where that is known): an input
            from before a restore is dropped, never applied after it. */
        void post (const Input& input, Restores since) noexcept;

        /** Takes every value as held after a restore: nothing derived, inputs
            still queued from before it dropped. Waits for an input being
            applied on another thread; never the audio thread's call. */
        void restore (const Model& held) noexcept;

        Restores restores() const noexcept { return restoresTaken.load(); }

        /** Waits until every input queued before the call has been applied
            by the threads that reported them, for at most about
            `maxMilliseconds`; false when that time ran out (a thread holding
            the rules was held up). So that a model read after it includes
            every input reported before it. Never the audio thread's call. */
        bool applyQueuedSoFar (int maxMilliseconds) noexcept;

        /** What every parameter is to hold, as last published; false when a
            publication kept overtaking the read (out unchanged). */
        bool readModel (Model& out) const noexcept;

        /** What the audio hears, as last published; false as for readModel. */
        bool readHeard (Heard& out) const noexcept;

        /** Whether a value that shapes the room changed since the last call. */
        bool takeRoomChanged() noexcept { return roomChanged.exchange (false); }

        /** Inputs that found the queue full and were lost (none, unless
            thousands are reported while one thread is held up applying). */
        std::uint64_t inputsLost() const noexcept { return lost.load(); }

    private:
        struct Queued
        {
            Input input;
            Restores since = 0;
        };

        static constexpr std::size_t heardCount = 4 + 10;
        using HeardValues = std::array<float, heardCount>;
        static HeardValues pack (const Heard& heard) noexcept;

        /** Applies what is queued, then publishes, holding `busy`; returns
            whether anything was taken from the queue. */
        bool applyQueued() noexcept;
        void publish() noexcept;
        void drain() noexcept;

        ParameterRules rules; // only the thread holding `busy` touches it
        InputQueue<Queued, 4096> queue;
        std::atomic<std::uint64_t> pushed { 0 }, popped { 0 };
        std::atomic<bool> busy { false };
        std::atomic<Restores> restoresTaken { 0 };
        std::atomic<bool> roomChanged { false };
        std::atomic<std::uint64_t> lost { 0 };
        Published<std::tuple_size_v<Model>> model;
        Published<heardCount> heard;
    };
}
