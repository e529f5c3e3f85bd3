/*
 * Keeps the source position's Cartesian set and spherical set in agreement inside the room,
 * divided by the distance scale. A LeadingPair records which set last led. Each input method
 * updates the pair and the flags `pathLeads` and `askedStands`, then calls settle. settle clamps
 * the leading set's point into the room, quantises it as the parameters hold it, and sets the
 * other set from the result.
 */
#include "processor/rules/SourcePositionRule.h"

#include <algorithm>
#include <cmath>

namespace qev::rules
{
    namespace
    {
        frame::Triple<double> inDouble (const coords::Point& p) noexcept { return { p.x, p.y, p.z }; }

        /** Two points that differ by no more than single precision's rounding
            of the conversions between the sets. */
        bool samePlace (const coords::Point& a, const coords::Point& b) noexcept
        {
            // Relative tolerance with a floor of 1: for v = 200 the allowed gap is 0.002; for v =
            // 0.3 it is 1e-5.
            auto close = [] (float u, float v)
            { return std::abs ((double) u - (double) v) <= 1.0e-5 * std::max (1.0, std::abs ((double) v)); };
            return close (a.x, b.x) && close (a.y, b.y) && close (a.z, b.z);
        }
    }

    SourcePositionRule::SourcePositionRule (const Values& values, Quantiser quantiser) noexcept
        : hold (quantiser), pair (given (values.xyz), converted (values.spherical)), current (values)
    {
    }

    coords::Point SourcePositionRule::held (const coords::Point& p) const noexcept
    {
        // Each member is quantised by its own parameter's index.
        return { hold (ids::indexOf (ids::x), p.x), hold (ids::indexOf (ids::y), p.y),
                 hold (ids::indexOf (ids::z), p.z) };
    }

    coords::Spherical SourcePositionRule::held (const coords::Spherical& s) const noexcept
    {
        return { hold (ids::indexOf (ids::azimuth), s.azimuth), hold (ids::indexOf (ids::elevation), s.elevation),
                 hold (ids::indexOf (ids::distance), s.distance) };
    }

    void SourcePositionRule::restore (const Values& values) noexcept
    {
        // Both flags are cleared so that no earlier path or asked values carry past the restore.
        pair.restore (given (values.xyz), converted (values.spherical));
        current = values;
        pathLeads = false;
        askedStands = false;
    }

    void SourcePositionRule::cartesianInput (int axis, float value, Stretch now, const PositionRoom& room,
                                             bool fromPath) noexcept
    {
        // An axis outside 0 to 2 is ignored, with nothing changed.
        if (axis < 0 || axis > 2)
            return;
        // The last argument is `!fromPath`, so a path's write is told apart from a user's or
        // host's input.
        pair.givenInput ((std::size_t) axis, value, now, given (current.xyz), converted (current.spherical),
                         ! fromPath);
        // Read by settle to decide whether the spherical set follows a point that the room moved.
        pathLeads = fromPath;
        askedStands = false;
        settle (room);
    }

    void SourcePositionRule::sphericalInput (int member, float value, Stretch now, const PositionRoom& room,
                                             bool fromHost) noexcept
    {
        if (member < 0 || member > 2)
            return;
        // A host's value joins what earlier spherical inputs asked for, not the clamped values
        // current shows.
        const auto joined = fromHost && askedStands ? asked : current.spherical;
        pair.convertedInput ((std::size_t) member, value, now, given (current.xyz), converted (joined));
        // Kept as asked, before settle clamps, for the next host input to join.
        asked = spherical (pair.converted());
        askedStands = true;
        pathLeads = false;
        settle (room);
    }

    void SourcePositionRule::scaleInput (float value, Stretch now, const PositionRoom& room) noexcept
    {
        current.scale = value;
        // x, y, z come anew from the spherical set for the new scale; not
        // where x, y or z changed in this same stretch (a host setting every
        // value in turn), whose values are taken as they are.
        if (! pair.givenChangedIn (now))
        {
            pair.convertedTakesLead (now, given (current.xyz), converted (current.spherical));
            pathLeads = false;
        }
        askedStands = false;
        settle (room);
    }

    void SourcePositionRule::roomInput (const PositionRoom& room) noexcept { settle (room); }

    void SourcePositionRule::gestureEnded (const PositionRoom& room) noexcept
    {
        // Pushed out, then quantised; an unchanged point returns without settling.
        const auto pushed = held (coords::pushedToMinimumDistance (current.xyz, coords::usableScale (current.scale),
                                                                   coords::minimumScaledDistance));
        if (pushed == current.xyz)
            return;
        // The pushed point leads, and the spherical set follows it.
        pair.givenTakesLead (given (pushed), true);
        pathLeads = false;
        askedStands = false;
        settle (room);
    }

    coords::Spherical SourcePositionRule::followed (const coords::Point& kept) const noexcept
    {
        const auto& standing = current.spherical;
        // Keeps the standing set when its image already matches, so round trips never drift by
        // rounding.
        if (samePlace (coords::cartesianFromSpherical (standing), kept))
            return standing;
        return held (coords::sphericalFromCartesian (kept, standing.azimuth));
    }

    void SourcePositionRule::settle (const PositionRoom& room) noexcept
    {
        // The motion tab works at scale 1.
        if (room.motionTab)
            current.scale = hold (ids::indexOf (ids::distScaler), 1.0f);
        // The half-extents of the room once divided by the usable scale.
        const auto half = coords::halfRoom (room.width, room.height, room.length, coords::usableScale (current.scale));
        auto keptInRoom = [this, &half] (const coords::Point& p)
        {
            // Clamped in double precision, then rounded to float and quantised like the
            // parameters.
            const auto kept = coords::clampedIntoRoom (inDouble (p), half);
            return held (coords::Point { (float) kept.x, (float) kept.y, (float) kept.z });
        };

        if (pair.convertedLeads())
        {
            const auto own = spherical (pair.converted());
            const auto image = held (coords::cartesianFromSpherical (own));
            const auto kept = keptInRoom (image);
            current.xyz = kept;
            // Unclamped: the spherical set stays exactly as asked.
            if (kept == image)
            {
                current.spherical = own;
                return;
            }
            // The room moved the point: from here on both sets describe
            // where it went.
            current.spherical = held (coords::sphericalFromCartesian (kept, own.azimuth));
            // The moved point now leads, so later settles start from where the room put it.
            pair.givenTakesLead (given (kept), true);
            return;
        }

        // Moved into the room, the point is followed by the spherical set too,
        // unless a motion path put it there.
        const auto own = point (pair.given());
        const auto kept = keptInRoom (own);
        if (! (kept == own))
            pair.givenTakesLead (given (kept), pair.following() || ! pathLeads);
        // Without following, the spherical set stays as the pair holds it.
        current.spherical = pair.following() ? followed (kept) : spherical (pair.converted());
        current.xyz = kept;
    }
}
