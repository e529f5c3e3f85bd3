/*
 * Checks every embedded picture against sizes written out by hand. numberedSizes groups picture
 * numbers under a width and height, and namedSizes expands the unnumbered subjects into regular
 * and high-resolution rows. Each picture is decoded through qev::artwork::image and its size
 * compared. Further tests check the catalogue as a whole (its count, a PNG signature on each
 * entry, sizes matching what it records), that unknown numbers give no image, and that
 * buttonImages and the symbol and number lookups resolve to the same pictures. The tests share
 * only the two tables and need no order.
 */
#include "editor/Artwork.h"
#include "tests/support/GuiTestSupport.h"

#include <set>
#include <vector>

// Every embedded picture decodes to the size the window relies on: image
// buttons take their normal picture's size, panels stretch their backgrounds.
// The expected sizes are written out here as the window's tables give them,
// not taken from the catalogue the generator draws from.

namespace
{
    using qev::artwork::State;
    using qev::artwork::Subject;
    using qev::layout::SizeMode;

    // Every picture number in numbers must decode to width by height, and a number may sit in only
    // one row, since the first test fails on duplicates.
    struct NumberedSizes
    {
        int width, height;
        std::vector<int> numbers;
    };

    // The lists hold 136 numbers in all, the count the first and third tests expect, so adding or
    // removing a picture here means changing those counts too.
    const std::vector<NumberedSizes> numberedSizes {
        // clang-format off
        { 1150, 624, { 3 } },                   // window background
        { 1727, 936, { 73 } },
        { 1150, 24,  { 4 } },                   // toolbar background
        { 1727, 36,  { 82 } },
        { 120, 24,   { 5 } },                   // logo
        { 180, 36,   { 126 } },
        { 24, 24,    { 7 } },                   // help
        { 36, 36,    { 108 } },
        { 360, 258,  { 9 } },                   // motion panel
        { 529, 384,  { 118 } },
        { 165, 538,  { 14 } },                  // master panel
        { 240, 803,  { 120 } },
        { 107, 30,   { 58, 74, 75, 59, 71, 72, 53, 69, 70 } },                        // upper tabs
        { 161, 46,   { 144, 145, 146, 88, 89, 90, 123, 124, 125 } },
        { 80, 30,    { 55, 65, 66, 54, 67, 68, 56, 63, 64, 57, 60, 62 } },            // lower tabs
        { 121, 46,   { 140, 141, 142, 114, 115, 116, 131, 132, 133, 92, 93, 94 } },
        { 50, 45,    { 50, 51, 52, 41, 42, 43, 44, 45, 46, 47, 48, 49,                // view, zoom, reset
                       23, 24, 18, 25, 26, 19, 27, 28, 17 } },
        { 75, 68,    { 79, 80, 81, 137, 138, 139, 104, 105, 106, 152, 153, 154,
                       158, 159, 160, 161, 162, 163, 128, 129, 130 } },
        { 25, 25,    { 178, 61 } },             // enlarge
        { 35, 35,    { 121, 122 } },            // shrink
        { 143, 39,   { 171, 174, 176, 177 } },  // boosts: normal and over
        { 149, 44,   { 175, 179 } },            //         down
        { 199, 43,   { 155, 156, 83, 84 } },
        { 205, 49,   { 157, 85 } },
        { 56, 20,    { 38, 39, 40, 35, 36, 37 } },             // run, flip
        { 80, 30,    { 134, 135, 136, 95, 96, 97 } },
        { 48, 19,    { 29, 31, 34, 32, 30, 33 } },             // free, sync
        { 81, 29,    { 107, 102, 99 } },                        // free (high resolution)
        { 80, 29,    { 148, 100, 101 } },                       // sync (high resolution)
        // clang-format on
    };

    // A picture found by subject, state and size mode instead of by number; the second test
    // expects each of these to carry number 0.
    struct NamedSize
    {
        Subject subject;
        State state;
        SizeMode mode;
        int width, height;
    };

    // Yields 24 rows: two motion backgrounds and four lower backgrounds in the single state, plus
    // two quality toggles in three states, each in both size modes (2×2 + 4×2 + 2×3×2 = 24).
    std::vector<NamedSize> namedSizes()
    {
        std::vector<NamedSize> rows;
        // Pushes the regular row and then the high-resolution row, so each call adds exactly two
        // rows.
        const auto both = [&] (Subject subject, State state, int w, int h, int wHi, int hHi)
        {
            rows.push_back ({ subject, state, SizeMode::regular, w, h });
            rows.push_back ({ subject, state, SizeMode::highResolution, wHi, hHi });
        };

        both (Subject::sphericalBackground, State::single, 360, 258, 529, 384);
        both (Subject::cartesianBackground, State::single, 360, 258, 529, 384);
        for (auto lower :
             { Subject::sizeBackground, Subject::gainBackground, Subject::filterBackground, Subject::hrtfBackground })
            both (lower, State::single, 360, 281, 537, 422);
        for (auto toggle : { Subject::standardQuality, Subject::highQuality })
            for (auto state : { State::normal, State::over, State::down })
                both (toggle, state, 101, 24, 152, 37);

        return rows;
    }

