/*
 * Turns each input into the values every parameter is to hold. Apply sends an input to the rule
 * that owns its parameter: the position, the room preset or the boost bands. The take methods then
 * copy that rule's settled values back into the model through the quantiser. Choice groups are
 * applied after that. Apply finally compares the model with its state before the input to say
 * whether the room must be rebuilt. The index constants are found once at compile time from the
 * parameter ids.
 */
#include "processor/rules/ParameterRules.h"

#include <cmath>

namespace qev::rules
{
    namespace
    {
        constexpr int indexOf (const char* id) { return ids::indexOf (id); }

        // Member offsets such as index - xIndex need each triple to sit on consecutive indices,
        // which the static_asserts below check.
        constexpr int xIndex = indexOf (ids::x), yIndex = indexOf (ids::y), zIndex = indexOf (ids::z);
        constexpr int azimuthIndex = indexOf (ids::azimuth), elevationIndex = indexOf (ids::elevation),
                      distanceIndex = indexOf (ids::distance);
        constexpr int scaleIndex = indexOf (ids::distScaler);
        constexpr int widthIndex = indexOf (ids::width), heightIndex = indexOf (ids::height),
                      lengthIndex = indexOf (ids::length);
        constexpr int motionTabIndex = indexOf (ids::motion);
        constexpr int standardQualityIndex = indexOf (ids::standardQuality);
        constexpr int presetIndex = indexOf (ids::roomPreset);
        constexpr int trebleIndex = indexOf (ids::trebleBoost), bassIndex = indexOf (ids::bassBoost);
        constexpr int firstBandIndex = indexOf (ids::eqBand[0]);
        constexpr int bandCount = (int) std::size (ids::eqBand);

        /** The index of each room value, in the presets' order. */
        constexpr int roomValueIndex (int which) { return indexOf (roomPresets::parameterIDs[which]); }

        /** Which room value (roomPresets::Value) a parameter is, or -1. */
        int roomValueOf (int index) noexcept
        {
            // A linear search over the twelve room values; any index that is not one of them gives
            // -1.
            for (int which = 0; which < roomPresets::valueCount; ++which)
                if (roomValueIndex (which) == index)
                    return which;
            return -1;
        }

        static_assert (xIndex + 1 == yIndex && yIndex + 1 == zIndex);
        static_assert (azimuthIndex + 1 == elevationIndex && elevationIndex + 1 == distanceIndex);

        // A value of 0.5 counts as on and 0.49 as off, for switches, tabs and choice members
        // alike.
        bool isOn (float value) noexcept { return value >= 0.5f; }

        bool inRange (int index) noexcept { return index >= 0 && index < ids::parameterCount; }
    }

    // The rules are built from position(), roomValues() and bands(), which read values, so values
    // must be declared before the three rules for it to be set by then.
    ParameterRules::ParameterRules (const Model& held, Quantiser quantiser) noexcept
        : hold (quantiser), values (held), positionRule (position(), quantiser),
          presetRule ((int) std::lround (held[presetIndex]), roomValues()),
          bandsRule (bands(), isOn (held[trebleIndex]), isOn (held[bassIndex]))
    {
    }

    void ParameterRules::restore (const Model& held) noexcept
    {
        values = held;
        positionRule.restore (position());
        // The preset is stored as a float and rounded to an id here, so 17.6 becomes 18
        // ("Custom").
        presetRule.restore ((int) std::lround (held[presetIndex]), roomValues());
        bandsRule.restore (bands(), isOn (held[trebleIndex]), isOn (held[bassIndex]));
    }

    bool ParameterRules::apply (const Input& input) noexcept
    {
        const int index = input.index;
        // An index out of range or a NaN or infinite value is dropped, and the model is left as it
        // was.
        if (! inRange (index) || ! std::isfinite (input.value))
            return false;

        // A gesture's end changes no value itself. When it is on the position or its scale, the
        // position rule settles against the current room and the result is copied back. It never
        // asks for a rebuild.
        if (input.kind == Input::Kind::gestureEnd)
        {
            if (index == xIndex || index == yIndex || index == zIndex || index == scaleIndex)
            {
                positionRule.gestureEnded (room());
                takePosition();
            }
            return false;
        }

        // Only host values are dropped when equal. A user's or a path's equal value still goes
        // through, since it can still change which coordinate set leads.
        if (input.kind == Input::Kind::host && values[(std::size_t) index] == input.value)
            return false;

        // The model before this input is kept, so the rebuild check at the end can compare against
        // it.
        Model before = values;
        // The raw input goes in first. The take calls below may then overwrite it and the other
        // values the rule derives.
        values[(std::size_t) index] = input.value;
        const auto now = input.stretch;

        if (index >= xIndex && index <= zIndex)
        {
            positionRule.cartesianInput (index - xIndex, input.value, now, room(), input.kind == Input::Kind::path);
            takePosition();
        }
        else if (index >= azimuthIndex && index <= distanceIndex)
        {
            // The last argument is true only for a host's input.
            positionRule.sphericalInput (index - azimuthIndex, input.value, now, room(),
                                         input.kind == Input::Kind::host);
            takePosition();
        }
        else if (index == scaleIndex)
        {
            positionRule.scaleInput (input.value, now, room());
            takePosition();
        }
        else if (const int which = roomValueOf (index); which >= 0)
        {
            // The preset rule may switch to "Custom" here. The size may also have changed, so the
            // position rule gets the new room and may move the point before it is copied back.
            presetRule.valueInput (which, input.value);
            takeRoom();
            positionRule.roomInput (room());
            takePosition();
        }
        else if (index == presetIndex)
        {
            presetRule.presetInput ((int) std::lround (input.value));
            takeRoom();
            positionRule.roomInput (room());
            takePosition();
        }
        else if (index == motionTabIndex)
        {
            // Turning the motion tab on changes room(), whose last field is the tab, so the
            // position is checked against the room again. Turning it off leaves the position as it
            // is.
            if (isOn (input.value))
            {
                positionRule.roomInput (room());
                takePosition();
            }
        }
        else if (index == trebleIndex || index == bassIndex)
        {
            bandsRule.switchInput (index == trebleIndex ? 0 : 1, isOn (input.value), now);
            takeBands();
        }
        else if (index >= firstBandIndex && index < firstBandIndex + bandCount)
        {
            bandsRule.bandInput (index - firstBandIndex, input.value, now);
            takeBands();
        }

        // A choice turned on turns the others of its group off; the motion
        // tab chooses the top view and standard quality too.
        if (choiceGroups::groupOf (index) != nullptr && isOn (input.value))
        {
            choose (index);
            if (index == motionTabIndex)
                for (const int chosen : choiceGroups::motionTabChooses)
                    choose (chosen);
        }

        // The room values a rebuild reads (not the reverberant gain, which
        // every frame reads), and the quality, which builds its own room.
        for (int which = 0; which < roomPresets::valueCount; ++which)
        {
            // For example, a change to the reverberant gain alone returns false. A preset that
            // changes the width returns true.
            const auto shaping = (std::size_t) roomValueIndex (which);
            if (which != roomPresets::roomGain && values[shaping] != before[shaping])
                return true;
        }
        return values[standardQualityIndex] != before[standardQualityIndex];
    }

