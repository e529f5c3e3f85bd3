#pragma once

// Which of two parameter sets that describe one thing is heard. No JUCE: the
// processor's parameter shells and their tests share it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qev::lead
{
    /** Host blocks are counted in boundaries: one at the start and one at the
        end of every block, so that the changes a host makes before a block
        (its automation) and those made inside it (a motion path) fall into
        different stretches. */
    using Boundary = std::uint64_t;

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

    /** How many restores a pair of sets has taken (modulo 2^32). */
    using Restores = std::uint32_t;

    /** A 32-bit value (a float's bits, a stretch) in one atomic word with the
        count of restores it was written under, so that a write made under an
        earlier count is refused without a lock. */
    class StampedWord
    {
    public:
        struct Read
        {
            Restores restores;
            std::uint32_t value;
        };

        /** Stores the value as written under `since`; false, storing nothing,
            once a restore has written the word under another count. */
        bool storeUnder (Restores since, std::uint32_t value) noexcept
        {
            auto word = bits.load();
            while ((Restores) (word >> 32) == since)
                if (bits.compare_exchange_weak (word, pack (since, value)))
                    return true;
            return false;
        }

        /** A restore's write, whatever was written before. */
        void restore (Restores count, std::uint32_t value) noexcept { bits.store (pack (count, value)); }

        Read load() const noexcept
        {
            const auto word = bits.load();
            return { (Restores) (word >> 32), (std::uint32_t) word };
        }

        bool holds (Restores count, std::uint32_t value) const noexcept { return bits.load() == pack (count, value); }

        /** Replaces `expected` with `desired`, both written under `since`;
            false, storing nothing, when the word holds anything else. */
        bool replaceUnder (Restores since, std::uint32_t expected, std::uint32_t desired) noexcept
        {
            auto word = pack (since, expected);
            return bits.compare_exchange_strong (word, pack (since, desired));
        }

    private:
        static std::uint64_t pack (Restores count, std::uint32_t value) noexcept
        {
            return ((std::uint64_t) count << 32) | value;
        }

        std::atomic<std::uint64_t> bits { 0 };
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

        While the converted set leads, the given set's parameters are brought
        to its image. While the given set leads after an input of its own,
        the converted set follows it: its values are those the caller derives
        from the given set as it stands (follow, from the converted set's own
        values: those of its inputs and restores), and the writer brings the
        converted set's parameters to them. It stops following at a restore
        and at a converted input; an input that says it leaves the converted
        set alone (a motion path's) keeps the values followed so far; and
        when both sets change within one stretch each keeps the values it was
        given.

        The converted set's values are never read back from the parameters,
        which a writer on another thread may or may not have brought up to
        date yet: what is heard never depends on when the message thread
        writes.

        Writes that only carry the image back into the parameters, or bring a
        parameter back to these values, are not inputs: the caller does not
        report them, so hearing them changes nothing.

        Any thread may report an input and any may read, without locks; each
        value is an atomic of its own. Inputs reported at the same moment on
        two threads (which has no order anyway) may mix their effects. An
        input carries the count of restores under which it began (its
        listener may still be running, or be held up, when a restore runs on
        another thread): once a restore has finished since, nothing it would
        set is taken, so no value derived from before a restore is heard or
        written back after it. */
    template <std::size_t GivenCount, std::size_t ConvertedCount>
    class LeadingSets
    {
    public:
        using Given = std::array<float, GivenCount>;
        using Converted = std::array<float, ConvertedCount>;

        LeadingSets (const Given& given, const Converted& converted) noexcept { restore (given, converted); }

        /** The restores taken so far: what an input reported later carries. */
        Restores restores() const noexcept { return lead.load().restores; }

        /** A member of the converted set took value in the stretch `now`;
            the others keep the converted set's values (as it follows the given
            set, see follow for givenInput). `since`: the restores when the
            input began (read before anything else of the input). */
        template <typename Follow>
        void convertedInput (std::size_t member, float value, Boundary now, Restores since, Follow&& follow) noexcept
        {
            const auto state = lead.load();
            if (member >= ConvertedCount || state.restores != since)
                return;
            convertedChangedIn.storeUnder (since, stretchBits (now));
            if (state.value != 0)
            {
                convertedValues[member].storeUnder (since, bitsOf (value));
                return;
            }

            // Both sets changed in one stretch: each keeps what it was given
            // (the converted set its own values, not those it would follow),
            // and the given set is heard.
            const bool both = givenChangedIn.holds (since, stretchBits (now));
            auto values = ! both && following.holds (since, 1) ? follow (given(), converted()) : converted();
            values[member] = value;
            if (! storeUnder (convertedValues, since, values) || ! following.storeUnder (since, 0) || both)
                return;
            if (convertedLedFrom.storeUnder (since, stretchBits (now)))
                lead.storeUnder (since, 1);
        }

        /** The same for a pair whose converted set never follows. */
        void convertedInput (std::size_t member, float value, Boundary now, Restores since) noexcept
        {
            convertedInput (member, value, now, since, keepOwn);
        }

        void convertedInput (std::size_t member, float value, Boundary now) noexcept
        {
            convertedInput (member, value, now, restores(), keepOwn);
        }

        /** A member of the given set took value in the stretch `now`. image
            (converted values) gives the given set as heard while the
            converted set leads; follow (given values, the converted set's
            own values) the converted set that follows the given set.
            `since` as for convertedInput. `follows`: the converted set is to
            follow this input (not a motion path's). */
        template <typename Image, typename Follow>
        void givenInput (std::size_t member, float value, Boundary now, Image&& image, Follow&& follow, Restores since,
                         bool follows = true) noexcept
        {
            const auto state = lead.load();
            if (member >= GivenCount || state.restores != since)
                return;
            if (state.value != 0)
            {
                if (! convertedLedFrom.holds (since, stretchBits (now))
                    && ! storeUnder (givenValues, since, image (converted())))
                    return;
                if (! lead.storeUnder (since, 0))
                    return;
            }

            // An input the converted set does not follow: it keeps the values
            // it followed so far as its own (none when the converted set
            // changed in this stretch: it keeps what it was given).
            const bool both = convertedChangedIn.holds (since, stretchBits (now));
            if ((! follows || both) && following.holds (since, 1))
            {
                if (! both && ! storeUnder (convertedValues, since, follow (given(), converted())))
                    return;
                if (! following.storeUnder (since, 0))
                    return;
            }

            if (! givenValues[member].storeUnder (since, bitsOf (value)))
                return;
            givenChangedIn.storeUnder (since, stretchBits (now));
            if (follows && ! both)
                following.storeUnder (since, 1);
        }

        /** The same for a pair whose converted set never follows. */
        template <typename Image>
        void givenInput (std::size_t member, float value, Boundary now, Image&& image) noexcept
        {
            givenInput (member, value, now, std::forward<Image> (image), keepOwn, restores());
        }

        /** True while the given set leads and the converted set follows it.
            Any thread. */
        bool convertedFollows() const noexcept
        {
            const auto state = lead.load();
            return state.value == 0 && following.holds (state.restores, 1);
        }

        /** The converted set's values: as it follows the given set (follow as
            for givenInput) while it does, else its own. Any thread. */
        template <typename Follow>
        Converted converted (Follow&& follow) const noexcept
        {
            return convertedFollows() ? follow (given(), converted()) : converted();
        }

        /** Both sets as a restored state holds them; the given set leads.
            One restore at a time. */
        void restore (const Given& given, const Converted& converted) noexcept
        {
            const Restores count = restores() + 1;
            restoreAll (givenValues, count, given);
            restoreAll (convertedValues, count, converted);
            givenChangedIn.restore (count, noStretch);
            convertedLedFrom.restore (count, noStretch);
            convertedChangedIn.restore (count, noStretch);
            following.restore (count, 0);
            lead.restore (count, 0); // last: an input begun from here on is taken
        }

        bool convertedLeads() const noexcept { return lead.load().value != 0; }

        /** The given set's own values (heard while it leads). */
        Given given() const noexcept { return load (givenValues); }

        /** The converted set's own values (its inputs and restores, and what
            it followed up to an input it did not follow). */
        Converted converted() const noexcept { return load (convertedValues); }

    private:
        static Converted keepOwn (const Given&, const Converted& own) noexcept { return own; }

        /** A stretch as stored: its low 31 bits and a mark that it is one
            (stretches are compared modulo 2^31, as far apart as weeks of
            blocks). */
        static constexpr std::uint32_t noStretch = 0;
        static std::uint32_t stretchBits (Boundary now) noexcept
        {
            return 0x80000000u | (std::uint32_t) (now & 0x7fffffffu);
        }

        static std::uint32_t bitsOf (float value) noexcept
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            return bits;
        }

        static float floatOf (std::uint32_t bits) noexcept
        {
            float value = 0.0f;
            std::memcpy (&value, &bits, sizeof value);
            return value;
        }

        template <std::size_t N>
        static bool storeUnder (std::array<StampedWord, N>& to, Restores since,
                                const std::array<float, N>& from) noexcept
        {
            for (std::size_t i = 0; i < N; ++i)
                if (! to[i].storeUnder (since, bitsOf (from[i])))
                    return false;
            return true;
        }

        template <std::size_t N>
        static void restoreAll (std::array<StampedWord, N>& to, Restores count,
                                const std::array<float, N>& from) noexcept
        {
            for (std::size_t i = 0; i < N; ++i)
                to[i].restore (count, bitsOf (from[i]));
        }

        template <std::size_t N>
        static std::array<float, N> load (const std::array<StampedWord, N>& from) noexcept
        {
            std::array<float, N> values {};
            for (std::size_t i = 0; i < N; ++i)
                values[i] = floatOf (from[i].load().value);
            return values;
        }

        std::array<StampedWord, GivenCount> givenValues {};
        std::array<StampedWord, ConvertedCount> convertedValues {};
        StampedWord givenChangedIn;     // the stretch of the given set's last input
        StampedWord convertedLedFrom;   // the stretch in which the converted set took the lead
        StampedWord convertedChangedIn; // the stretch of the converted set's last input
        StampedWord following;          // 1 while the converted set follows the given set
        StampedWord lead;               // 1 while the converted set leads; its count is the restores taken
    };
}
