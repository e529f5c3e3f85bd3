// The room presets with the window open: the menu writes the preset alone,
// and the processor sets each of the 23 rooms' twelve values at its next poll,
// and the next block asks for a rebuild; "Custom" keeps the values; a room value that leaves
// the chosen preset switches the menu to "Custom"; opening the window shows a
// restored preset and keeps the room it opens over.

#include "EditorProbe.h"
#include "EditorTestFixture.h"
#include "WindowRuleSupport.h"

#include "tests/processor/ProcessorAudioSupport.h"
#include "tests/processor/ProcessorProbe.h"

#include "processor/rules/RoomPresets.h"

namespace
{
    namespace presets = qev::roomPresets;
    using Editor = VstpluginAudioProcessorEditor;

    /** The presets as the room presets' table gives them, typed here apart
        from the window's own table so that a slip in either shows. */
    struct PresetRow
    {
        int id;
        const char* name;
        presets::Values values; // width, length, height, six walls, roomGain, highShelfGain, cutOff_freq
    };

    // clang-format off
    const PresetRow expectedPresets[] = {
        {  1, "factory",              { 12,    18,    8,     0.75, 0.75, 0.7,  0.7,  0.5,  0.4,  0,    0,   20000 } },
        {  2, "Bathroom",             { 4,     6.4,   2.5,   0.8,  0.8,  0.8,  0.8,  0.75, 0.35, -3,   0,   20000 } },
        {  3, "Small Dark Room",      { 5.76,  9.21,  3.6,   0.7,  0.7,  0.7,  0.5,  0.5,  0.3,  0,    -16, 10000 } },
        {  4, "Bright Studio",        { 9.34,  5.84,  3.65,  0.8,  0.8,  0.7,  0.33, 0.5,  0.11, 0,    0,   20000 } },
        {  5, "Dry Studio",           { 8.96,  5.6,   3.5,   0.6,  0.6,  0.4,  0.22, 0.3,  0.11, 0,    -12, 8000 } },
        {  6, "Vocal Chamber",        { 6.11,  9.77,  3.82,  0.56, 0.56, 0.72, 0.88, 0.47, 0.72, -3,   -6,  2000 } },
        {  7, "Live Drum Room",       { 6.54,  7.27,  12.06, 0.72, 0.74, 0.69, 0.71, 0.62, 0.54, 5,    -12, 7000 } },
        {  8, "Wine Cellar",          { 8.79,  14.89, 3.82,  0.71, 0.67, 0.83, 0.76, 0.75, 0.5,  3,    -12, 4100 } },
        {  9, "Small Club",           { 10.4,  16.64, 6.5,   0.7,  0.7,  0.72, 0.6,  0.6,  0.22, 0,    -3,  12000 } },
        { 10, "Large Club",           { 25.6,  16,    10,    0.75, 0.75, 0.72, 0.72, 0.66, 0.4,  1,    -3,  12000 } },
        { 11, "Hall",                 { 19,    30,    18,    0.79, 0.79, 0.79, 0.79, 0.8,  0.4,  0,    0,   20000 } },
        { 12, "Tunnel",               { 7,     30,    8,     0.95, 0.95, 0.11, 0.11, 0.95, 0.95, 0,    -6,  3333 } },
        { 13, "Medium Hall",          { 28.8,  30,    18,    0.79, 0.79, 0.79, 0.79, 0.8,  0.4,  0,    -5,  12000 } },
        { 14, "Concert Hall",         { 30,    29,    25,    0.83, 0.83, 0.83, 0.82, 0.7,  0.6,  -8,   -16, 10000 } },
        { 15, "Parking Garage",       { 30,    30,    5,     0.83, 0.83, 0.83, 0.82, 0.9,  0.9,  -3,   -6,  12000 } },
        { 16, "Giant Tank",           { 18.75, 11.71, 30,    0.95, 0.95, 0.95, 0.95, 0.5,  0.5,  3,    -40, 6000 } },
        { 17, "Cooling Tower",        { 18.75, 30,    11.71, 0.95, 0.95, 0.95, 0.95, 0.76, 0.7,  0,    0,   20000 } },
        { 19, "Claustrophobic Space", { 3.33,  4.44,  2.22,  0.66, 0.66, 0.8,  0.55, 0.75, 0.44, 3.33, -48, 4444 } },
        { 20, "Cathedral",            { 24,    30,    28,    0.88, 0.88, 0.89, 0.77, 0.9,  0.95, 3,    0,   20000 } },
        { 21, "Podcast Speech",       { 8.2,   6.5,   3.6,   0.7,  0.7,  0.7,  0.5,  0.5,  0.3,  -6,   -16, 8000 } },
        { 22, "Dark Chamber",         { 8.46,  9.77,  12,    0.9,  0.9,  0.88, 0.7,  0.88, 0.72, 0,    -10, 1111 } },
        { 23, "Anechoic Chamber",     { 7.77,  8.88,  4.44,  0.11, 0.11, 0.11, 0.11, 0,    0,    -16,  0,   20000 } },
        { 24, "Resonant Room",        { 14.5,  9.64,  12,    0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 2,    -48, 2222 } },
    };
    // clang-format on

