#include "processor/rules/SharedRules.h"

#include <chrono>
#include <thread>

namespace qev::rules
{
    SharedRules::SharedRules (const Model& held, Quantiser quantiser) noexcept
        : rules (held, quantiser), model (held), heard (pack (rules.heard()))
    {
    }

    SharedRules::HeardValues SharedRules::pack (const Heard& h) noexcept
    {
        HeardValues values {};
        values[0] = h.position.x;
        values[1] = h.position.y;
        values[2] = h.position.z;
        values[3] = h.scale;
        for (std::size_t band = 0; band < h.bands.size(); ++band)
            values[4 + band] = h.bands[band];
        return values;
    }

    void SharedRules::post (const Input& input, Restores since) noexcept
    {
        if (! queue.push ({ input, since }))
        {
            lost.fetch_add (1);
            return;
        }
        pushed.fetch_add (1);
        drain();
    }

    void SharedRules::drain() noexcept
    {
        // Stops when the queue is empty, when another thread applies (it sees
        // what was queued before it lets go), or after a few rounds that find
        // only an item whose push has not finished (its pusher drains after).
        for (int fruitless = 0; fruitless < 64;)
        {
            if (popped.load() == pushed.load())
                return;
            if (busy.exchange (true))
                return;
            const bool took = applyQueued();
            busy.store (false);
            fruitless = took ? 0 : fruitless + 1;
        }
    }

    bool SharedRules::applyQueuedSoFar (int maxMilliseconds) noexcept
    {
        // Only waits: every thread that reports an input applies it, or
        // leaves it to the one applying already, which takes it before it
        // lets go (drain). Were the waiter to apply, a process call could
        // find its own inputs being applied here and render its block before
        // they were published: what is heard would hang on when the waiter
        // came.
        const auto target = pushed.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMilliseconds);
        while (popped.load() < target)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    bool SharedRules::applyQueued() noexcept
    {
        bool took = false, applied = false, room = false;
        Queued queued;
        while (queue.pop (queued))
        {
            popped.fetch_add (1);
            took = true;
            if (queued.since != restoresTaken.load())
                continue;
            room = rules.apply (queued.input) || room;
            applied = true;
        }
        if (applied)
            publish();
        if (room)
            roomChanged.store (true);
        return took;
    }

    void SharedRules::publish() noexcept
    {
        model.publish (rules.model());
        heard.publish (pack (rules.heard()));
    }

    void SharedRules::restore (const Model& held) noexcept
    {
        while (busy.exchange (true))
            std::this_thread::yield();

        // What was queued before the restore is over: the state stands.
        Queued queued;
        while (queue.pop (queued))
            popped.fetch_add (1);
        rules.restore (held);
        restoresTaken.fetch_add (1);
        publish();
        busy.store (false);
        drain();
    }

    bool SharedRules::readModel (Model& out) const noexcept { return model.read (out); }

    bool SharedRules::readHeard (Heard& out) const noexcept
    {
        HeardValues values {};
        if (! heard.read (values))
            return false;
        out.position = { values[0], values[1], values[2] };
        out.scale = values[3];
        for (std::size_t band = 0; band < out.bands.size(); ++band)
            out.bands[band] = values[4 + band];
        return true;
    }
}
