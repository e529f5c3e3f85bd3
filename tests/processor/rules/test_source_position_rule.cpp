// SourcePositionRule: the two coordinate sets after each input, the point
// kept in the scaled room, the scale on the motion tab, the push-out at a
// gesture's end, a restore, and values held as the parameters hold them.
// Every expectation is worked by hand (the numbers in the comments).

#include "processor/rules/SourcePositionRule.h"
#include "rules_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using qev::coords::Point;
    using qev::coords::Spherical;
    using qev::rules::PositionRoom;
    using qev::rules::SourcePositionRule;
    using Values = SourcePositionRule::Values;

    // Absolute tolerance for every EXPECT_NEAR below. It allows for float rounding in the rule and
    // for the hand-worked expectations, which are written to about five or six significant digits.
    constexpr double tolerance = 2.0e-4;

    /** A 12 m wide, 8 m high, 18 m long room: half extents 6, 4, 9. */
    constexpr PositionRoom factoryRoom { 12.0, 8.0, 18.0, false };

    /** A fresh instance's position: 2 m ahead, both sets agreeing. */
    constexpr Values fresh { { 0.0f, 0.0f, 2.0f }, { 0.0f, 0.0f, 2.0f }, 1.0f };

    /** Drives one rule, each input in a stretch of its own unless asked. */
    struct Driver
    {
        // The rule starts from the given values. A default-constructed Quantiser is passed unless
        // a test wants held values snapped, as the hundredths test does.
        explicit Driver (const Values& start = fresh, qev::rules::Quantiser q = {}) : rule (start, q) {}

        // Sends an x, y or z value with the last argument false. With sameStretch the input reuses
        // the current stretch number, so several axes can arrive in one stretch, as the x, y, z in
        // one block case needs.
        Driver& cartesian (int axis, float v, bool sameStretch = false)
        {
            rule.cartesianInput (axis, v, next (sameStretch), room, false);
            return *this;
        }
        // The same cartesian input with the last argument true. The path tests show that a point
        // placed this way is kept in the room without the spherical set following.
        Driver& path (int axis, float v)
        {
            rule.cartesianInput (axis, v, next (false), room, true);
            return *this;
        }
        // Sends a spherical member as the host's (last argument true). userTurns below sends the
        // same with false, which the cases treat as the user turning a dial of the set as shown.
        Driver& spherical (int member, float v, bool sameStretch = false)
        {
            rule.sphericalInput (member, v, next (sameStretch), room, true);
            return *this;
        }
        Driver& userTurns (int member, float v)
        {
            rule.sphericalInput (member, v, next (false), room, false);
            return *this;
        }
        // Scale input in the current room. The scaled room's half extents are the room's halves
        // divided by the scale, e.g. (6, 4, 9) / 3 = (2, 1.3333, 3).
        Driver& scale (float v, bool sameStretch = false)
        {
            rule.scaleInput (v, next (sameStretch), room);
            return *this;
        }
        // The room is stored before the rule is told, so every later input carries the new room
        // too.
        Driver& roomIs (const PositionRoom& r)
        {
            room = r;
            rule.roomInput (room);
            return *this;
        }
        // Ends a gesture in the current room. The gesture tests show points closer than 1 / scale
        // being pushed out here.
        Driver& gestureEnds()
        {
            rule.gestureEnded (room);
            return *this;
        }

        // Each new stretch steps the counter by 2 from its start at 10. A sameStretch input gets
        // the current number unchanged: a first input gets 12, a following sameStretch input 12
        // again, the next plain input 14.
        qev::rules::Stretch next (bool sameStretch)
        {
            if (! sameStretch)
                stretch += 2;
            return stretch;
        }

        // Returns a reference to the rule's settled values, so callers read it afresh after each
        // input.
        const Values& now() const { return rule.settled(); }

        SourcePositionRule rule;
        // The room every input is sent with. Tests that set it directly, not through roomIs, leave
        // the rule unaware of it until the next input.
        PositionRoom room = factoryRoom;
        qev::rules::Stretch stretch = 10;
    };

    // Enumerator values 0, 1, 2 are what the rule receives as the axis index.
    enum Axis
    {
        x,
        y,
        z
    };
    // Enumerator values 0, 1, 2 are what the rule receives as the spherical member index.
    enum Member
    {
        azimuth,
        elevation,
        distance
    };

    void expectPoint (const Point& got, const Point& want, const char* what = "x, y, z")
    {
        // Labels the three component checks so a failure names which comparison it came from.
        SCOPED_TRACE (what);
        EXPECT_NEAR (got.x, want.x, tolerance);
        EXPECT_NEAR (got.y, want.y, tolerance);
        EXPECT_NEAR (got.z, want.z, tolerance);
    }

    void expectSpherical (const Spherical& got, const Spherical& want)
    {
        SCOPED_TRACE ("azimuth, elevation, distance");
        EXPECT_NEAR (got.azimuth, want.azimuth, tolerance);
        EXPECT_NEAR (got.elevation, want.elevation, tolerance);
        EXPECT_NEAR (got.distance, want.distance, tolerance);
    }

    /** The point a spherical set names, by the standard library in double. */
    Point pointOf (const Spherical& s)
    {
        using rules_test::radians;
        // Azimuth turns from +z towards +x and elevation lifts towards +y; t is the horizontal
        // distance. For example (90, 0, 2) gives t = 2 and the point (2, 0, 0). This is worked in
        // double, apart from the rule's own float maths.
        const double t = std::cos (radians (s.elevation)) * s.distance;
        return { (float) (std::sin (radians (s.azimuth)) * t), (float) (std::sin (radians (s.elevation)) * s.distance),
                 (float) (std::cos (radians (s.azimuth)) * t) };
    }

    /** After an input both sets name one point. */
    void expectOnePoint (const Values& v)
    {
        SCOPED_TRACE ("both sets name one point");
        // Compares the rule's x, y, z with the point its spherical set names, within the same
        // tolerance, so the two sets cannot drift apart unnoticed.
        expectPoint (pointOf (v.spherical), v.xyz);
    }
}