    TEST (PictureSizes, EveryNumberedPictureDecodesToItsSize)
    {
        // Holds every number seen, so repeats across rows are caught and the catalogue can
        // afterwards be checked against the table.
        std::set<int> listed;
        for (const auto& row : numberedSizes)
        {
            for (int number : row.numbers)
            {
                SCOPED_TRACE ("picture " + std::to_string (number));
                // set::insert reports false when the number is already present, so a number listed
                // in two rows fails here.
                EXPECT_TRUE (listed.insert (number).second) << "listed twice";
                const auto image = qev::artwork::image (number);
                // ASSERT ends this test at the first picture that does not decode, before its
                // sizes are read.
                ASSERT_TRUE (image.isValid());
                EXPECT_EQ (image.getWidth(), row.width);
                EXPECT_EQ (image.getHeight(), row.height);
            }
        }

        // 136 is the total of the list lengths, so with no repeats every listed number was checked
        // exactly once.
        EXPECT_EQ (listed.size(), 136u);

        // And the catalogue numbers no picture that the window does not use.
        for (const auto& picture : qev::artwork::pictures)
        {
            // Number 0 marks the named pictures, which the next test checks, so they are skipped
            // here.
            if (picture.number != 0)
            {
                EXPECT_EQ (listed.count (picture.number), 1u) << picture.symbol;
            }
        }
    }

    TEST (PictureSizes, EveryNamedPictureDecodesToItsSize)
    {
        for (const auto& row : namedSizes())
        {
            // A null result fails the test before picture is dereferenced for the trace.
            const auto* picture = qev::artwork::find (row.subject, row.state, row.mode);
            ASSERT_NE (picture, nullptr);
            SCOPED_TRACE (picture->symbol);
            EXPECT_EQ (picture->number, 0);
            const auto image = qev::artwork::image (row.subject, row.state, row.mode);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), row.width);
            EXPECT_EQ (image.getHeight(), row.height);
        }

        // Both slider thumbs must be 40 by 40; neither appears in the two tables.
        for (const auto& thumb : { qev::artwork::sliderThumbs().flat, qev::artwork::sliderThumbs().upright })
        {
            ASSERT_TRUE (thumb.isValid());
            EXPECT_EQ (thumb.getWidth(), 40);
            EXPECT_EQ (thumb.getHeight(), 40);
        }
    }

    TEST (PictureSizes, CatalogueHoldsTheNumberedTheNamedAndTheThumbs)
    {
        // 136 numbered pictures, the 24 rows of namedSizes and the 2 slider thumbs make 162
        // entries.
        EXPECT_EQ (qev::artwork::pictureCount, 136 + 24 + 2);

        for (const auto& picture : qev::artwork::pictures)
        {
            SCOPED_TRACE (picture.symbol);
            const auto data = qev::artwork::embeddedData (picture);
            ASSERT_NE (data.bytes, nullptr);
            // More than 8 bytes leaves room for the PNG signature, whose bytes 1 to 3 spell "PNG".
            ASSERT_GT (data.size, 8);
            EXPECT_EQ (juce::String (data.bytes + 1, 3), "PNG");
            const auto image = qev::artwork::image (picture);
            ASSERT_TRUE (image.isValid());
            // The expected size comes from the catalogue entry itself, so this checks that the
            // recorded size agrees with the decoded data.
            EXPECT_EQ (image.getWidth(), picture.size.width);
            EXPECT_EQ (image.getHeight(), picture.size.height);
        }
    }

    TEST (PictureSizes, NumbersWithoutAPictureGiveNoImage)
    {
        // Negative numbers, 0, gaps such as 6 or 164, and numbers past the table must each give an
        // invalid image.
        for (int number : { -1, 0, 1, 2, 6, 8, 10, 164, 170, 180, 1000 })
            EXPECT_FALSE (qev::artwork::image (number).isValid()) << number;

        // The test expects no high-resolution picture for enlarge; only its regular pictures 178
        // and 61 are in the table.
        EXPECT_FALSE (qev::artwork::image (Subject::enlarge, State::normal, SizeMode::highResolution).isValid());
    }

    TEST (PictureSizes, TheThumbsAreTheSymbolsTheWindowHandsToTheStyles)
    {
        EXPECT_EQ (qev::artwork::findBySymbol ("flatThumbPng")->subject, Subject::flatThumb);
        EXPECT_EQ (qev::artwork::findBySymbol ("uprightThumbPng")->subject, Subject::uprightThumb);
        // A numbered picture is also reached by its symbol, and both lookups return the same entry
        // pointer; 6 is absent from the table, so its symbol finds nothing.
        EXPECT_EQ (qev::artwork::findBySymbol ("temp_binary_data_75"), qev::artwork::findNumbered (75));
        EXPECT_EQ (qev::artwork::findBySymbol ("temp_binary_data_6"), nullptr);
    }

    TEST (PictureSizes, ButtonImagesGiveTheThreeStates)
    {
        // sphericalTab in regular mode gives the first three numbers of the upper-tabs row, in
        // normal, over, down order.
        const auto tab = qev::artwork::buttonImages (Subject::sphericalTab, SizeMode::regular);
        EXPECT_TRUE (tab.normal == qev::artwork::image (58));
        EXPECT_TRUE (tab.over == qev::artwork::image (74));
        EXPECT_TRUE (tab.down == qev::artwork::image (75));

        // The size switch has one picture for mouse over and down.
        const auto enlarge = qev::artwork::buttonImages (Subject::enlarge, SizeMode::regular);
        EXPECT_TRUE (enlarge.normal == qev::artwork::image (178));
        EXPECT_TRUE (enlarge.over == qev::artwork::image (61));
        EXPECT_TRUE (enlarge.down == qev::artwork::image (61));
        const auto shrink = qev::artwork::buttonImages (Subject::shrink, SizeMode::highResolution);
        EXPECT_TRUE (shrink.normal == qev::artwork::image (121));
        EXPECT_TRUE (shrink.down == qev::artwork::image (122));
    }
}
