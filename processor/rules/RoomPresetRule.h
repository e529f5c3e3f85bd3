#pragma once

#include "processor/rules/RoomPresets.h"

namespace qev::rules
{
    /** The room preset ("roomPreset") and the twelve room values it sets, as
        one rule keeps them:
        - a preset chosen (by the host or the user) sets the twelve values of
          its row and is remembered; "Custom" keeps the values as they are and
          remembers them;
        - a room value that comes to differ by 0.01 or more from the values
          remembered, while a preset other than "Custom" is chosen, chooses
          "Custom"; a value moved back later does not choose the preset again.
        A restore leaves the preset and the values as restored (they need not
        match) and remembers the restored preset's row ("Custom": the values
        restored), so that the next change is measured against it.

        One thread at a time; no allocation. */
    class RoomPresetRule
    {
    public:
        using Values = roomPresets::Values;

        RoomPresetRule (int preset, const Values& held) noexcept { restore (preset, held); }

        void restore (int preset, const Values& held) noexcept
        {
            chosen = preset;
            values = held;
            remembered = roomPresets::hasValues (preset) ? roomPresets::table[preset - 1] : held;
        }

        /** The preset with this id was chosen. */
        void presetInput (int id) noexcept
        {
            chosen = id;
            if (roomPresets::hasValues (id))
                values = roomPresets::table[id - 1];
            remembered = values;
        }

        /** Room value `which` (roomPresets::Value) took `value`. */
        void valueInput (int which, double value) noexcept
        {
            if (which < 0 || which >= roomPresets::valueCount)
                return;
            values[(std::size_t) which] = value;
            if (chosen != roomPresets::customId && ! matchesRemembered())
                chosen = roomPresets::customId;
        }

        int preset() const noexcept { return chosen; }
        const Values& roomValues() const noexcept { return values; }

    private:
        bool matchesRemembered() const noexcept
        {
            for (int i = 0; i < roomPresets::valueCount; ++i)
            {
                const double difference = remembered[(std::size_t) i] - values[(std::size_t) i];
                if (! (difference < roomPresets::matchTolerance && -difference < roomPresets::matchTolerance))
                    return false;
            }
            return true;
        }

        int chosen = 1;
        Values values {};
        Values remembered {};
    };
}
