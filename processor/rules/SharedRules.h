#pragma once

#include "processor/rules/InputQueue.h"
#include "processor/rules/ParameterRules.h"
#include "processor/rules/Published.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qev::rules
{
    /** The parameter rules as every thread shares them. Inputs come from any
        thread and are applied one at a time, by one thread at a time:
        - from the thread of a process call (the values a host sends with it,
          a motion path's writes), which never waits: they are queued, and
          that thread applies them (its own, never another thread's) before
          its post returns unless another thread is applying, which then
          applies them before it lets go. Should the queue be full (another
          thread held up while applying for thousands of them), each
          parameter keeps its latest input, applied after the queue.
        - from any other thread (a host's threads, the window), which applies
          its input itself before its post returns, waiting for a thread that
          applies meanwhile: no such input is queued, so none can be lost.
        What the rules derive is published for the one writer (the model) and
        for the audio (what is heard), each read whole without a lock. */
    class SharedRules
    {
    public:
        /** Restores taken so far (modulo 2^32). */
        using Restores = std::uint32_t;

        /** The thread that reports an input. */
        enum class Poster : std::uint8_t
        {
            processCall, // a process call's thread: never waits
            other        // any other: may wait for the thread applying
        };

        explicit SharedRules (const Model& held, Quantiser quantiser = {}) noexcept;

        /** Reports an input. `since`: the restores taken when the input began
            (read before its value was stored, where that is known): an input
            from before a restore is dropped, never applied after it. */
        void post (const Input& input, Restores since, Poster poster = Poster::other) noexcept;

        /** Takes every value as held after a restore: nothing derived, inputs
            still queued from before it dropped. Waits for an input being
            applied on another thread; never a process call's. */
        void restore (const Model& held) noexcept;

        Restores restores() const noexcept { return restoresTaken.load(); }

        /** Waits until every input reported before the call has been applied
            and published, for at most about `maxMilliseconds`; false when
            that time ran out (a thread holding the rules was held up). So that
            a model read after it includes every input reported before it.
            Only waits (applies nothing itself); never a process call's. */
        bool waitForInputsSoFar (int maxMilliseconds) const noexcept;

        /** What every parameter is to hold, as last published; false when a
            publication kept overtaking the read (out unchanged). */
        bool readModel (Model& out) const noexcept;

        /** What the audio hears, as last published; false as for readModel. */
        bool readHeard (Heard& out) const noexcept;

        /** Whether a value that shapes the room changed since the last call. */
        bool takeRoomChanged() noexcept { return roomChanged.exchange (false); }

        /** A process call's inputs that found the queue full and were kept as
            the latest of their parameter (none, unless another thread was held
            up applying while thousands came). */
        std::uint64_t inputsCoalesced() const noexcept { return coalesced.load(); }

        /** Inputs applied by process calls' threads so far: only their own,
            however many other threads report meanwhile. */
        std::uint64_t appliedInProcessCalls() const noexcept { return byProcessCalls.load(); }

    private:
        struct Queued
        {
            Input input;
            Restores since = 0;
            std::uint64_t order = 0; // among the process calls' inputs
        };

        static constexpr std::size_t queueCapacity = 4096;
        static constexpr std::size_t heardCount = 4 + 10 + roomPresets::valueCount + 4;
        using HeardValues = std::array<float, heardCount>;
        static HeardValues pack (const Heard& heard) noexcept;

        /** The latest input of one parameter that found the queue full,
            written by the process call's thread (one at a time) under a
            sequence count (odd while it writes), read whole by the thread
            applying. */
        struct Latest
        {
            std::atomic<std::uint32_t> sequence { 0 };
            std::atomic<float> value { 0.0f };
            std::atomic<Stretch> stretch { 0 };
            std::atomic<std::uint8_t> kind { 0 };
            std::atomic<Restores> since { 0 };
            std::atomic<std::uint64_t> order { 0 };
            std::atomic<std::uint64_t> inputs { 0 }; // coalesced into it so far
        };

        void postFromProcessCall (const Queued& queued) noexcept;
        void keepLatest (const Queued& queued) noexcept;

        void lock() noexcept;
        bool tryLock() noexcept { return ! busy.exchange (true, std::memory_order_acquire); }
        void unlock() noexcept { busy.store (false, std::memory_order_release); }

        /** Holding the lock: applies the process calls' queued inputs, then
            those kept as the latest of their parameter; returns how many
            inputs were settled (applied or dropped). */
        std::uint64_t applyProcessCallInputs (bool& applied) noexcept;
        std::uint64_t applyLatest (bool& applied) noexcept;

        /** Holding the lock: applies one input unless it began before the
            last restore; true if applied. */
        bool applyOne (const Input& input, Restores since) noexcept;

        /** Holding the lock: publishes, then counts `settledNow` inputs. */
        void finish (bool applied, std::uint64_t settledNow) noexcept;

        /** Applies the process calls' inputs that wait, unless another thread
            applies (it does so before it lets go). At most `rounds` rounds;
            `fromProcessCall`: the caller is a process call's thread. */
        void drainProcessCallInputs (int rounds, bool fromProcessCall) noexcept;

        void publish() noexcept;

        ParameterRules rules; // only the thread holding `busy` touches it
        std::atomic<bool> busy { false };

        InputQueue<Queued, queueCapacity> queue;
        std::array<Latest, ids::parameterCount> latest;
        std::atomic<std::uint64_t> latestWrites { 0 };

        // The lock holder's: the inputs of each Latest taken so far, the order
        // of the last process-call input applied to each parameter (an older
        // one kept as the latest is not applied after it), the writes of
        // Latest seen.
        std::array<std::uint64_t, ids::parameterCount> latestTaken {};
        std::array<std::uint64_t, ids::parameterCount> lastOrder {};
        std::uint64_t latestWritesSeen = 0;

        std::atomic<std::uint64_t> nextOrder { 0 };
        std::atomic<std::uint64_t> processCallReported { 0 }, processCallSettled { 0 };
        std::atomic<std::uint64_t> reported { 0 }, settled { 0 };
        std::atomic<std::uint64_t> coalesced { 0 };
        std::atomic<std::uint64_t> byProcessCalls { 0 };

        std::atomic<Restores> restoresTaken { 0 };
        std::atomic<bool> roomChanged { false };
        Published<std::tuple_size_v<Model>> model;
        Published<heardCount> heard;
    };
}
