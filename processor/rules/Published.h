#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qev::rules
{
    /** A set of float values that one thread at a time publishes and any
        thread reads whole, without locks: two copies written in turn, the
        count of publications finished, and that of publications started,
        which tells a reader whether the copy it read was being written over
        meanwhile (a sequence lock over two copies). */
    template <std::size_t Count>
    class Published
    {
    public:
        using Values = std::array<float, Count>;

        explicit Published (const Values& initial) noexcept
        {
            for (auto& copy : copies)
                store (copy, initial);
        }

        /** One publisher at a time (the caller keeps it so). */
        void publish (const Values& values) noexcept
        {
            const auto next = count.load (std::memory_order_relaxed) + 1;
            started.store (next, std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_release);
            store (copies[next & 1], values);
            count.store (next, std::memory_order_release);
        }

        /** The values last published, or, when every try found its copy
            written over by publications meanwhile, false and `out` unchanged. */
        bool read (Values& out, int tries = 8) const noexcept
        {
            for (int attempt = 0; attempt < tries; ++attempt)
            {
                const auto before = count.load (std::memory_order_acquire);
                Values values;
                load (copies[before & 1], values);
                std::atomic_thread_fence (std::memory_order_acquire);
                // The copy read is written again only by the publication after
                // next.
                if (started.load (std::memory_order_relaxed) - before < 2)
                {
                    out = values;
                    return true;
                }
            }
            return false;
        }

    private:
        using Copy = std::array<std::atomic<float>, Count>;

        static void store (Copy& copy, const Values& values) noexcept
        {
            for (std::size_t i = 0; i < Count; ++i)
                copy[i].store (values[i], std::memory_order_relaxed);
        }

        static void load (const Copy& copy, Values& values) noexcept
        {
            for (std::size_t i = 0; i < Count; ++i)
                values[i] = copy[i].load (std::memory_order_relaxed);
        }

        std::array<Copy, 2> copies;
        std::atomic<std::uint64_t> count { 0 };
        std::atomic<std::uint64_t> started { 0 };
    };
}
