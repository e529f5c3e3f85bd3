// The room presets: each of the 23 rooms sets its twelve values and asks for
// a rebuild; "Custom" keeps the values; a room value that leaves the chosen
// preset switches the menu to "Custom"; opening the window shows the saved
// preset and keeps the room it opens over.

#include "EditorTestFixture.h"

#include "editor/RoomPresets.h"

namespace
{
    namespace presets = qev::roomPresets;
    using Editor = VstpluginAudioProcessorEditor;

    class EditorRoomPresets : public qev::test::EditorFixture
    {
    protected:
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
            hear of it as of a click. */
        void choose (Editor& e, int id)
        {
            e.roomPresetSelector.setSelectedId (id, juce::sendNotificationSync);
            qev::test::pump (100);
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
            processor->fadeState = 2;
            choose (e, id);
            expectRoom (presets::table[id - 1]);
            EXPECT_EQ (processor->fadeState.load(), 0) << "a rebuild is requested";
            EXPECT_EQ ((int) parameter ("roomPreset"), id);
            EXPECT_EQ (e.lastRoomPresetId, id);
            EXPECT_EQ (e.roomPresetSelector.getSelectedId(), id) << "the room's own writes leave the preset chosen";
            ASSERT_EQ (e.roomPresetValues.size(), presets::valueCount);
            for (int i = 0; i < presets::valueCount; ++i)
                EXPECT_EQ (e.roomPresetValues[i], presets::table[id - 1][(size_t) i]);
        }
    }

    TEST_F (EditorRoomPresets, CustomKeepsTheValuesAndNothingSelectedChangesNothing)
    {
        auto& e = open();
        choose (e, 2);
        const auto bathroom = currentRoom();

        processor->fadeState = 2;
        choose (e, presets::customId);
        expectRoom (bathroom);
        EXPECT_EQ (e.lastRoomPresetId, presets::customId);
        EXPECT_EQ (processor->fadeState.load(), 0) << "the processor's preset is not yet Custom";

        choose (e, 1);
        processor->fadeState = 2;
        e.roomPresetSelector.setSelectedId (0, juce::sendNotificationSync);
        qev::test::pump (100);
        EXPECT_EQ (e.lastRoomPresetId, 0);
        expectRoom (presets::table[0]);
        EXPECT_EQ (processor->fadeState.load(), 2);
    }

    TEST_F (EditorRoomPresets, ARoomValueLeavingThePresetSwitchesToCustom)
    {
        auto& e = open();
        choose (e, 2); // Bathroom: the left wall at 0.8

        // A change below the tolerance keeps the preset. (The room values
        // keep to 0.01 steps: 0.804 is stored as the preset's own 0.8.)
        setParameter ("left", 0.804f);
        qev::test::pump (200);
        EXPECT_EQ (e.roomPresetSelector.getSelectedId(), 2);
        EXPECT_EQ ((int) parameter ("roomPreset"), 2);

        processor->fadeState = 2;
        setParameter ("left", 0.85f);
        qev::test::pump (200);
        EXPECT_EQ (e.roomPresetSelector.getSelectedId(), presets::customId);
        EXPECT_EQ ((int) parameter ("roomPreset"), presets::customId);
        EXPECT_NEAR (parameter ("left"), 0.85f, 1e-6) << "Custom keeps the value";
        EXPECT_EQ (processor->fadeState.load(), 0);

        // Back to the preset's value: the menu stays on Custom, and every
        // change asks for a new room.
        processor->fadeState = 2;
        setParameter ("left", 0.8f);
        qev::test::pump (200);
        EXPECT_EQ (e.roomPresetSelector.getSelectedId(), presets::customId);
        EXPECT_EQ (processor->fadeState.load(), 0);
    }

    TEST_F (EditorRoomPresets, OpeningTheWindowKeepsTheRoomAndTheNextChangeLeavesThePreset)
    {
        // Tunnel saved; the host changed the width while the window was
        // closed, and the audio thread has caught up with the room.
        setParameter ("roomPreset", 12.0f);
        setParameter ("width", 20.0f);
        processor->roomPresetIndex = 12;
        processor->fadeState = 2;
        const auto room = currentRoom();
        for (const bool hostThread : { false, true })
        {
            SCOPED_TRACE (hostThread ? "built on the host's thread" : "built on the message thread");
            auto& e = hostThread ? openOnHostThread (true) : open();
            qev::test::pump (200);
            expectRoom (room);
            EXPECT_FLOAT_EQ (parameter ("width"), 20.0f);
            EXPECT_EQ (e.roomPresetSelector.getSelectedId(), 12);
            EXPECT_EQ ((int) parameter ("roomPreset"), 12);
            EXPECT_EQ (processor->fadeState.load(), 2) << "the room the processor built is the one it holds";
            close();
            qev::test::pump (50);
        }

        // The room is not Tunnel's: the next change of a room value leaves it.
        auto& e = open();
        setParameter ("left", 0.9f);
        qev::test::pump (200);
        EXPECT_EQ (e.roomPresetSelector.getSelectedId(), presets::customId);
        EXPECT_EQ ((int) parameter ("roomPreset"), presets::customId);
        EXPECT_FLOAT_EQ (parameter ("width"), 20.0f);
        EXPECT_FLOAT_EQ (parameter ("left"), 0.9f);
        EXPECT_EQ (processor->fadeState.load(), 0);
    }
}
