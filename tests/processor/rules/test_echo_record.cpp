// EchoRecord: an edit the plug-in reported comes back from the host once each
// way, within its age, by its exact value; the latest four edits of a
// parameter are kept.

#include "processor/rules/EchoRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
    using qev::rules::EchoRecord;
    using qev::rules::Stretch;

    constexpr int controller = 0, process = 1;
}

TEST (EchoRecord, AnEditComesBackOnceByItsExactValue)
{
    EchoRecord record;
    record.noteEdit (3, 0.25f, 100);
    EXPECT_FALSE (record.takeEcho (process, 3, 0.2500001f, 102)) << "a different value is the host's own";
    EXPECT_FALSE (record.takeEcho (process, 4, 0.25f, 102)) << "another parameter's value";
    EXPECT_TRUE (record.takeEcho (process, 3, 0.25f, 102));
    EXPECT_FALSE (record.takeEcho (process, 3, 0.25f, 102)) << "the echo was taken";
}

TEST (EchoRecord, AnEditIsAnEchoFor16BoundariesAndNoLonger)
{
    struct Case
    {
        Stretch edited, handedBack;
        bool echo;
    };
    const std::vector<Case> cases {
        { 100, 100, true },
        { 100, 101, true },
        { 100, 116, true },
        { 100, 117, false },
        { 100, 140, false },
        { 100, 100 + 1000, false },
        // The low 32 bits kept: across their wrap, and a stretch whose low
        // bits are 0.
        { (Stretch (1) << 32) - 4, (Stretch (1) << 32) + 4, true },
        { Stretch (1) << 32, (Stretch (1) << 32) + 16, true },
        { (Stretch (1) << 32) - 10, (Stretch (1) << 32) + 10, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "edited in " << c.edited << ", handed back in " << c.handedBack);
        EchoRecord record;
        record.noteEdit (7, 0.5f, c.edited);
        EXPECT_EQ (record.takeEcho (process, 7, 0.5f, c.handedBack), c.echo);
    }
}

TEST (EchoRecord, AnOldEditOfTheSameValueIsNoEchoAndANewerOneIs)
{
    EchoRecord record;
    record.noteEdit (2, 0.75f, 10);
    EXPECT_FALSE (record.takeEcho (process, 2, 0.75f, 40));

    // The same value edited again later comes back from then on.
    record.noteEdit (2, 0.75f, 40);
    EXPECT_TRUE (record.takeEcho (process, 2, 0.75f, 50));
}

TEST (EchoRecord, TheLatestFourEditsOfAParameterAreKept)
{
    EchoRecord record;
    const float values[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    for (const float v : values)
        record.noteEdit (9, v, 20);

    // The host hands each back in turn, the latest four within their age.
    EXPECT_FALSE (record.takeEcho (process, 9, 0.1f, 22)) << "the fifth edit took the first one's place";
    for (const float v : { 0.2f, 0.3f, 0.4f, 0.5f })
        EXPECT_TRUE (record.takeEcho (process, 9, v, 22)) << v;

    // Four equal edits come back four times.
    EchoRecord repeated;
    for (int i = 0; i < 4; ++i)
        repeated.noteEdit (1, 0.6f, 30);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (repeated.takeEcho (process, 1, 0.6f, 31)) << i;
    EXPECT_FALSE (repeated.takeEcho (process, 1, 0.6f, 31));
}

TEST (EchoRecord, AnIndexOutsideTheRecordIsNeverAnEcho)
{
    EchoRecord record;
    for (const int index : { -1, EchoRecord::capacity })
    {
        record.noteEdit (index, 0.5f, 10);
        EXPECT_FALSE (record.takeEcho (process, index, 0.5f, 10));
    }
    record.noteEdit (EchoRecord::capacity - 1, 0.5f, 10);
    EXPECT_TRUE (record.takeEcho (process, EchoRecord::capacity - 1, 0.5f, 10));
}

TEST (EchoRecord, EachWayTakesAnEditOnce)
{
    // JUCE's hosting hands an edit back to the edit controller at once and
    // to the processor with the next process call.
    EchoRecord record;
    record.noteEdit (11, 0.4f, 50);
    EXPECT_TRUE (record.takeEcho (controller, 11, 0.4f, 50));
    EXPECT_FALSE (record.takeEcho (controller, 11, 0.4f, 51)) << "taken on that way";
    EXPECT_TRUE (record.takeEcho (process, 11, 0.4f, 52)) << "the other way still hands it back";
    EXPECT_FALSE (record.takeEcho (process, 11, 0.4f, 52));
    EXPECT_FALSE (record.takeEcho (EchoRecord::pathCount, 11, 0.4f, 52)) << "no such way";
}