// Each case starts from a fresh instance (2 m ahead, factory room, scale 1), runs its inputs, then
// checks both sets, the scale and that the sets agree.
TEST (SourcePositionRule, TheExamplesOfTheIssues)
{
    struct Case
    {
        const char* what;
        std::function<void (Driver&)> inputs;
        Point xyz;
        Spherical spherical;
        float scale;
    };
    const std::vector<Case> cases {
        // (0, 10 sin 60 = 8.66, 10 cos 60 = 5) past the ceiling at 4: (0, 4, 5);
        // elevation atan (4 / 5) = 38.6598, distance sqrt (41) = 6.40312.
        { "12 x 18 x 8, elevation 60, distance 10: held below the ceiling",
          [] (Driver& d) { d.spherical (azimuth, 0.0f).spherical (elevation, 60.0f).spherical (distance, 10.0f); },
          { 0.0f, 4.0f, 5.0f },
          { 0.0f, 38.65981f, 6.403124f },
          1.0f },
        // (12 cos 45, 12 sin 45, 0) = (8.49, 8.49, 0) -> (6, 4, 0): elevation
        // atan (4 / 6) = 33.6901, distance sqrt (52) = 7.21110.
        { "azimuth 90, elevation 45, distance 12",
          [] (Driver& d) { d.spherical (azimuth, 90.0f).spherical (elevation, 45.0f).spherical (distance, 12.0f); },
          { 6.0f, 4.0f, 0.0f },
          { 90.0f, 33.69007f, 7.211103f },
          1.0f },
        // The host's point is now (-30, 45, 12): (-12 cos 45 sin 30, 12 sin 45,
        // 12 cos 45 cos 30) = (-4.2426, 8.4853, 7.3485), y held at 4:
        // elevation atan (4 / sqrt (18 + 54)) = 25.2394, distance sqrt (88).
        { "then the host's azimuth -30",
          [] (Driver& d)
          {
              d.spherical (azimuth, 90.0f).spherical (elevation, 45.0f).spherical (distance, 12.0f);
              // The host's azimuth joins the host's own earlier elevation 45 and distance 12, not
              // the held values shown after the ceiling moved the point.
              d.spherical (azimuth, -30.0f);
          },
          { -4.242641f, 4.0f, 7.348469f },
          { -30.0f, 25.23940f, 9.380832f },
          1.0f },
        // The user turns the azimuth dial of the set as shown (-30, 33.69,
        // 7.2111): the horizontal distance 7.2111 cos 33.69 = 6 gives
        // (6 sin -30, 4, 6 cos -30).
        { "then the user's azimuth -30",
          [] (Driver& d)
          {
              d.spherical (azimuth, 90.0f).spherical (elevation, 45.0f).spherical (distance, 12.0f);
              // The user's turn applies to the set as shown, (90, 33.69, 7.2111), so the elevation
              // and distance the ceiling produced are kept.
              d.userTurns (azimuth, -30.0f);
          },
          { -3.0f, 4.0f, 5.196152f },
          { -30.0f, 33.69007f, 7.211103f },
          1.0f },
        // After the user's turn the host's distance 12 joins what the user
        // left, (-30, 33.69): (-12 cos 33.69 sin 30, 12 sin 33.69, ...) =
        // (-4.9923, 6.6564, 8.6469), y held at 4: distance
        // sqrt (24.923 + 16 + 74.769) = 10.7560, elevation asin (4 / 10.756) = 21.8319.
        { "the user's azimuth -30, then the host's distance 12 again",
          [] (Driver& d)
          {
              d.spherical (azimuth, 90.0f).spherical (elevation, 45.0f).spherical (distance, 12.0f);
              // This host distance follows a user turn, so it joins the azimuth and elevation the
              // user left, not the host's earlier 45.
              d.userTurns (azimuth, -30.0f).spherical (distance, 12.0f);
          },
          { -4.992302f, 4.0f, 8.646920f },
          { -30.0f, 21.83187f, 10.75604f },
          1.0f },
        // Scale 3: half room (2, 1.3333, 3): z 4 -> 3.
        { "z 4, then scale 3",
          [] (Driver& d) { d.cartesian (z, 4.0f).scale (3.0f); },
          { 0.0f, 0.0f, 3.0f },
          { 0.0f, 0.0f, 3.0f },
          3.0f },
        // (0, 3 sin 30, 3 cos 30) = (0, 1.5, 2.598) -> y 4 / 3: elevation
        // atan (1.3333 / 2.5981) = 27.1669, distance sqrt (1.7778 + 6.75) = 2.92024.
        { "z 4, scale 3, then elevation 30",
          [] (Driver& d) { d.cartesian (z, 4.0f).scale (3.0f).spherical (elevation, 30.0f); },
          { 0.0f, 1.333333f, 2.598076f },
          { 0.0f, 27.16691f, 2.920236f },
          3.0f },
        // x 6 of the 12 m: azimuth atan (6 / 2) = 71.5651, distance sqrt (40).
        { "x 40 in a 12 m wide room",
          [] (Driver& d) { d.cartesian (x, 40.0f); },
          { 6.0f, 0.0f, 2.0f },
          { 71.56505f, 0.0f, 6.324555f },
          1.0f },
        // x, y, z (2.5, 0, 1): azimuth atan (2.5) = 68.1986, distance
        // sqrt (7.25) = 2.69258; then distance 2: 2 / 2.69258 * (2.5, 0, 1).
        { "azimuth -60, distance 3; then x 2.5, y 0, z 1 in one stretch; then distance 2",
          [] (Driver& d)
          {
              d.spherical (azimuth, -60.0f).spherical (distance, 3.0f);
              // The last two inputs pass sameStretch, so x, y and z arrive in one stretch.
              // Together they name (2.5, 0, 1), which replaces the earlier spherical set.
              d.cartesian (x, 2.5f).cartesian (y, 0.0f, true).cartesian (z, 1.0f, true);
              // The distance scales the point along its direction: factor 2 / 2.69258 = 0.74278
              // gives (1.85695, 0, 0.74278).
              d.spherical (distance, 2.0f);
          },
          { 1.856953f, 0.0f, 0.742781f },
          { 68.19859f, 0.0f, 2.0f },
          1.0f },
        { "the same with x, y, z in stretches of their own",
          [] (Driver& d)
          {
              d.spherical (azimuth, -60.0f).spherical (distance, 3.0f);
              // Each axis arrives in its own stretch here; the expected values are the same as
              // with one stretch.
              d.cartesian (x, 2.5f).cartesian (y, 0.0f).cartesian (z, 1.0f);
              d.spherical (distance, 2.0f);
          },
          { 1.856953f, 0.0f, 0.742781f },
          { 68.19859f, 0.0f, 2.0f },
          1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new Driver per case, so no rule state passes from one case to the next.
        Driver d;
        c.inputs (d);
        expectPoint (d.now().xyz, c.xyz);
        expectSpherical (d.now().spherical, c.spherical);
        // Compared exactly: every expected scale is either the factory 1 or the value the case
        // sends.
        EXPECT_EQ (d.now().scale, c.scale);
        expectOnePoint (d.now());
    }
}

TEST (SourcePositionRule, AHostsSphericalValuesNameOnePointInWhateverOrderAndHoweverOftenTheyCome)
{
    // Azimuth -90, distance 8 in the 12 m wide room is held at x -6; then
    // elevation 80: the host's point (-90, 80, 8) = (-1.3892, 7.8785, 0), y held
    // at 4 - whether or not the host sends distance 8 again, before or after
    // the elevation, in its block or in the next. Worked: elevation
    // atan (4 / 1.3892) = 70.8481, distance sqrt (1.9298 + 16) = 4.23436.
    const Point want { -1.389185f, 4.0f, 0.0f };
    // The host's elevation 80 joins the host's distance 8, not the displayed 6. This is why the
    // result differs from what the held set would give.
    const Spherical wantSpherical { -90.0f, 70.84807f, 4.234364f };
    const std::vector<std::pair<const char*, std::function<void (Driver&)>>> sequences {
        { "elevation alone", [] (Driver& d) { d.spherical (elevation, 80.0f); } },
        { "elevation, then distance in its block",
          [] (Driver& d) { d.spherical (elevation, 80.0f).spherical (distance, 8.0f, true); } },
        { "distance, then elevation in its block",
          [] (Driver& d) { d.spherical (distance, 8.0f).spherical (elevation, 80.0f, true); } },
        { "elevation, then every value again in each of three blocks",
          [] (Driver& d)
          {
              d.spherical (elevation, 80.0f);
              // Each block's first input opens a new stretch and the next two share it, repeating
              // the same host values three times.
              for (int block = 0; block < 3; ++block)
                  d.spherical (azimuth, -90.0f).spherical (distance, 8.0f, true).spherical (elevation, 80.0f, true);
          } },
        { "distance again, elevation, distance again",
          [] (Driver& d) { d.spherical (distance, 8.0f).spherical (elevation, 80.0f).spherical (distance, 8.0f); } },
        { "the room widens and narrows between: the host's values still stand",
          [] (Driver& d)
          {
              // Widening to 20 m (half width 10) and back to 12 m changes nothing the host asked
              // for; the elevation still joins azimuth -90, distance 8.
              d.roomIs ({ 20.0, 8.0, 18.0, false }).roomIs (factoryRoom);
              d.spherical (elevation, 80.0f);
          } },
    };
    for (const auto& [what, sequence] : sequences)
    {
        SCOPED_TRACE (what);
        Driver d;
        // The shared start: azimuth -90, distance 8 lies at x -8, past the half width 6. It is
        // held at x -6, so the displayed distance is 6.
        d.spherical (azimuth, -90.0f).spherical (distance, 8.0f);
        expectPoint (d.now().xyz, { -6.0f, 0.0f, 0.0f }, "distance 8 held at the wall");
        expectSpherical (d.now().spherical, { -90.0f, 0.0f, 6.0f });
        sequence (d);
        expectPoint (d.now().xyz, want);
        expectSpherical (d.now().spherical, wantSpherical);
        expectOnePoint (d.now());
    }

    // What places the point otherwise ends what the host asked for: after x,
    // y, z, the scale or a restore, the host's elevation joins the values shown.
    const std::vector<std::pair<const char*, std::function<void (Driver&)>>> placedOtherwise {
        { "x, y, z", [] (Driver& d) { d.cartesian (x, -6.0f); } },
        { "the scale", [] (Driver& d) { d.scale (1.0f); } },
        { "a restore", [] (Driver& d) { d.rule.restore (d.now()); } },
    };
    // Each placing ends the host's pending request. The later host elevation 30 then joins the
    // shown (-90, 0, 6), not the host's distance 8.
    for (const auto& [what, placing] : placedOtherwise)
    {
        SCOPED_TRACE (what);
        Driver d;
        d.spherical (azimuth, -90.0f).spherical (distance, 8.0f);
        placing (d);
        // (-90, 30, 6) is (-5.196, 3, 0), inside the 6 m half width and 4 m half height, so
        // nothing is held.
        d.spherical (elevation, 30.0f);
        // (-90, 30, 6) = (-5.1962, 3, 0): inside the room, as named.
        expectPoint (d.now().xyz, { -5.196152f, 3.0f, 0.0f });
        expectSpherical (d.now().spherical, { -90.0f, 30.0f, 6.0f });
    }
}

TEST (SourcePositionRule, ARestoreStandsUntilTheRoomMovesThePoint)
{
    struct Case
    {
        const char* what;
        Values restored;
        PositionRoom room;
        Point xyz;
        Spherical spherical;
    };
    // Half extents at scale s are room / 2 / s. Length 6 gives 3, so z 4 becomes 3. The Bathroom's
    // length 6.4 gives 3.2. Width 6 gives 3, so x 5 becomes 3, and azimuth becomes 90 since the
    // point lies to the right. Length 10 at scale 2 gives 5 / 2 = 2.5.
    const std::vector<Case> cases {
        { "x 0, y 0, z 4 on the spherical tab, then length 6: z 3, distance 3",
          { { 0.0f, 0.0f, 4.0f }, { 0.0f, 0.0f, 2.0f }, 1.0f },
          { 12.0, 8.0, 6.0, false },
          { 0.0f, 0.0f, 3.0f },
          { 0.0f, 0.0f, 3.0f } },
        { "z 8, then the Bathroom (4 x 6.4 x 2.5): z 3.2, distance 3.2",
          { { 0.0f, 0.0f, 8.0f }, { 0.0f, 0.0f, 2.0f }, 1.0f },
          { 4.0, 2.5, 6.4, false },
          { 0.0f, 0.0f, 3.2f },
          { 0.0f, 0.0f, 3.2f } },
        { "x 5 with a spherical set 2 m ahead, then width 6: both sets name x 3",
          { { 5.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 2.0f }, 1.0f },
          { 6.0, 8.0, 18.0, false },
          { 3.0f, 0.0f, 0.0f },
          { 90.0f, 0.0f, 3.0f } },
        { "scale 2 restored with z 6: length 10 keeps it at 2.5",
          { { 0.0f, 0.0f, 6.0f }, { 0.0f, 0.0f, 6.0f }, 2.0f },
          { 12.0, 8.0, 10.0, false },
          { 0.0f, 0.0f, 2.5f },
          { 0.0f, 0.0f, 2.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Driver d (fresh);
        // Restore takes both sets as given, even when they disagree, as the first two cases' sets
        // do.
        d.rule.restore (c.restored);
        expectPoint (d.now().xyz, c.restored.xyz, "as restored");
        expectSpherical (d.now().spherical, c.restored.spherical);
        // The room change moves the restored x, y, z point. The spherical set is then rebuilt from
        // the moved point, so both sets agree afterwards.
        d.roomIs (c.room);
        expectPoint (d.now().xyz, c.xyz);
        expectSpherical (d.now().spherical, c.spherical);
        expectOnePoint (d.now());
    }
}

TEST (SourcePositionRule, ARoomThatDoesNotMoveTheRestoredPointLeavesBothSetsAsRestored)
{
    // The sets disagree on purpose: the spherical set names a different point from x, y, z.
    const Values restored { { 1.0f, 0.5f, 4.0f }, { -120.0f, 10.0f, 3.0f }, 1.0f };
    Driver d;
    d.rule.restore (restored);
    // Width 11 gives half width 5.5, which still holds x 1, y 0.5, z 4. Since nothing moves, both
    // disagreeing sets stay exactly as restored.
    d.roomIs ({ 11.0, 8.0, 18.0, false });
    expectPoint (d.now().xyz, restored.xyz);
    expectSpherical (d.now().spherical, restored.spherical);
}

TEST (SourcePositionRule, ANewScaleDerivesXYZFromTheSphericalSet)
{
    struct Case
    {
        const char* what;
        Values restored;
        std::function<void (Driver&)> inputs;
        Point xyz;
        Spherical spherical;
    };
    // At scale 2 the half room is (3, 2, 4.5). In the third case x, y, z (1, 0, 2) gives azimuth
    // atan (1 / 2) = 26.565 and distance sqrt (5) = 2.23607.
    const std::vector<Case> cases {
        // Half room at scale 2: (3, 2, 4.5).
        { "restored sets that disagree: the spherical set's point (90, 0, 2) = (2, 0, 0) is taken",
          { { 0.0f, 0.0f, 4.0f }, { 90.0f, 0.0f, 2.0f }, 1.0f },
          [] (Driver& d) { d.scale (2.0f); },
          { 2.0f, 0.0f, 0.0f },
          { 90.0f, 0.0f, 2.0f } },
        { "the spherical set's point 8 ahead past the scaled room: z 4.5, the spherical set follows",
          { { 0.0f, 0.0f, 8.0f }, { 0.0f, 0.0f, 8.0f }, 1.0f },
          [] (Driver& d) { d.scale (2.0f); },
          { 0.0f, 0.0f, 4.5f },
          { 0.0f, 0.0f, 4.5f } },
        { "x changed in the same stretch as the scale: x, y, z are taken as they are",
          fresh,
          [] (Driver& d) { d.cartesian (x, 1.0f).scale (2.0f, true); },
          { 1.0f, 0.0f, 2.0f },
          { 26.56505f, 0.0f, 2.236068f } },
        { "x changed in an earlier stretch: the spherical set (x's own) gives x, y, z anew, kept in the room",
          { { 0.0f, 0.0f, 2.0f }, { 0.0f, 0.0f, 2.0f }, 1.0f },
          [] (Driver& d) { d.cartesian (x, 5.0f).scale (2.0f); },
          // x 5, z 2 at scale 1: (68.1986, 0, 5.38516); at scale 2 its
          // point (5, 0, 2) moves to x 3: azimuth atan (3 / 2) = 56.3099.
          { 3.0f, 0.0f, 2.0f },
          { 56.30993f, 0.0f, 3.605551f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Driver d;
        d.rule.restore (c.restored);
        c.inputs (d);
        // Exact: the scale is the sent 2 in every case.
        EXPECT_EQ (d.now().scale, 2.0f);
        expectPoint (d.now().xyz, c.xyz);
        expectSpherical (d.now().spherical, c.spherical);
        expectOnePoint (d.now());
    }
}

TEST (SourcePositionRule, TheListenersPlaceMovesAheadToZ1OrTheFrontWall)
{
    Driver d;
    d.cartesian (z, 0.0f);
    // z 0 is the listener's place, so the point moves ahead to z 1, and the spherical set follows
    // with distance 1.
    expectPoint (d.now().xyz, { 0.0f, 0.0f, 1.0f });
    expectSpherical (d.now().spherical, { 0.0f, 0.0f, 1.0f });

    // Scale 4 in a 6 m long room: the front wall at 0.75.
    Driver small;
    // A 6 m long room at scale 4 has half length 3 / 4 = 0.75. The fresh z 2 is past it and is
    // held at 0.75.
    small.roomIs ({ 12.0, 8.0, 6.0, false }).scale (4.0f);
    expectPoint (small.now().xyz, { 0.0f, 0.0f, 0.75f });
    small.cartesian (z, 0.0f);
    // z 0 goes to the front wall at 0.75 rather than to z 1, which would lie outside the scaled
    // room.
    expectPoint (small.now().xyz, { 0.0f, 0.0f, 0.75f });
    expectSpherical (small.now().spherical, { 0.0f, 0.0f, 0.75f });
}

TEST (SourcePositionRule, OnTheMotionTabEveryInputBringsTheScaleTo1)
{
    const Values atScale3 { { 0.0f, 0.0f, 2.0f }, { 0.0f, 0.0f, 2.0f }, 3.0f };
    // The fourth member set to true marks the motion tab.
    const PositionRoom motionTab { 12.0, 8.0, 18.0, true };
    const std::vector<std::pair<const char*, std::function<void (Driver&)>>> inputs {
        { "x", [] (Driver& d) { d.cartesian (x, 1.0f); } },
        { "azimuth", [] (Driver& d) { d.spherical (azimuth, 30.0f); } },
        { "the scale itself", [] (Driver& d) { d.scale (5.0f); } },
        { "the room",
          [] (Driver& d) {
              // A room input that is itself on the motion tab, at a width that would not otherwise
              // move the point.
              d.roomIs ({ 10.0, 8.0, 18.0, true });
          } },
        { "a path's x", [] (Driver& d) { d.path (x, 1.0f); } },
    };
    for (const auto& [what, input] : inputs)
    {
        SCOPED_TRACE (what);
        Driver d (atScale3);
        // Set directly, not through roomIs, so the input under test is the first one the rule
        // receives with the motion-tab room.
        d.room = motionTab;
        input (d);
        // Exact: on the motion tab the scale must be 1, not merely close to it.
        EXPECT_EQ (d.now().scale, 1.0f);
    }

    // x 7 on the motion tab is kept in the room at scale 1 (half width 6),
    // not at scale 3 (2).
    Driver d (atScale3);
    d.room = motionTab;
    d.cartesian (x, 7.0f);
    // Half width 6 at scale 1. At scale 3 the limit would have been 2.
    expectPoint (d.now().xyz, { 6.0f, 0.0f, 2.0f });
}

TEST (SourcePositionRule, AMotionPathsPointIsKeptInTheRoomWithoutTheSphericalSetFollowing)
{
    Driver d;
    // The fresh point at azimuth 20 is (2 sin 20, 0, 2 cos 20) = (0.684, 0, 1.879).
    d.spherical (azimuth, 20.0f);
    const auto before = d.now().spherical;

    // x 40 is held at the half width 6. The spherical set keeps azimuth 20, distance 2, though it
    // no longer names this point.
    d.path (x, 40.0f);
    expectPoint (d.now().xyz, { 6.0f, 0.0f, 1.879385f }); // z stays 2 cos 20
    expectSpherical (d.now().spherical, before);

    d.path (z, 30.0f);
    // z 30 is held at the half length 9.
    expectPoint (d.now().xyz, { 6.0f, 0.0f, 9.0f });
    expectSpherical (d.now().spherical, before);

    // The room narrows under the path's point: x 4, the spherical set stays.
    d.roomIs ({ 8.0, 8.0, 18.0, false });
    // Width 8 gives half width 4, so the room moves the path's point to x 4. The spherical set
    // still stays.
    expectPoint (d.now().xyz, { 4.0f, 0.0f, 9.0f });
    expectSpherical (d.now().spherical, before);

    // The user's x afterwards: the spherical set follows again.
    d.cartesian (x, 0.0f);
    // The user's x 0 with z 9 names azimuth 0, distance 9, so the set follows once more.
    expectSpherical (d.now().spherical, { 0.0f, 0.0f, 9.0f });
}

TEST (SourcePositionRule, AGesturesEndPushesAPointCloserThan1mOut)
{
    struct Case
    {
        const char* what;
        Values restored;
        std::function<void (Driver&)> before;
        Point xyz;
        Spherical spherical;
    };
    // Cases that need no input before the gesture ends.
    const auto none = [] (Driver&) {};
    // The least distance is 1 / scale: 1 m at scale 1, 0.5 at scale 2, 2 at scale 0.5 (z 1.5 there
    // is the 0.75 m heard). A point is pushed out along its own direction: (0.3, 0.4, 0) has
    // distance 0.5 and is doubled. The origin has no direction and stays.
    const std::vector<Case> cases {
        { "scale 1: (0.5, 0, 0) -> (1, 0, 0)",
          { { 0.5f, 0.0f, 0.0f }, { 90.0f, 0.0f, 0.5f }, 1.0f },
          none,
          { 1.0f, 0.0f, 0.0f },
          { 90.0f, 0.0f, 1.0f } },
        { "scale 2: (0.3, 0, 0) -> (0.5, 0, 0)",
          { { 0.3f, 0.0f, 0.0f }, { 90.0f, 0.0f, 0.3f }, 2.0f },
          none,
          { 0.5f, 0.0f, 0.0f },
          { 90.0f, 0.0f, 0.5f } },
        { "scale 1: (0, 0, 1) stays",
          { { 0.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 1.0f }, 1.0f },
          none,
          { 0.0f, 0.0f, 1.0f },
          { 0.0f, 0.0f, 1.0f } },
        { "the listener's own place (0, 0, 0) stays, the sets as restored",
          { { 0.0f, 0.0f, 0.0f }, { 45.0f, 0.0f, 0.1f }, 1.0f },
          none,
          { 0.0f, 0.0f, 0.0f },
          { 45.0f, 0.0f, 0.1f } },
        { "z 1.5, then scale 0.5 (0.75 m heard): z 2",
          fresh,
          [] (Driver& d) { d.cartesian (z, 1.5f).scale (0.5f); },
          { 0.0f, 0.0f, 2.0f },
          { 0.0f, 0.0f, 2.0f } },
        { "(0.3, 0.4, 0) at scale 1: out along its direction to (0.6, 0.8, 0)",
          { { 0.3f, 0.4f, 0.0f }, { 90.0f, 53.13010f, 0.5f }, 1.0f },
          none,
          { 0.6f, 0.8f, 0.0f },
          { 90.0f, 53.13010f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Driver d;
        // The restore sets the point and scale each case starts from before its optional inputs.
        d.rule.restore (c.restored);
        c.before (d);
        d.gestureEnds();
        expectPoint (d.now().xyz, c.xyz);
        expectSpherical (d.now().spherical, c.spherical);
    }
}

TEST (SourcePositionRule, TheAzimuthIsKeptAtThePolesAndBehindTheHead)
{
    // Straight up: x and z are 0, atan2 would say 0; the azimuth stays.
    Driver up;
    up.rule.restore ({ { 0.0f, 1.0f, 0.0f }, { 30.0f, 90.0f, 1.0f }, 1.0f });
    // y 3 straight up: x and z are 0, so the restored azimuth 30 is kept and only the distance
    // becomes 3.
    up.cartesian (y, 3.0f);
    expectSpherical (up.now().spherical, { 30.0f, 90.0f, 3.0f });

    Driver down;
    down.rule.restore ({ { 0.0f, -1.0f, 0.0f }, { -75.0f, -90.0f, 1.0f }, 1.0f });
    // The same straight down: azimuth -75 is kept and the distance becomes 2.
    down.cartesian (y, -2.0f);
    expectSpherical (down.now().spherical, { -75.0f, -90.0f, 2.0f });

    // Behind the head at -180: the point's x is a rounding's +0.0000001,
    // whose atan2 is +180; the azimuth keeps its sign.
    Driver behind;
    // On the fresh point azimuth -180 gives (2 sin -180, 0, -2), with x a tiny rounding remainder
    // rather than 0.
    behind.spherical (azimuth, -180.0f);
    // z -3 keeps that tiny x, so the point is behind the head at distance 3 and the azimuth stays
    // -180.
    behind.cartesian (z, -3.0f);
    expectSpherical (behind.now().spherical, { -180.0f, 0.0f, 3.0f });

    // Not at a pole nor behind: the point's own azimuth.
    Driver side;
    side.rule.restore ({ { 0.0f, 1.0f, 0.0f }, { 30.0f, 90.0f, 1.0f }, 1.0f });
    // The point (-1, 1, 0) is at neither pole nor behind: azimuth -90, elevation 45, distance sqrt
    // (2).
    side.cartesian (x, -1.0f);
    expectSpherical (side.now().spherical, { -90.0f, 45.0f, 1.414214f });
}

TEST (SourcePositionRule, ValuesAreHeldAsTheParametersHoldThem)
{
    // The quantiser built from rules_test::snapToHundredths; every value the rule holds must land
    // on the hundredths grid.
    const qev::rules::Quantiser hundredths (&rules_test::snapToHundredths, nullptr);
    struct Case
    {
        const char* what;
        std::function<void (Driver&)> inputs;
        Point xyz;
        Spherical spherical;
    };
    const std::vector<Case> cases {
        { "elevation 60, distance 10",
          [] (Driver& d) { d.spherical (elevation, 60.0f).spherical (distance, 10.0f); },
          { 0.0f, 4.0f, 5.0f },
          { 0.0f, 38.66f, 6.40f } },
        { "azimuth 90, elevation 45, distance 12",
          [] (Driver& d) { d.spherical (azimuth, 90.0f).spherical (elevation, 45.0f).spherical (distance, 12.0f); },
          { 6.0f, 4.0f, 0.0f },
          { 90.0f, 33.69f, 7.21f } },
        // x 2.5, z 1: azimuth 68.20, distance 2.69; then distance 2:
        // (2 sin 68.2, 0, 2 cos 68.2) = (1.857, 0, 0.743) -> (1.86, 0, 0.74).
        { "x 2.5, z 1, then distance 2",
          [] (Driver& d) { d.cartesian (x, 2.5f).cartesian (z, 1.0f).spherical (distance, 2.0f); },
          { 1.86f, 0.0f, 0.74f },
          { 68.20f, 0.0f, 2.0f } },
        // Held on the grid too: x 1.23; atan (1.23 / 2) = 31.5915, distance
        // sqrt (1.5129 + 4) = 2.34796.
        { "x 1.234567",
          [] (Driver& d) { d.cartesian (x, 1.234567f); },
          { 1.23f, 0.0f, 2.0f },
          { 31.59f, 0.0f, 2.35f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case uses the hundredths quantiser from the fresh start.
        Driver d (fresh, hundredths);
        c.inputs (d);
        const auto& v = d.now();
        // All six held values are checked on the grid, including those derived from the other set.
        for (const float held :
             { v.xyz.x, v.xyz.y, v.xyz.z, v.spherical.azimuth, v.spherical.elevation, v.spherical.distance })
            EXPECT_TRUE (rules_test::onHundredthsGrid (held)) << held;
        // Exact equality, not the tolerance: the held values must be the grid values themselves.
        EXPECT_EQ (v.xyz.x, c.xyz.x);
        EXPECT_EQ (v.xyz.y, c.xyz.y);
        EXPECT_EQ (v.xyz.z, c.xyz.z);
        EXPECT_EQ (v.spherical.azimuth, c.spherical.azimuth);
        EXPECT_EQ (v.spherical.elevation, c.spherical.elevation);
        EXPECT_EQ (v.spherical.distance, c.spherical.distance);
    }
}
