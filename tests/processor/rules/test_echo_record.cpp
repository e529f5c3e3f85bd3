// EchoRecord: the latest edit the plug-in reported comes back from the host
// once each way, within its age, by its exact value; an edit replaced by a
// later one is no echo; a host's own value forgets the edit on its way.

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

TEST (EchoRecord, AnEditComesBackOnceEachWayByItsExactValue)
{
    EchoRecord record;
    record.noteEdit (3, 0.25f, 100);
    for (const int way : { controller, process })
    {
        SCOPED_TRACE (way == controller ? "to the edit controller" : "with a process call");
        EXPECT_FALSE (record.takeEcho (way, 3, 0.2500001f, 102)) << "a different value is the host's own";
        EXPECT_FALSE (record.takeEcho (way, 4, 0.25f, 102)) << "another parameter's value";
        EXPECT_TRUE (record.takeEcho (way, 3, 0.25f, 102));
        EXPECT_FALSE (record.takeEcho (way, 3, 0.25f, 102)) << "the echo was taken on this way";
    }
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
        for (const int way : { controller, process })
        {
            EchoRecord record;
            record.noteEdit (7, 0.5f, c.edited);
            EXPECT_EQ (record.takeEcho (way, 7, 0.5f, c.handedBack), c.echo) << "way " << way;
        }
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

TEST (EchoRecord, AnEditReplacedByALaterOneIsTheHostsOwnValueWhenItComes)
{
    // A host hands back only the latest value it holds: 0.1 and 0.2 were
    // replaced before it handed anything back.
    EchoRecord record;
    for (const float v : { 0.1f, 0.2f, 0.3f })
        record.noteEdit (9, v, 20);
    for (const int way : { controller, process })
    {
        EXPECT_FALSE (record.takeEcho (way, 9, 0.1f, 22));
        EXPECT_FALSE (record.takeEcho (way, 9, 0.2f, 22));
        EXPECT_TRUE (record.takeEcho (way, 9, 0.3f, 22));
    }
}

TEST (EchoRecord, AHostsOwnValueForgetsTheEditOnItsWayOnly)
{
    EchoRecord record;
    record.noteEdit (5, 0.2f, 10);
    record.noteEdit (6, 0.3f, 10);
    record.forget (process, 5);
    EXPECT_FALSE (record.takeEcho (process, 5, 0.2f, 12));
    EXPECT_TRUE (record.takeEcho (controller, 5, 0.2f, 12)) << "the other way still hands it back";
    EXPECT_TRUE (record.takeEcho (process, 6, 0.3f, 12)) << "another parameter's edit stays";
}

TEST (EchoRecord, AnIndexOrWayOutsideTheRecordIsNeverAnEcho)
{
    EchoRecord record;
    for (const int index : { -1, EchoRecord::capacity })
    {
        record.noteEdit (index, 0.5f, 10);
        EXPECT_FALSE (record.takeEcho (process, index, 0.5f, 10));
        record.forget (process, index);
    }
    record.noteEdit (EchoRecord::capacity - 1, 0.5f, 10);
    EXPECT_FALSE (record.takeEcho (-1, EchoRecord::capacity - 1, 0.5f, 10));
    EXPECT_FALSE (record.takeEcho (EchoRecord::pathCount, EchoRecord::capacity - 1, 0.5f, 10));
    EXPECT_TRUE (record.takeEcho (process, EchoRecord::capacity - 1, 0.5f, 10));
}