    const presets::Values& expectedValuesOf (int id)
    {
        for (const auto& row : expectedPresets)
            if (row.id == id)
                return row.values;
        ADD_FAILURE() << "no expected row for preset " << id;
        static const presets::Values none {};
        return none;
    }

    TEST (RoomPresetTable, EveryPresetHoldsTheValuesAndNameOfItsRow)
    {
        EXPECT_EQ (std::size (expectedPresets), (size_t) presets::count - 1) << "every preset but Custom";
        EXPECT_STREQ (presets::names[presets::customId - 1], "Custom");
        EXPECT_FALSE (presets::hasValues (presets::customId));
        for (const auto& row : expectedPresets)
        {
            SCOPED_TRACE (row.name);
            ASSERT_TRUE (presets::hasValues (row.id));
            EXPECT_STREQ (presets::names[row.id - 1], row.name);
            for (int i = 0; i < presets::valueCount; ++i)
                EXPECT_EQ (presets::table[row.id - 1][(size_t) i], row.values[(size_t) i]) << presets::parameterIDs[i];
        }
    }

    class EditorRoomPresets : public qev::test::EditorFixture
    {
    protected:
        /** A prepared processor: it has built a room, and asks for a new one
            when the room's values change. */
        void SetUp() override { processor = processor_test::makeReadyProcessor ({}); }

        /** Until the processor's writes and the window's reactions have run. */
        void settleAll() { EXPECT_TRUE (qev::test::settleAll (*processor, editor.get())); }

        /** Plays blocks, with the message thread running between them, until
            the rebuild cycle rests: the room built is the one the processor
            holds, and nothing is asked for. */
        void untilTheRoomStands()
        {
            ProcessorProbe probe (*processor);
            EXPECT_TRUE (qev::test::pumpUntil (
                    [&]
                    {
                        processor_test::nextProcessCall (*processor);
                        return processor->fadeState.load() == 2 && ! probe.rebuildRequested().load()
                                && ! probe.processingSuspended().load();
                    }));
        }

        /** Whether the block after a change asked for a new room (the cycle
            resting before it). */
        bool blockAsksForARoom()
        {
            processor_test::nextProcessCall (*processor);
            return processor->fadeState.load() != 2;
        }

        /** A host's change after a block of its own. */
        void hostSets (const char* id, float value)
        {
            processor_test::nextProcessCall (*processor);
            processor_test::setAsHost (*processor, id, value);
            settleAll();
        }

        void expectRoom (const presets::Values& values)
        {
            for (int i = 0; i < presets::valueCount; ++i)
                EXPECT_NEAR (parameter (presets::parameterIDs[i]), values[(size_t) i],
                             1e-4 * std::max (1.0, std::abs (values[(size_t) i])))
                        << presets::parameterIDs[i];
        }

        presets::Values currentRoom() const
        {
            presets::Values values {};
            for (int i = 0; i < presets::valueCount; ++i)
                values[(size_t) i] = parameter (presets::parameterIDs[i]);
            return values;
        }

        /** The user picks a preset: the menu's attachment and the window
            hear of it as of a click; the processor sets the room. */
        void choose (Editor& e, int id)
        {
            EditorProbe (e).roomPresetSelector().setSelectedId (id, juce::sendNotificationSync);
            settleAll();
        }
    };

