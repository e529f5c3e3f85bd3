#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qev::rules
{
    /** A bounded first-in first-out queue that any number of threads push to
        and pop from without locks or allocation (D. Vyukov's bounded
        multi-producer multi-consumer queue): the order of the pushes is the
        order in which their slots were claimed. Capacity a power of two. */
    template <typename Item, std::size_t Capacity>
    class InputQueue
    {
        static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

    public:
        InputQueue() noexcept
        {
            for (std::size_t i = 0; i < Capacity; ++i)
                cells[i].sequence.store (i, std::memory_order_relaxed);
        }

        /** False, storing nothing, when the queue is full. */
        bool push (const Item& item) noexcept
        {
            auto position = pushPosition.load (std::memory_order_relaxed);
            for (;;)
            {
                auto& cell = cells[position & mask];
                const auto sequence = cell.sequence.load (std::memory_order_acquire);
                const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;
                if (difference == 0)
                {
                    if (pushPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                    {
                        cell.item = item;
                        cell.sequence.store (position + 1, std::memory_order_release);
                        return true;
                    }
                }
                else if (difference < 0)
                {
                    return false;
                }
                else
                {
                    position = pushPosition.load (std::memory_order_relaxed);
                }
            }
        }

        /** False when no item is ready: the queue is empty, or the next item's
            push has claimed its slot but not finished (that pusher sees to it
            afterwards). */
        bool pop (Item& item) noexcept
        {
            auto position = popPosition.load (std::memory_order_relaxed);
            for (;;)
            {
                auto& cell = cells[position & mask];
                const auto sequence = cell.sequence.load (std::memory_order_acquire);
                const auto difference = (std::intptr_t) sequence - (std::intptr_t) (position + 1);
                if (difference == 0)
                {
                    if (popPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                    {
                        item = cell.item;
                        cell.sequence.store (position + mask + 1, std::memory_order_release);
                        return true;
                    }
                }
                else if (difference < 0)
                {
                    return false;
                }
                else
                {
                    position = popPosition.load (std::memory_order_relaxed);
                }
            }
        }

    private:
        static constexpr std::size_t mask = Capacity - 1;

        struct Cell
        {
            std::atomic<std::size_t> sequence { 0 };
            Item item {};
        };

        std::array<Cell, Capacity> cells;
        alignas (64) std::atomic<std::size_t> pushPosition { 0 };
        alignas (64) std::atomic<std::size_t> popPosition { 0 };
    };
}
