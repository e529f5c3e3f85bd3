#pragma once

// Which of two parameter sets that describe one thing is heard. No JUCE: the
// processor's parameter shells and their tests share it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace qev::lead
{
    /** Host blocks are counted in boundaries: one at the start and one at the
        end of every block, so that the changes a host makes before a block
        (its automation) and those made inside it (a motion path) fall into
        different stretches. */
    using Boundary = std::uint64_t;

    inline constexpr Boundary noBoundary = std::numeric_limits<Boundary>::max();

    /** The stretches between block boundaries that inputs fall into.

        While blocks run, a stretch is the time between two boundaries, so
        what a host sets before one block is one stretch however fast or
        slowly the blocks come (an export, real-time playing). While none
        runs (before the first block, or after ten polls of the message
        thread without one: a host that processes nothing) nothing is heard,
        and every input is a stretch of its own. The poller also adds a
        stretch every ten polls then, so that stretches keep passing. */
    class BlockClock
    {
    public:
        /** A block starts or ends. Audio thread. */
        void boundary() noexcept
        {
            count.fetch_add (1);
            idle.store (false);
        }

        /** The stretch an input falls into now. Any thread. */
        Boundary stretchOfInput() noexcept { return idle.load() ? count.fetch_add (2) + 2 : count.load(); }

        /** The current stretch, without starting one. Any thread. */
        Boundary now() const noexcept { return count.load(); }

        /** One poll of the message thread (the only caller). */
        void poll() noexcept
        {
            const auto seen = count.load();
            if (seen != lastSeen)
            {
                lastSeen = seen;
                pollsWithoutBoundary = 0;
                return;
            }
            if (++pollsWithoutBoundary < pollsUntilIdle)
                return;
            pollsWithoutBoundary = 0;
            idle.store (true);
            lastSeen = count.fetch_add (2) + 2; // the parity (inside a block or not) stays
        }

        static constexpr int pollsUntilIdle = 10;

    private:
        std::atomic<Boundary> count { 0 };
        std::atomic<bool> idle { true };
        Boundary lastSeen = 0;        // poller's
        int pollsWithoutBoundary = 0; // poller's
    };

    /** A pair of parameter sets that describe the same thing: the given set,
        which the audio renders from ("x", "y", "z"; the ten band gains), and
        the converted set, whose image in the given set is derived ("azimuth",
        "elevation", "distance"; the two boost switches). The set the host or
        the user changed last leads, by this rule, stated only here:

        | input (host, user, motion path) | leads after | the given set's values after                     |
        |---------------------------------|-------------|--------------------------------------------------|
        | a converted member              | converted   | (the image of the converted set, derived)        |
        |   ...in a stretch in which the  | given       | kept                                             |
        |   given set changed too         |             |                                                  |
        | a given member                  | given       | this member set; the others from the image of    |
        |                                 |             | the converted set if that led, else kept         |
        |   ...in the stretch in which    | given       | this member set; the others as they were before  |
        |   the converted set took the    |             | it took the lead                                 |
        |   lead                          |             |                                                  |
        | a restore                       | given       | as restored (the converted set as restored too)  |
        | none                            | unchanged   | unchanged                                        |

        So when both sets change within one stretch between block boundaries
        (a host that automates both, a restored state where they disagree) the
        given set is taken as it is, and a motion path, which writes x and z
        every frame, keeps the given set in the lead while it runs.

        The converted set's values are those of its inputs: a member set while
        the given set leads takes the other members as the parameters hold
        them then (what the host and the window show).

        Writes that only carry the image back into the parameters, or bring a
        parameter back to these values, are not inputs: the caller does not
        report them, so hearing them changes nothing.

        Any thread may report an input and any may read, without locks; each
        value is an atomic of its own. Inputs reported at the same moment on
        two threads (which has no order anyway) may mix their effects. */
    template <std::size_t GivenCount, std::size_t ConvertedCount>
    class LeadingSets
    {
    public:
        using Given = std::array<float, GivenCount>;
        using Converted = std::array<float, ConvertedCount>;

        LeadingSets (const Given& given, const Converted& converted) noexcept { restore (given, converted); }

        /** A member of the converted set took value in the stretch `now`;
            `held` is the converted set as the parameters hold it. */
        void convertedInput (std::size_t member, float value, const Converted& held, Boundary now) noexcept
        {
            if (member >= ConvertedCount)
                return;
            if (convertedLead.load())
            {
                convertedValues[member].store (value);
                return;
            }

            auto values = held;
            values[member] = value;
            store (convertedValues, values);
            if (givenChangedIn.load() == now)
                return;
            convertedLedFrom.store (now);
            convertedLead.store (true);
        }

        /** A member of the given set took value in the stretch `now`. image
            (converted values) gives the given set as heard while the
            converted set leads. */
        template <typename Image>
        void givenInput (std::size_t member, float value, Boundary now, Image&& image) noexcept
        {
            if (member >= GivenCount)
                return;
            if (convertedLead.load())
            {
                if (convertedLedFrom.load() != now)
                    store (givenValues, image (converted()));
                convertedLead.store (false);
            }
            givenValues[member].store (value);
            givenChangedIn.store (now);
        }

        /** Both sets as a restored state holds them; the given set leads. */
        void restore (const Given& given, const Converted& converted) noexcept
        {
            store (givenValues, given);
            store (convertedValues, converted);
            givenChangedIn.store (noBoundary);
            convertedLedFrom.store (noBoundary);
            convertedLead.store (false);
        }

        bool convertedLeads() const noexcept { return convertedLead.load(); }

        /** The given set's own values (heard while it leads). */
        Given given() const noexcept { return load (givenValues); }

        /** The converted set's values. */
        Converted converted() const noexcept { return load (convertedValues); }

    private:
        template <std::size_t N>
        static void store (std::array<std::atomic<float>, N>& to, const std::array<float, N>& from) noexcept
        {
            for (std::size_t i = 0; i < N; ++i)
                to[i].store (from[i]);
        }

        template <std::size_t N>
        static std::array<float, N> load (const std::array<std::atomic<float>, N>& from) noexcept
        {
            std::array<float, N> values {};
            for (std::size_t i = 0; i < N; ++i)
                values[i] = from[i].load();
            return values;
        }

        std::array<std::atomic<float>, GivenCount> givenValues {};
        std::array<std::atomic<float>, ConvertedCount> convertedValues {};
        std::atomic<Boundary> givenChangedIn { noBoundary };
        std::atomic<Boundary> convertedLedFrom { noBoundary };
        std::atomic<bool> convertedLead { false };
    };
}
