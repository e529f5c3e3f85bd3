// LeadingPair: which of two sets leads after each kind of input, and what
// each set holds of its own, row by row of the table in its header.

#include "processor/rules/LeadingPair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using Pair = qev::rules::LeadingPair<3, 3>;
    using Given = Pair::Given;
    using Converted = Pair::Converted;

    // One call on the pair: kind picks the method run makes, member, value and stretch describe
    // the input, and the two settled sets are the owner's current values passed along with it.
    struct Step
    {
        enum Kind
        {
            given,
            path,
            converted,
            restore
        } kind;
        std::size_t member;
        float value;
        qev::rules::Stretch stretch;
        Given settledGiven;         // what the owner settled last
        Converted settledConverted; // likewise
    };

    struct Case
    {
        const char* row;
        std::vector<Step> steps;
        bool convertedLeads, following;
        Given given;
        Converted converted;
    };

    // Every case starts from g0 and c0; image differs from g0 in every member, so a result shows
    // whether a given input was built on the owner's image or on the pair's own earlier given set.
    constexpr Given g0 { 1, 2, 3 };
    constexpr Converted c0 { 10, 20, 30 };
    constexpr Given image { 9, 8, 7 }; // the owner's image of a leading converted set

    void run (Pair& pair, const Step& s)
    {
        switch (s.kind)
        {
            case Step::given:
                // The last argument is true for an ordinary given input and false for a motion
                // path's; the rows expect the converted set to follow only after a true one.
                pair.givenInput (s.member, s.value, s.stretch, s.settledGiven, s.settledConverted, true);
                break;
            case Step::path:
                pair.givenInput (s.member, s.value, s.stretch, s.settledGiven, s.settledConverted, false);
                break;
            case Step::converted:
                pair.convertedInput (s.member, s.value, s.stretch, s.settledGiven, s.settledConverted);
                break;
            // A restore takes only the two settled sets; member, value and stretch go unused, so
            // the restore rows leave them zero.
            case Step::restore: pair.restore (s.settledGiven, s.settledConverted); break;
        }
    }
}

