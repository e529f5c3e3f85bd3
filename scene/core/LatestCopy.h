// One thread's newest copy of a value, for one other thread to read without
// a lock: the writer fills a slot of its own and swaps it into the middle,
// the reader swaps the middle for its own slot when it holds something newer
// (three slots, each owned by one side at a time). Neither side ever waits
// for the other, and the reader always sees a whole copy.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace sonarith::scene
{

    template <typename Value>
    class LatestCopy
    {
    public:
        // The writer's side: from one thread at a time.
        void publish (const Value& value)
        {
            slots[(std::size_t) back] = value;
            back = middle.exchange (back | fresh, std::memory_order_acq_rel) & slotMask;
        }

        // The reader's side: from one thread at a time. The newest copy
        // published, or a default Value before the first.
        const Value& latest()
        {
            if ((middle.load (std::memory_order_relaxed) & fresh) != 0)
                front = middle.exchange (front, std::memory_order_acq_rel) & slotMask;
            return slots[(std::size_t) front];
        }

    private:
        static constexpr int slotMask = 3, fresh = 4;

        std::array<Value, 3> slots {};
        std::atomic<int> middle { 1 }; // a slot number, with `fresh` while it holds a copy not yet read
        int back = 0;                  // the writer's slot
        int front = 2;                 // the reader's slot
    };

} // namespace sonarith::scene
