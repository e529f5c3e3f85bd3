/*
 * Shares one set of parameter rules among threads through a spin lock, `busy`, that is taken with
 * tryLock. A process call's thread queues its input, or writes it to a per-parameter slot when the
 * queue is full, and applies waiting inputs only if it gets the lock. Any other thread locks,
 * applies the waiting process-call inputs, then its own, publishes, and finally drains what
 * arrived meanwhile. The counters `reported` and `settled` let waitForInputsSoFar tell when every
 * earlier input has been published. A restore bumps `restoresTaken`, so inputs stamped with an
 * older count are settled without being applied.
 */
#include "processor/rules/SharedRules.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qev::rules
{
    // `heard` is packed from the rules' initial state, so a read succeeds before any input
    // arrives.
    SharedRules::SharedRules (const Model& held, Quantiser quantiser) noexcept
        : rules (held, quantiser), model (held), heard (pack (rules.heard()))
    {
    }

    SharedRules::HeardValues SharedRules::pack (const Heard& h) noexcept
    {
        // The layout that readHeard mirrors is the position at 0 to 2, the scale at 3, the bands
        // from 4, then the room values, then the four choices as 1 or 0; `choices` is the index of
        // the first choice.
        HeardValues values {};
        values[0] = h.position.x;
        values[1] = h.position.y;
        values[2] = h.position.z;
        values[3] = h.scale;
        for (std::size_t band = 0; band < h.bands.size(); ++band)
            values[4 + band] = h.bands[band];
        const auto choices = 4 + h.bands.size() + h.room.size();
        for (std::size_t which = 0; which < h.room.size(); ++which)
            values[4 + h.bands.size() + which] = h.room[which];
        values[choices] = h.standardQuality ? 1.0f : 0.0f;
        values[choices + 1] = h.spherical ? 1.0f : 0.0f;
        values[choices + 2] = h.cartesian ? 1.0f : 0.0f;
        values[choices + 3] = h.motionSync ? 1.0f : 0.0f;
        return values;
    }

    //==============================================================================
    void SharedRules::post (const Input& input, Restores since, Poster poster) noexcept
    {
        // The process call's path never takes the lock with waiting, so its thread never blocks on
        // another.
        if (poster == Poster::processCall)
        {
            postFromProcessCall ({ input, since, 0 });
            return;
        }

        // Counted before locking, so a waitForInputsSoFar that starts after this point waits for
        // this input.
        reported.fetch_add (1);
        lock();
        // The process calls' inputs reported before this one go first.
        bool applied = false;
        // Queued process-call inputs go before this one because they were reported first.
        const auto before = applyProcessCallInputs (applied);
        applied = applyOne (input, since) || applied;
        // `before + 1` counts this input as settled even when applyOne dropped it for a restore.
        finish (applied, before + 1);
        unlock();
        // Picks up inputs whose posters found the lock held while this thread had it and so left
        // them here.
        drainProcessCallInputs (1 << 20, false);
    }

    void SharedRules::postFromProcessCall (const Queued& given) noexcept
    {
        auto queued = given;
        // Orders start at 1, so a `lastOrder` of 0 means no queued input of that parameter has
        // been applied yet.
        queued.order = nextOrder.fetch_add (1) + 1;
        // With the queue full, only the newest input per parameter survives in `latest`.
        if (! queue.push (queued))
            keepLatest (queued);
        // Counted once queued: a thread applying may have taken it already,
        // and the count of those settled may run ahead for a moment.
        reported.fetch_add (1);
        processCallReported.fetch_add (1);
        // Only two rounds, so the process call's thread never spins for long; the second round
        // gives a kept input that was still being written another chance.
        drainProcessCallInputs (2, true);
    }

    void SharedRules::keepLatest (const Queued& queued) noexcept
    {
        // Sequence-lock write: the count is odd while fields change and even again after, for
        // example 4, then 5 while writing, then 6, so a reader that sees an odd count or a changed
        // count discards what it read.
        auto& slot = latest[(std::size_t) queued.input.index];
        const auto sequence = slot.sequence.load (std::memory_order_relaxed);
        slot.sequence.store (sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        slot.value.store (queued.input.value, std::memory_order_relaxed);
        slot.stretch.store (queued.input.stretch, std::memory_order_relaxed);
        slot.kind.store ((std::uint8_t) queued.input.kind, std::memory_order_relaxed);
        slot.since.store (queued.since, std::memory_order_relaxed);
        slot.order.store (queued.order, std::memory_order_relaxed);
        // `inputs` counts every input folded into this slot, so applyLatest can settle each one
        // even though only the last is applied.
        slot.inputs.store (slot.inputs.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        slot.sequence.store (sequence + 2, std::memory_order_release);
        // Bumped after the slot is whole; applyLatest skips its scan while this matches
        // `latestWritesSeen`.
        latestWrites.fetch_add (1);
        coalesced.fetch_add (1);
    }

    void SharedRules::drainProcessCallInputs (int rounds, bool fromProcessCall) noexcept
    {
        // A thread that finds the lock held leaves its inputs to the holder,
        // which looks again after it lets go: the count it reads then
        // includes every input whose poster found the lock held.
        for (int round = 0; round < rounds; ++round)
        {
            // `>=` rather than `==`, since the settled count can briefly pass the reported count.
            if (processCallSettled.load() >= processCallReported.load())
                return;
            // On failure, the holder drains after unlocking, so returning here loses nothing.
            if (! tryLock())
                return;
            bool applied = false;
            const auto settledNow = applyProcessCallInputs (applied);
            finish (applied, settledNow);
            unlock();
            if (fromProcessCall)
                byProcessCalls.fetch_add (settledNow);
            if (settledNow == 0)
                std::this_thread::yield(); // a kept input still being written
        }
    }

    void SharedRules::lock() noexcept
    {
        // Spins with a yield; only threads other than a process call's come here.
        while (! tryLock())
            std::this_thread::yield();
    }

    //==============================================================================
    bool SharedRules::applyOne (const Input& input, Restores since) noexcept
    {
        // An input stamped before the latest restore is dropped; for example, `since` 3 against
        // `restoresTaken` 4. It still returns false, and the caller counts it as settled.
        if (since != restoresTaken.load())
            return false;
        if (rules.apply (input))
            roomChanged.store (true);
        return true;
    }

    std::uint64_t SharedRules::applyProcessCallInputs (bool& applied) noexcept
    {
        std::uint64_t count = 0;
        Queued queued;
        // Pops until the queue is empty, including inputs pushed while this loop runs.
        while (queue.pop (queued))
        {
            ++count;
            const auto index = (std::size_t) queued.input.index;
            if (index < lastOrder.size())
                lastOrder[index] = std::max (lastOrder[index], queued.order);
            applied = applyOne (queued.input, queued.since) || applied;
        }
        // Kept inputs follow the queue because they found it full, so the queue already held older
        // ones.
        const auto kept = applyLatest (applied);
        // Both kinds count toward `processCallSettled`, which drainProcessCallInputs compares with
        // `processCallReported`.
        processCallSettled.fetch_add (count + kept);
        return count + kept;
    }

    std::uint64_t SharedRules::applyLatest (bool& applied) noexcept
    {
        // Taken before the scan, so a write made during the scan leaves the counts unequal and
        // forces another scan.
        const auto writes = latestWrites.load();
        if (writes == latestWritesSeen)
            return 0;

        struct Taken
        {
            Queued queued;
            std::uint64_t inputs = 0;
        };
        std::array<Taken, ids::parameterCount> taken {};
        std::size_t count = 0;
        bool whole = true;
        for (std::size_t index = 0; index < latest.size(); ++index)
        {
            auto& slot = latest[index];
            const auto before = slot.sequence.load (std::memory_order_acquire);
            // An odd count means the process call's thread is mid-write.
            if ((before & 1u) != 0)
            {
                whole = false; // being written: taken on a later round
                continue;
            }
            Taken t;
            t.queued.input = { (int) index, slot.value.load (std::memory_order_relaxed),
                               slot.stretch.load (std::memory_order_relaxed),
                               (Input::Kind) slot.kind.load (std::memory_order_relaxed) };
            t.queued.since = slot.since.load (std::memory_order_relaxed);
            t.queued.order = slot.order.load (std::memory_order_relaxed);
            t.inputs = slot.inputs.load (std::memory_order_relaxed);
            // Orders the field loads before the re-check of the count; if the count changed, the
            // fields may mix two writes.
            std::atomic_thread_fence (std::memory_order_acquire);
            if (slot.sequence.load (std::memory_order_relaxed) != before)
            {
                whole = false;
                continue;
            }
            // Only slots with inputs not yet taken; `latestTaken` holds each slot's count as last
            // taken.
            if (t.inputs != latestTaken[index])
                taken[count++] = t;
        }
        // Only a scan that read every slot whole marks these writes seen; otherwise the next call
        // scans again.
        if (whole)
            latestWritesSeen = writes;

        // In the order they were reported; an input older than one of the
        // same parameter applied from the queue is settled, not applied.
        std::sort (taken.begin(), taken.begin() + (std::ptrdiff_t) count,
                   [] (const Taken& a, const Taken& b) { return a.queued.order < b.queued.order; });
        std::uint64_t settledNow = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& t = taken[i];
            const auto index = (std::size_t) t.queued.input.index;
            // Every input folded into the slot is settled, but only the newest is applied; for
            // example, taken 2 and now 5 settles 3.
            settledNow += t.inputs - latestTaken[index];
            latestTaken[index] = t.inputs;
            // A kept input with order 10, after a queued one of order 12 for the same parameter,
            // is settled but not applied.
            if (t.queued.order > lastOrder[index])
            {
                lastOrder[index] = t.queued.order;
                applied = applyOne (t.queued.input, t.queued.since) || applied;
            }
        }
        return settledNow;
    }

    void SharedRules::finish (bool applied, std::uint64_t settledNow) noexcept
    {
        // Publishes before counting, so once `settled` reaches a waiter's target, the model it
        // reads includes those inputs.
        if (applied)
            publish();
        settled.fetch_add (settledNow);
    }

    void SharedRules::publish() noexcept
    {
        model.publish (rules.model());
        heard.publish (pack (rules.heard()));
    }

    //==============================================================================
    void SharedRules::restore (const Model& held) noexcept
    {
        lock();
        // What was reported before the restore is over: the state stands
        // (those inputs carry the count from before it and are dropped).
        bool applied = false;
        // Bumped before draining, so every input stamped with the old count, whether queued or
        // kept, fails applyOne and is only counted.
        restoresTaken.fetch_add (1);
        const auto dropped = applyProcessCallInputs (applied);
        rules.restore (held);
        // Always publishes, since the restored state replaces whatever was published.
        finish (true, dropped);
        unlock();
        // Inputs reported while the lock was held are applied here against the new restore count.
        drainProcessCallInputs (1 << 20, false);
    }

    bool SharedRules::waitForInputsSoFar (int maxMilliseconds) const noexcept
    {
        // A fixed target, so inputs reported after this call do not lengthen the wait.
        const auto target = reported.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMilliseconds);
        // Only waits; the threads holding the lock do the applying.
        while (settled.load() < target)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    bool SharedRules::readModel (Model& out) const noexcept { return model.read (out); }

    bool SharedRules::readHeard (Heard& out) const noexcept
    {
        HeardValues values {};
        if (! heard.read (values))
            return false;
        // Reverses pack's layout; the band and room sizes come from `out`, as in pack.
        out.position = { values[0], values[1], values[2] };
        out.scale = values[3];
        for (std::size_t band = 0; band < out.bands.size(); ++band)
            out.bands[band] = values[4 + band];
        const auto choices = 4 + out.bands.size() + out.room.size();
        for (std::size_t which = 0; which < out.room.size(); ++which)
            out.room[which] = values[4 + out.bands.size() + which];
        // A threshold of 0.5 turns the stored 1 or 0 back into a flag.
        out.standardQuality = values[choices] >= 0.5f;
        out.spherical = values[choices + 1] >= 0.5f;
        out.cartesian = values[choices + 2] >= 0.5f;
        out.motionSync = values[choices + 3] >= 0.5f;
        return true;
    }
}