TEST (LeadingPair, EachRowOfTheTable)
{
    // First row, worked: converted member 1 becomes 21 in stretch 4 with settled converted {11,
    // 20, 30}; the result is that settled set with member 1 replaced, {11, 21, 30}, the converted
    // set leads and g0 stays.
    const std::vector<Case> cases {
        { "a converted member leads; its set as it stands, this member",
          { { Step::converted, 1, 21, 4, g0, { 11, 20, 30 } } },
          true,
          false,
          g0,
          { 11, 21, 30 } },
        { "a converted member in a stretch in which the given set changed: the given set stays heard, each keeps "
          "what it was given",
          { { Step::given, 0, 5, 4, g0, c0 }, { Step::converted, 1, 21, 4, { 5, 2, 3 }, c0 } },
          false,
          false,
          { 5, 2, 3 },
          { 10, 21, 30 } },
        { "the same the other way round in one stretch: the given set's later change leads, the converted set keeps "
          "its value",
          { { Step::converted, 1, 21, 4, g0, c0 }, { Step::given, 0, 5, 4, image, { 10, 21, 30 } } },
          false,
          false,
          { 5, 2, 3 },
          { 10, 21, 30 } },
        { "a given member leads; its set as it stands, this member; the converted set follows",
          { { Step::given, 2, 7, 2, { 1, 4, 3 }, c0 } },
          false,
          true,
          { 1, 4, 7 },
          c0 },
        { "a given member in a later stretch than the converted set's lead builds on the image as it stands",
          { { Step::converted, 0, 11, 4, g0, c0 }, { Step::given, 1, 6, 6, image, { 11, 20, 30 } } },
          false,
          true,
          { 9, 6, 7 },
          { 11, 20, 30 } },
        { "a given member in the stretch in which the converted set took the lead: the given set as before that "
          "lead, this member; the converted set kept",
          { { Step::converted, 0, 11, 4, g0, c0 }, { Step::given, 1, 6, 4, image, { 11, 20, 30 } } },
          false,
          false,
          { 1, 6, 3 },
          { 11, 20, 30 } },
        { "a motion path's given member: the given set leads, the converted set kept as it stands",
          { { Step::path, 0, 4, 2, g0, { 12, 22, 32 } } },
          false,
          false,
          { 4, 2, 3 },
          { 12, 22, 32 } },
        { "a motion path's member while the converted set led: the converted set does not follow",
          { { Step::converted, 2, 31, 2, g0, c0 }, { Step::path, 0, 4, 6, image, { 10, 20, 31 } } },
          false,
          false,
          { 4, 8, 7 },
          { 10, 20, 31 } },
        { "a restore after a converted lead: the given set leads, nothing follows, both as restored",
          { { Step::converted, 2, 31, 2, g0, c0 }, { Step::restore, 0, 0, 0, { 4, 5, 6 }, { 40, 50, 60 } } },
          false,
          false,
          { 4, 5, 6 },
          { 40, 50, 60 } },
        { "a restore after a followed given input: nothing follows",
          { { Step::given, 0, 3, 2, g0, c0 }, { Step::restore, 0, 0, 0, { 4, 5, 6 }, { 40, 50, 60 } } },
          false,
          false,
          { 4, 5, 6 },
          { 40, 50, 60 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        // Rows five and six differ only in the given step's stretch: in stretch 6 member 1 goes
        // onto the image, {9, 6, 7}, and the converted set follows; in stretch 4, the converted
        // lead's own, it goes onto g0, {1, 6, 3}, and nothing follows.
        Pair pair (g0, c0);
        for (const auto& s : c.steps)
            run (pair, s);
        // Checked after the last step only, so each row tests the state its whole sequence leaves.
        EXPECT_EQ (pair.convertedLeads(), c.convertedLeads);
        EXPECT_EQ (pair.following(), c.following);
        EXPECT_EQ (pair.given(), c.given);
        EXPECT_EQ (pair.converted(), c.converted);
    }
}

TEST (LeadingPair, AFreshPairLeadsWithItsGivenSetAndNothingFollows)
{
    const Pair pair (g0, c0);
    EXPECT_FALSE (pair.convertedLeads());
    EXPECT_FALSE (pair.following());
    // No given input yet, so no stretch, zero included, counts as one in which the given set
    // changed.
    EXPECT_FALSE (pair.givenChangedIn (0));
    EXPECT_EQ (pair.given(), g0);
    EXPECT_EQ (pair.converted(), c0);
}

TEST (LeadingPair, TheOwnersMovesAndTheStretchOfTheGivenSetsChange)
{
    Pair pair (g0, c0);
    // A given input marks its own stretch only: 8 counts, 10 does not.
    pair.givenInput (0, 5, 8, g0, c0, true);
    EXPECT_TRUE (pair.givenChangedIn (8));
    EXPECT_FALSE (pair.givenChangedIn (10));

    // A new scale: the converted set leads with its values as they stand.
    pair.convertedTakesLead (10, { 5, 2, 3 }, { 15, 25, 35 });
    EXPECT_TRUE (pair.convertedLeads());
    EXPECT_FALSE (pair.following());
    EXPECT_EQ (pair.converted(), (Converted { 15, 25, 35 }));

    // The owner moved the point into the room: the given set leads with it.
    pair.givenTakesLead ({ 6, 6, 6 }, true);
    EXPECT_FALSE (pair.convertedLeads());
    EXPECT_TRUE (pair.following());
    EXPECT_EQ (pair.given(), (Given { 6, 6, 6 }));
    // The flag sets following directly, so false turns it off even while the given set already
    // leads.
    pair.givenTakesLead ({ 7, 7, 7 }, false);
    EXPECT_FALSE (pair.following());
}

TEST (LeadingPair, AMemberOutsideTheSetChangesNothing)
{
    Pair pair (g0, c0);
    // Member 3 is one past these three-member sets; neither input may change the lead, the stretch
    // record or either set.
    pair.givenInput (3, 5, 2, g0, c0, true);
    pair.convertedInput (3, 5, 2, g0, c0);
    EXPECT_FALSE (pair.convertedLeads());
    EXPECT_FALSE (pair.givenChangedIn (2));
    EXPECT_EQ (pair.given(), g0);
    EXPECT_EQ (pair.converted(), c0);
}