    TEST_F (EditorRoomPresets, EachPresetSetsItsTwelveValuesAndAsksForANewRoom)
    {
        auto& e = open();
        // From the last room to the first, so that every choice changes the
        // preset and most values.
        for (int id = presets::count; id >= 1; --id)
        {
            if (! presets::hasValues (id))
                continue;
            SCOPED_TRACE (presets::names[id - 1]);
            untilTheRoomStands();
            choose (e, id);
            expectRoom (expectedValuesOf (id));
            EXPECT_TRUE (blockAsksForARoom());
            EXPECT_EQ ((int) parameter ("roomPreset"), id);
            EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), id)
                    << "the room's own writes leave the preset chosen";
        }
    }

    TEST_F (EditorRoomPresets, CustomKeepsTheValuesAndNothingSelectedChangesNothing)
    {
        auto& e = open();
        choose (e, 2);
        const auto bathroom = currentRoom();

        untilTheRoomStands();
        choose (e, presets::customId);
        expectRoom (bathroom);
        EXPECT_EQ ((int) parameter ("roomPreset"), presets::customId);
        EXPECT_FALSE (blockAsksForARoom()) << "the room is the same: no new one";

        choose (e, 1);
        untilTheRoomStands();
        EditorProbe (e).roomPresetSelector().setSelectedId (0, juce::sendNotificationSync);
        settleAll();
        expectRoom (expectedValuesOf (1));
        EXPECT_FALSE (blockAsksForARoom());
    }

    TEST_F (EditorRoomPresets, ARoomValueLeavingThePresetSwitchesToCustom)
    {
        auto& e = open();
        choose (e, 2); // Bathroom: the left wall at 0.8

        // A host's change below the tolerance keeps the preset. (The room
        // values keep to 0.01 steps: 0.804 is stored as the preset's own 0.8.)
        hostSets ("left", 0.804f);
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), 2);
        EXPECT_EQ ((int) parameter ("roomPreset"), 2);

        untilTheRoomStands();
        hostSets ("left", 0.85f);
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), presets::customId);
        EXPECT_EQ ((int) parameter ("roomPreset"), presets::customId);
        EXPECT_NEAR (parameter ("left"), 0.85f, 1e-6) << "Custom keeps the value";
        EXPECT_TRUE (blockAsksForARoom());

        // Back to the preset's value: the menu stays on Custom, and every
        // change asks for a new room.
        untilTheRoomStands();
        hostSets ("left", 0.8f);
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), presets::customId);
        EXPECT_TRUE (blockAsksForARoom());
    }

    TEST_F (EditorRoomPresets, OpeningTheWindowKeepsTheRoomAndTheNextChangeLeavesThePreset)
    {
        // A state holding Tunnel with a width of its own (a host's change of
        // the width would have chosen Custom: such a state comes from a
        // restore) is restored, and the audio thread has caught up with the
        // room.
        std::vector<std::pair<const char*, float>> saved { { "roomPreset", 12.0f } };
        for (int i = 0; i < presets::valueCount; ++i)
            saved.emplace_back (presets::parameterIDs[i], (float) expectedValuesOf (12)[(size_t) i]);
        saved.emplace_back ("width", 20.0f);
        const auto state = processor_test::stateHolding (saved);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        settleAll();
        untilTheRoomStands();
        const auto room = currentRoom();
        for (const bool hostThread : { false, true })
        {
            SCOPED_TRACE (hostThread ? "built on the host's thread" : "built on the message thread");
            auto& e = hostThread ? openOnHostThread (true) : open();
            waitForScene();
            settleAll();
            expectRoom (room);
            EXPECT_FLOAT_EQ (parameter ("width"), 20.0f);
            EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), 12);
            EXPECT_EQ ((int) parameter ("roomPreset"), 12);
            EXPECT_FALSE (blockAsksForARoom()) << "the room the processor built is the one it holds";
            close();
            EXPECT_TRUE (qev::test::deliverPosted());
        }

        // The room is not Tunnel's: the next change of a room value leaves it.
        auto& e = open();
        untilTheRoomStands();
        hostSets ("left", 0.9f);
        EXPECT_EQ (EditorProbe (e).roomPresetSelector().getSelectedId(), presets::customId);
        EXPECT_EQ ((int) parameter ("roomPreset"), presets::customId);
        EXPECT_FLOAT_EQ (parameter ("width"), 20.0f);
        EXPECT_FLOAT_EQ (parameter ("left"), 0.9f);
        EXPECT_TRUE (blockAsksForARoom());
    }
}