    Heard ParameterRules::heard() const noexcept
    {
        // The position and the bands come from the rules' settled values, not from the model. The
        // model can still hold input that a rule has not yet copied back.
        const auto& p = positionRule.settled();
        Heard h;
        h.position = p.xyz;
        h.scale = p.scale;
        h.bands = bandsRule.settledBands();
        for (int which = 0; which < roomPresets::valueCount; ++which)
            h.room[(std::size_t) which] = values[(std::size_t) roomValueIndex (which)];
        h.standardQuality = isOn (values[standardQualityIndex]);
        h.spherical = isOn (values[(std::size_t) indexOf (ids::spherical)]);
        h.cartesian = isOn (values[(std::size_t) indexOf (ids::cartesian)]);
        h.motionSync = isOn (values[(std::size_t) indexOf (ids::motionSync)]);
        return h;
    }

    bool ParameterRules::isDerived (int index) noexcept
    {
        // The position is covered as one index range, from the scale to the distance.
        return (index >= scaleIndex && index <= distanceIndex) || roomValueOf (index) >= 0 || index == presetIndex
                || (index >= firstBandIndex && index < firstBandIndex + bandCount)
                || choiceGroups::groupOf (index) != nullptr;
    }

    void ParameterRules::choose (int index) noexcept
    {
        const auto* group = choiceGroups::groupOf (index);
        if (group == nullptr)
            return;
        for (int m = 0; m < group->count; ++m)
        {
            const int member = group->members[(std::size_t) m];
            // Every member, the chosen one included, is written through hold, so it reads back
            // exactly as its parameter will hold 1 or 0.
            values[(std::size_t) member] = hold (member, member == index ? 1.0f : 0.0f);
        }
    }

    PositionRoom ParameterRules::room() const noexcept
    {
        // The order here is width, height, length, which differs from the presets' order of width,
        // length, height.
        return { values[widthIndex], values[heightIndex], values[lengthIndex], isOn (values[motionTabIndex]) };
    }

    SourcePositionRule::Values ParameterRules::position() const noexcept
    {
        return { { values[xIndex], values[yIndex], values[zIndex] },
                 { values[azimuthIndex], values[elevationIndex], values[distanceIndex] },
                 values[scaleIndex] };
    }

    RoomPresetRule::Values ParameterRules::roomValues() const noexcept
    {
        RoomPresetRule::Values room {};
        for (int which = 0; which < roomPresets::valueCount; ++which)
            room[(std::size_t) which] = values[(std::size_t) roomValueIndex (which)];
        return room;
    }

    BoostBandsRule::Bands ParameterRules::bands() const noexcept
    {
        BoostBandsRule::Bands gains {};
        for (int band = 0; band < bandCount; ++band)
            gains[(std::size_t) band] = values[(std::size_t) (firstBandIndex + band)];
        return gains;
    }

    void ParameterRules::takePosition() noexcept
    {
        const auto& p = positionRule.settled();
        values[xIndex] = p.xyz.x;
        values[yIndex] = p.xyz.y;
        values[zIndex] = p.xyz.z;
        values[azimuthIndex] = p.spherical.azimuth;
        values[elevationIndex] = p.spherical.elevation;
        values[distanceIndex] = p.spherical.distance;
        values[scaleIndex] = p.scale;
    }

    void ParameterRules::takeRoom() noexcept
    {
        const auto& room = presetRule.roomValues();
        for (int which = 0; which < roomPresets::valueCount; ++which)
        {
            const int index = roomValueIndex (which);
            // Room values are doubles in the preset rule. They are narrowed to float and then held
            // as their parameter will hold them.
            values[(std::size_t) index] = hold (index, (float) room[(std::size_t) which]);
        }
        // The preset is written back every time, because a room value's input may have switched it
        // to "Custom".
        values[presetIndex] = hold (presetIndex, (float) presetRule.preset());
    }

    void ParameterRules::takeBands() noexcept
    {
        const auto& gains = bandsRule.settledBands();
        for (int band = 0; band < bandCount; ++band)
            values[(std::size_t) (firstBandIndex + band)] = hold (firstBandIndex + band, gains[(std::size_t) band]);
    }
}
