// The rule that picks which of two parameter sets is heard (qev::lead), as a
// table of input sequences, and the stretches between block boundaries the
// inputs fall into.

#include "processor/LeadingSets.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace
{
    using Sets = qev::lead::LeadingSets<2, 2>;
    using qev::lead::Boundary;

    /** The test's image of a converted set: each value plus 100. */
    Sets::Given imageOf (const Sets::Converted& c) { return { c[0] + 100.0f, c[1] + 100.0f }; }

    /** The test's converted set following a given set: each value minus 100. */
    Sets::Converted followOf (const Sets::Given& g, const Sets::Converted&) { return { g[0] - 100.0f, g[1] - 100.0f }; }

    /** A converted set that keeps its own values. */
    Sets::Converted keep (const Sets::Given&, const Sets::Converted& c) { return c; }

    // One scripted input: its kind picks the call the row loop makes, and member, value and
    // stretch are passed on unchanged; a restore uses only its kind.
    struct Input
    {
        enum Kind
        {
            // Routed to givenInput; in the rows' expectations the given set is what is heard
            // whenever the converted set does not lead.
            given,
            // Routed to convertedInput; when this set leads, the heard values are its image under
            // imageOf, not the converted values themselves.
            converted,
            // Routed to restore with the fixed sets (11, 12) and (13, 14), so every row expecting
            // a restore can name those values.
            restore
        } kind;
        std::size_t member = 0;
        float value = 0.0f;
        // Even stretches lie between blocks, odd ones inside a block, as the clock test below
        // checks; two inputs compete only when their stretches are equal.
        Boundary stretch = 0;
    };

    Input given (std::size_t member, float value, Boundary stretch) { return { Input::given, member, value, stretch }; }
    Input converted (std::size_t member, float value, Boundary stretch)
    {
        return { Input::converted, member, value, stretch };
    }
    // Member, value and stretch stay at their defaults, which the row loop never reads for a
    // restore.
    Input restore() { return { Input::restore }; }

    // Before every row: given (1, 2) and converted (3, 4), as the parameters
    // hold them; a restore restores (11, 12) and (13, 14).
    const Sets::Given startGiven { 1, 2 };
    // The converted set's start, so its image is (103, 104); any heard value near 100 means the
    // converted set leads.
    const Sets::Converted heldConverted { 3, 4 };

    struct Row
    {
        const char* what;
        std::vector<Input> inputs;
        // Expected lead after all inputs; it also chooses whether heard is compared against the
        // given set or the converted set's image.
        bool convertedLeads;
        Sets::Given heard;
    };

    // Worked example for the row "converted, then given a block later": converted (0, 5, 2) makes
    // the converted set (5, 4) and gives it the lead; given (1, 8, 4) falls in a later stretch,
    // takes the lead back, and the other given member comes from the image of (5, 4), giving (105,
    // 8).
    TEST (LeadingSets, TheSetChangedLastIsHeardAndTheGivenSetWinsWithinOneStretch)
    {
        // Even stretches lie between blocks (a host's changes), odd ones
        // inside a block (a motion path's).
        const std::vector<Row> rows {
            { "nothing changed", {}, false, { 1, 2 } },
            { "converted changed", { converted (0, 5, 2) }, true, { 105, 104 } },
            { "given changed", { given (1, 7, 2) }, false, { 1, 7 } },
            { "both in one stretch, given first", { given (0, 7, 2), converted (0, 5, 2) }, false, { 7, 2 } },
            { "both in one stretch, converted first: the given set as it was, with its change",
              { converted (0, 5, 2), given (1, 8, 2) },
              false,
              { 1, 8 } },
            { "both, then the converted set again in that stretch",
              { converted (0, 5, 2), given (1, 8, 2), converted (1, 6, 2) },
              false,
              { 1, 8 } },
            { "converted, then given a block later: the other given member from the image",
              { converted (0, 5, 2), given (1, 8, 4) },
              false,
              { 105, 8 } },
            { "given, then converted a block later", { given (0, 7, 2), converted (1, 6, 4) }, true, { 103, 106 } },
            { "converted twice: the second keeps the first",
              { converted (0, 5, 2), converted (1, 6, 4) },
              true,
              { 105, 106 } },
            { "a motion path inside the next block takes the lead back",
              { converted (0, 5, 2), given (0, 20, 3), given (1, 21, 3) },
              false,
              { 20, 21 } },
            { "a host's converted change between two frames of a running path is heard no longer than its block",
              { given (0, 20, 3), converted (0, 5, 4), given (0, 22, 5) },
              false,
              { 22, 104 } },
            { "a restore: the given set as restored", { converted (0, 5, 2), restore() }, false, { 11, 12 } },
            { "a converted change after a restore, even in its stretch",
              { restore(), converted (1, 9, 0) },
              true,
              { 113, 109 } },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.what);
            // Every row starts from fresh sets, so no row's inputs or stretches carry over into
            // the next.
            Sets sets (startGiven, heldConverted);
            for (const auto& input : row.inputs)
            {
                switch (input.kind)
                {
                    // imageOf is handed in so the given set can take members it did not receive
                    // from the converted set's image, as the row "converted, then given a block
                    // later" expects.
                    case Input::given: sets.givenInput (input.member, input.value, input.stretch, imageOf); break;
                    case Input::converted: sets.convertedInput (input.member, input.value, input.stretch); break;
                    case Input::restore: sets.restore ({ 11, 12 }, { 13, 14 }); break;
                }
            }
            EXPECT_EQ (sets.convertedLeads(), row.convertedLeads);
            // The heard set is computed the same way the rows describe it: the image of the
            // converted set when it leads, otherwise the given set as it stands.
            const auto heard = sets.convertedLeads() ? imageOf (sets.converted()) : sets.given();
            EXPECT_EQ (heard, row.heard);
        }
    }

    TEST (LeadingSets, TheConvertedSetFollowsTheGivenSetsInputsButNotAMotionPathsNorAChangeOfBothInOneStretch)
    {
        struct Step
        {
            Input input;
            // A motion path's input passes false here; the rows expect it to leave the converted
            // set as it was and to end the following.
            bool follows = true; // a motion path's input says no
        };
        struct FollowRow
        {
            const char* what;
            std::vector<Step> steps;
            // Read through converted (followOf), so a following set is compared as followOf makes
            // it from the current given set.
            Sets::Converted converted; // as the rule has it, following or not
            bool follows;
        };
        // Worked example: given (0, 7, 2) makes the given set (7, 2), and followOf yields (-93,
        // -98); a later given (1, 8, 4) makes it (7, 8), so (-93, -92).
        const std::vector<FollowRow> rows {
            { "a given change", { { given (0, 7, 2) } }, { -93, -98 }, true },
            { "the given set as it stands", { { given (0, 7, 2) }, { given (1, 8, 4) } }, { -93, -92 }, true },
            { "a motion path's", { { given (0, 7, 3), false } }, { 3, 4 }, false },
            { "a given change, then a motion path's: what it followed stays",
              { { given (0, 7, 2) }, { given (1, 20, 3), false } },
              { -93, -98 },
              false },
            { "both in one stretch, given first", { { given (0, 7, 2) }, { converted (1, 9, 2) } }, { 3, 9 }, false },
            { "both in one stretch, converted first",
              { { converted (1, 9, 2) }, { given (0, 7, 2) } },
              { 3, 9 },
              false },
            { "a converted change a block after a given one completes what it followed",
              { { given (0, 7, 2) }, { converted (1, 9, 4) } },
              { -93, 9 },
              false },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.what);
            Sets sets (startGiven, heldConverted);
            for (const auto& step : row.steps)
            {
                // sets.restores() is read just before each call, so every step counts as begun
                // after any restore and is taken.
                if (step.input.kind == Input::given)
                    sets.givenInput (step.input.member, step.input.value, step.input.stretch, imageOf, followOf,
                                     sets.restores(), step.follows);
                else
                    sets.convertedInput (step.input.member, step.input.value, step.input.stretch, sets.restores(),
                                         followOf);
            }
            EXPECT_EQ (sets.converted (followOf), row.converted);
            EXPECT_EQ (sets.convertedFollows(), row.follows);
        }

        // A restore ends the following.
        Sets sets (startGiven, heldConverted);
        // Without the restore the converted set would follow the given set and read as (-93, -98);
        // after it, the restored (13, 14) stands and following has ended.
        sets.givenInput (0, 7, 2, imageOf, followOf, sets.restores());
        sets.restore ({ 11, 12 }, { 13, 14 });
        EXPECT_FALSE (sets.convertedFollows());
        EXPECT_EQ (sets.converted (followOf), (Sets::Converted { 13, 14 }));
    }

    TEST (LeadingSets, AnInputBegunBeforeARestoreAndReportedAfterItChangesNothing)
    {
        // Its listener read the restores taken before the restore ran on
        // another thread. Nothing it would set is taken: the lead, the
        // values, its stretch; an input begun after the restore is taken.
        struct Case
        {
            const char* what;
            // The second argument is the restores snapshot taken before the restore; passing it
            // marks an input as begun before the restore, while a call without it counts as begun
            // after.
            std::function<void (Sets&, qev::lead::Restores before)> inputs;
            bool convertedLeads;
            Sets::Given heard;
            Sets::Converted converted;
        };
        // The converted set the restore installs; cases whose late inputs are dropped expect
        // exactly these values.
        const Sets::Converted held { 13, 14 };
        const std::vector<Case> cases {
            { "a converted change",
              [&] (Sets& s, auto before) { s.convertedInput (0, 5, 2, before); },
              false,
              { 11, 12 },
              { 13, 14 } },
            { "a given change",
              [&] (Sets& s, auto before) { s.givenInput (1, 7, 2, imageOf, keep, before); },
              false,
              { 11, 12 },
              { 13, 14 } },
            { "a converted change after one begun after the restore",
              [&] (Sets& s, auto before)
              {
                  // Begun after the restore, so it is taken: the converted set becomes (13, 9) and
                  // leads, and its image is (113, 109); the next call carries the old snapshot and
                  // is dropped.
                  s.convertedInput (1, 9, 2);
                  s.convertedInput (0, 5, 2, before);
              },
              true,
              { 113, 109 },
              { 13, 9 } },
            { "a given change after a converted one begun after the restore",
              [&] (Sets& s, auto before)
              {
                  s.convertedInput (1, 9, 2);
                  // Its stretch 4 differs from the taken input's, but carrying the old snapshot it
                  // is still dropped, so the converted set keeps the lead.
                  s.givenInput (0, 7, 4, imageOf, keep, before);
              },
              true,
              { 113, 109 },
              { 13, 9 } },
            { "a given change in the stretch of one begun before: the later converted change leads",
              [&] (Sets& s, auto before)
              {
                  // Dropped, so it claims no stretch; the converted input that follows in stretch
                  // 2 therefore wins the lead instead of losing to a given change in the same
                  // stretch.
                  s.givenInput (0, 7, 2, imageOf, keep, before);
                  s.convertedInput (1, 9, 2);
              },
              true,
              { 113, 109 },
              { 13, 9 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            Sets sets (startGiven, heldConverted);
            // Gives the converted set the lead first, so each case shows whether the restore's
            // return of the lead to the given set survives a late input.
            sets.convertedInput (0, 5, 0); // the converted set leads before the restore
            // Snapshot taken before the restore runs, standing for what a listener on another
            // thread would have read.
            const auto before = sets.restores();
            sets.restore ({ 11, 12 }, held);
            c.inputs (sets, before);
            EXPECT_EQ (sets.convertedLeads(), c.convertedLeads);
            EXPECT_EQ (sets.convertedLeads() ? imageOf (sets.converted()) : sets.given(), c.heard);
            EXPECT_EQ (sets.converted(), c.converted);
        }
    }

    TEST (LeadingSets, OutOfRangeMembersChangeNothing)
    {
        Sets sets (startGiven, heldConverted);
        // Member 2 is one past the two converted members and member 7 is past the given ones;
        // neither input may take the lead or write a value.
        sets.convertedInput (2, 5, 2);
        sets.givenInput (7, 5, 2, imageOf);
        EXPECT_FALSE (sets.convertedLeads());
        EXPECT_EQ (sets.given(), startGiven);
        EXPECT_EQ (sets.converted(), heldConverted);
    }

    TEST (BlockClock, InputsShareTheStretchBetweenBoundariesWhileBlocksRunAndHaveOneEachOtherwise)
    {
        qev::lead::BlockClock clock;

        // No block has run yet: every input starts a stretch of its own.
        const auto first = clock.stretchOfInput();
        const auto second = clock.stretchOfInput();
        EXPECT_NE (first, second);
        // With no block running, each stretch is an even, between-block stretch, yet no two inputs
        // share one.
        EXPECT_EQ (first % 2, 0u);
        EXPECT_EQ (second % 2, 0u);

        // A block: inputs inside it share one odd stretch, those after it one
        // even stretch, however many.
        clock.boundary();
        const auto inside = clock.stretchOfInput();
        EXPECT_EQ (inside % 2, 1u);
        EXPECT_EQ (clock.stretchOfInput(), inside);
        clock.boundary();
        const auto between = clock.stretchOfInput();
        // The closing boundary moves to the next even stretch, so a host change after the block
        // cannot share a motion path's stretch.
        EXPECT_EQ (between, inside + 1);
        EXPECT_EQ (clock.stretchOfInput(), between);
        EXPECT_EQ (clock.now(), between);

        // Polls while blocks come change nothing; ten polls without one make
        // the clock idle again, and the stretches go on between blocks.
        for (int poll = 0; poll < qev::lead::BlockClock::pollsUntilIdle - 1; ++poll)
            clock.poll();
        // The polls stop one short of idle, so the clock still counts blocks; two boundaries
        // advance the stretch by exactly two.
        clock.boundary();
        clock.boundary();
        EXPECT_EQ (clock.stretchOfInput(), between + 2);
        // One poll past the limit makes the clock idle, and inputs go back to claiming a fresh
        // even stretch each, beyond every stretch used so far.
        for (int poll = 0; poll <= qev::lead::BlockClock::pollsUntilIdle; ++poll)
            clock.poll();
        const auto idle = clock.stretchOfInput();
        EXPECT_EQ (idle % 2, 0u);
        EXPECT_GT (idle, between + 2);
        // Idle again: a second input gets a stretch of its own rather than sharing the previous
        // input's.
        EXPECT_NE (clock.stretchOfInput(), idle);
    }
}
