#pragma once

#include "processor/rules/BlockClock.h"

#include <array>
#include <cstddef>

namespace qev::rules
{
    /** Which of two parameter sets that describe one thing leads: the given
        set ("x", "y", "z"; the ten band gains), which is heard as it stands,
        and the converted set ("azimuth", "elevation", "distance"; the two
        boost switches), which is heard through its image in the given set.
        The set the host or the user changed last leads:

        | input                                  | leads after | given set's own values       | converted set's own values   |
        |----------------------------------------|-------------|------------------------------|------------------------------|
        | a converted member                     | converted   | (its image is heard)         | as they stand, this member   |
        |   ...in a stretch in which the given   | given       | kept                         | as they stand, this member   |
        |   set changed too                      |             |                              |                              |
        | a given member                         | given       | as they stand, this member   | follows the given set        |
        |   ...in the stretch in which the       | given       | as before the converted set  | kept                         |
        |   converted set took the lead          |             | led, this member             |                              |
        |   ...that the converted set does not   | given       | as they stand, this member   | as they stand, kept          |
        |   follow (a motion path's)             |             |                              |                              |
        | a restore                              | given       | as restored                  | as restored, kept            |

        "As they stand" are the values the owner settled last (what the
        parameters are to hold): each input builds on what the other inputs
        and the owner's own rules (a clamp into the room) left. So when both
        sets change within one stretch between block boundaries (a host that
        automates both, or sets every parameter in turn) the given set is
        heard and each set keeps what it was given; and a motion path, which
        writes x and z every frame, keeps the given set in the lead while it
        runs without moving the spherical set.

        The owner derives what the converted set holds while it follows
        (following()), and what the given set holds while the converted set
        leads (the image). One thread at a time. */
    template <std::size_t GivenCount, std::size_t ConvertedCount>
    class LeadingPair
    {
    public:
        using Given = std::array<float, GivenCount>;
        using Converted = std::array<float, ConvertedCount>;

        LeadingPair (const Given& given, const Converted& converted) noexcept { restore (given, converted); }

        /** Both sets as restored; the given set leads and nothing follows. */
        void restore (const Given& given, const Converted& converted) noexcept
        {
            givenValues = given;
            convertedValues = converted;
            convertedLead = false;
            follows = false;
            givenChanged = convertedChangedIn = convertedLedFrom = noStretch;
        }

        /** A member of the given set took `value` in stretch `now`. `settled`:
            both sets as they stand. `follow`: the converted set is to follow
            (not a motion path's input). */
        void givenInput (std::size_t member, float value, Stretch now, const Given& settledGiven,
                         const Converted& settledConverted, bool follow) noexcept
        {
            if (member >= GivenCount)
                return;
            const bool both = convertedChangedIn == now;
            givenValues = convertedLead && convertedLedFrom == now ? givenBeforeLead : settledGiven;
            givenValues[member] = value;
            convertedLead = false;
            givenChanged = now;
            if (! follow || both)
                convertedValues = settledConverted;
            follows = follow && ! both;
        }

        /** A member of the converted set took `value` in stretch `now`. */
        void convertedInput (std::size_t member, float value, Stretch now, const Given& settledGiven,
                             const Converted& settledConverted) noexcept
        {
            if (member >= ConvertedCount)
                return;
            convertedValues = settledConverted;
            convertedValues[member] = value;
            convertedChangedIn = now;
            follows = false;
            if (givenChanged == now)
                return; // the given set stays heard
            leadWithConverted (now, settledGiven);
        }

        /** The converted set leads with its values as they stand: the given
            set is derived from it anew (a new distance scale). */
        void convertedTakesLead (Stretch now, const Given& settledGiven, const Converted& settledConverted) noexcept
        {
            convertedValues = settledConverted;
            follows = false;
            leadWithConverted (now, settledGiven);
        }

        /** The given set leads with these values, the converted set following
            them or not: the owner moved the point (into the room, out of the
            listener's sphere) and both sets are to describe where it went. */
        void givenTakesLead (const Given& given, bool follow) noexcept
        {
            givenValues = given;
            convertedLead = false;
            follows = follow;
        }

        bool convertedLeads() const noexcept { return convertedLead; }

        /** Whether a member of the given set changed in stretch `now`. */
        bool givenChangedIn (Stretch now) const noexcept { return givenChanged == now; }

        /** True while the given set leads and the converted set follows it. */
        bool following() const noexcept { return ! convertedLead && follows; }

        /** The given set's own values (heard while it leads). */
        const Given& given() const noexcept { return givenValues; }

        /** The converted set's own values (heard through their image while
            it leads; what it holds while it neither leads nor follows). */
        const Converted& converted() const noexcept { return convertedValues; }

    private:
        void leadWithConverted (Stretch now, const Given& settledGiven) noexcept
        {
            if (convertedLead)
                return;
            convertedLead = true;
            convertedLedFrom = now;
            givenBeforeLead = settledGiven;
        }

        static constexpr Stretch noStretch = ~Stretch { 0 };

        Given givenValues {};
        Converted convertedValues {};
        Given givenBeforeLead {};
        bool convertedLead = false;
        bool follows = false;
        Stretch givenChanged = noStretch;
        Stretch convertedChangedIn = noStretch;
        Stretch convertedLedFrom = noStretch;
    };
}
