#pragma once

#include "processor/ParameterIDs.h"
#include "processor/rules/BoostBandsRule.h"
#include "processor/rules/ChoiceGroups.h"
#include "processor/rules/RoomPresetRule.h"
#include "processor/rules/SourcePositionRule.h"

#include <array>
#include <cstdint>

namespace qev::rules
{
    /** Every parameter's value in its own units, by index (qev::ids::order). */
    using Model = std::array<float, ids::parameterCount>;

    /** A value the host, the user or a motion path set, as the parameter
        holds it; or the end of a user's gesture on a parameter. */
    struct Input
    {
        enum class Kind : std::uint8_t
        {
            host,      // a host's value, through its edit controller or a process call
            user,      // the window, or another caller on the plug-in's side
            path,      // a motion path's write of "x" or "z"
            gestureEnd // a user's gesture on the parameter ended (value unused)
        };

        int index = -1;
        float value = 0.0f;
        Stretch stretch = 0;
        Kind kind = Kind::host;
    };

    /** What the audio hears of the rules: the source position (unscaled), the
        distance scale it is placed with, the band gains in dB, the twelve
        room values (roomPresets::Value order) that a rebuild and every frame
        read, the quality chosen and the choices a motion path follows (the
        upper tab, the timing): so that what the rules derive is heard whether
        or not it has been written into the parameters yet (an offline render
        runs no writer). */
    struct Heard
    {
        coords::Point position { 0.0f, 0.0f, 2.0f };
        float scale = 1.0f;
        boost::Curve bands {};
        std::array<float, roomPresets::valueCount> room {};
        bool standardQuality = true;
        bool spherical = false, cartesian = true; // the upper tab chosen
        bool motionSync = false;
    };

    /** Every value derived from another parameter, in one place: the two
        coordinate sets, the position kept in the scaled room and its scale on
        the motion tab (SourcePositionRule), the room preset's twelve values
        and "Custom" (RoomPresetRule), the boost curves' bands
        (BoostBandsRule), and the choices of which one at a time is on
        (choiceGroups).

        The model holds what every parameter is to hold: what was restored,
        then each input as given and what the rules derive from it. A
        parameter that holds another value is brought to the model by the one
        writer; a restore derives nothing. One thread at a time; no
        allocation. */
    class ParameterRules
    {
    public:
        /** `quantiser`: what each parameter holds of a value written into it
            (the values the rules derive are held that way). */
        explicit ParameterRules (const Model& held, Quantiser quantiser = {}) noexcept;

        /** Every value as held; nothing derived until the next input. */
        void restore (const Model& held) noexcept;

        /** Takes an input; returns whether a room value that a rebuild reads
            changed (the size, the walls, the late part's shelf, the quality),
            so that the room is built anew. A host's value equal to what the rules hold
            changes nothing (whether the host sends it of its own or hands back
            the plug-in's own write of it, which no host can tell apart). */
        bool apply (const Input& input) noexcept;

        const Model& model() const noexcept { return values; }
        Heard heard() const noexcept;

        /** Whether the rules may derive this parameter's value (and the
            writer write it): the position's six values and its scale, the
            twelve room values and the preset, the ten bands, the members of
            the choice groups. */
        static bool isDerived (int index) noexcept;

    private:
        PositionRoom room() const noexcept;
        SourcePositionRule::Values position() const noexcept;
        RoomPresetRule::Values roomValues() const noexcept;
        BoostBandsRule::Bands bands() const noexcept;

        void takePosition() noexcept;
        void takeRoom() noexcept;
        void takeBands() noexcept;

        /** Turns the member at `index` of its choice group on, the others
            off. */
        void choose (int index) noexcept;

        Quantiser hold;
        Model values {};
        SourcePositionRule positionRule;
        RoomPresetRule presetRule;
        BoostBandsRule bandsRule;
    };
}
