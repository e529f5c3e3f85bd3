#pragma once

#include "processor/ParameterIDs.h"
#include "processor/rules/LeadingPair.h"
#include "processor/rules/Quantiser.h"
#include "shared/SourceCoordinates.h"

namespace qev::rules
{
    /** What the source position is kept in: the room as the size parameters
        hold it, and whether the window's tabs stand on the motion tab (which
        works at distance scale 1). */
    struct PositionRoom
    {
        double width = 12.0, height = 8.0, length = 18.0;
        bool motionTab = false;
    };

    /** The source position's parameters as one rule keeps them: "x", "y",
        "z" (given) and "azimuth", "elevation", "distance" (converted), which
        of the two sets leads (LeadingPair), the position kept inside the room
        divided by the distance scale, and the scale itself ("distScaler").

        After every input both sets describe one point, inside the scaled
        room (coords::clampedIntoRoom), which is what is heard:
        - x, y or z changed: the point is x, y, z kept in the room; the
          spherical set follows it (not for a motion path's writes, which
          leave the spherical set as it stands);
        - azimuth, elevation or distance changed: the point is the spherical
          set's image kept in the room; where the room moved it, the
          spherical set follows the point it moved to (so the distance never
          reaches past the wall along the point's direction). A user's turn
          of one dial joins the other two as they stand; a host's value joins
          the values the spherical inputs asked for since the point was last
          placed otherwise, before the room moved them, so that a host that
          automates several of the three names one point whatever order it
          sends them in and whether or not it repeats those that did not
          change (the clamped values the set shows are never taken for the
          host's own);
        - the distance scale changed: x, y, z are derived anew from the
          spherical set for the new scale, kept in the new room;
        - the room changed: the point is kept in the new room, and where it
          moved, the spherical set follows it (not a motion path's point);
        - a user's gesture on x, y, z or the scale ended: a point that lies
          closer to the listener than 1 m after scaling moves out along its
          direction, both sets following;
        - on the motion tab every input of these also brings the scale to 1.
        A restore leaves every value as restored, the two sets too where they
        disagree, until the next input.

        Single precision, as the parameters hold their values. One thread at
        a time; no allocation. */
    class SourcePositionRule
    {
    public:
        struct Values
        {
            coords::Point xyz;
            coords::Spherical spherical;
            float scale = 1.0f;
        };

        /** `quantiser`: what the position's parameters hold of the values the
            rule derives (by the parameters' indices, qev::ids::order). */
        explicit SourcePositionRule (const Values& held, Quantiser quantiser = {}) noexcept;

        /** Every value as restored; x, y, z lead and the spherical set stays
            as it is. */
        void restore (const Values& held) noexcept;

        /** `axis` 0, 1, 2 of x, y, z took `value`; `fromPath`: a motion
            path's write, which the spherical set does not follow. */
        void cartesianInput (int axis, float value, Stretch now, const PositionRoom& room, bool fromPath) noexcept;

        /** Member 0, 1, 2 of azimuth, elevation, distance took `value`;
            `fromHost`: the host's value (see the class notes). */
        void sphericalInput (int member, float value, Stretch now, const PositionRoom& room, bool fromHost) noexcept;

        /** The distance scale took `value`. */
        void scaleInput (float value, Stretch now, const PositionRoom& room) noexcept;

        /** The room's size or the tab shown changed. */
        void roomInput (const PositionRoom& room) noexcept;

        /** A user's gesture on x, y, z or the distance scale ended. */
        void gestureEnded (const PositionRoom& room) noexcept;

        /** What the position's parameters are to hold, and the position heard
            (unscaled: xyz; times scale as the audio places it). */
        const Values& settled() const noexcept { return current; }

    private:
        using Pair = LeadingPair<3, 3>;

        void settle (const PositionRoom& room) noexcept;

        /** The spherical set that follows the point `kept`: the one that
            stands while its image is that point already (so that converting
            back and forth never moves a value by rounding alone), else the
            point's own direction and distance. */
        coords::Spherical followed (const coords::Point& kept) const noexcept;

        /** A derived point and spherical set as their parameters hold them. */
        coords::Point held (const coords::Point& p) const noexcept;
        coords::Spherical held (const coords::Spherical& s) const noexcept;

        static Pair::Given given (const coords::Point& p) noexcept { return { p.x, p.y, p.z }; }
        static Pair::Converted converted (const coords::Spherical& s) noexcept
        {
            return { s.azimuth, s.elevation, s.distance };
        }
        static coords::Point point (const Pair::Given& g) noexcept { return { g[0], g[1], g[2] }; }
        static coords::Spherical spherical (const Pair::Converted& c) noexcept { return { c[0], c[1], c[2] }; }

        Quantiser hold;
        Pair pair;
        Values current;

        /** The given set leads with a motion path's values: the room may move
            them without the spherical set following. */
        bool pathLeads = false;

        /** What the spherical inputs asked for, before the room moved the
            point; stands until the point is placed otherwise (x, y, z, the
            scale, a push-out, a restore). */
        coords::Spherical asked;
        bool askedStands = false;
    };
}
