/*
 * Turns a phase in cycles into each motion path's horizontal position, and builds the cached line
 * strips the scene draws. The circle and both ovals share pathAngle, so they turn the same way at
 * the same rate. The lines use only its sine; the square walks its edges piecewise; the angle pans
 * swing along a diagonal. Each draw rebuilds its points only when needsRebuild sees new room or
 * scale arguments. It then hands them to the scene when one is given.
 */
#include "processor/motionPresetPositions.h"

#include <algorithm>
#include <cmath>

namespace qev
{
    namespace
    {
        // 2*pi as a single-precision constant, widened where the formulas say.
        constexpr float twoPi = 6.2831854820251465f;

        struct CosSin
        {
            float c, s;
        };

        /** cos and sin of theta = -2*pi*phase: the product in double, rounded to
            single precision, the functions in single precision. */
        CosSin pathAngle (double phase)
        {
            // theta falls as the phase grows. Phase 0 gives (1, 0), to the right, and phase 0.25
            // gives (0, -1), to the rear, so the paths turn clockwise seen from above with the
            // front up.
            const float theta = (float) (-(double) twoPi * phase);
            return { std::cos (theta), std::sin (theta) };
        }
    }

    //==============================================================================
    void motionSampledCurve::draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale)
    {
        if (needsRebuild (roomWidth, roomLength, scale))
        {
            // Points are sampled at phases i/samples, which stops short of 1. The first point is
            // then appended again, at the next line, to close the strip.
            for (int i = 0; i < samples; ++i)
                points.push_back (getPosition ((float) i / (float) samples, roomWidth, roomLength, scale));
            points.push_back (points.front());
        }
        if (scene != nullptr)
            scene->drawMotionShape (points);
    }

    juce::Point<float> motionCircle::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        const auto [c, s] = pathAngle (pathPhase);
        // Room 6 by 10 at scale 0.5 gives (3 - 1) * 0.5 + 1 = 2 m. Scale 0 keeps a 1 m radius, and
        // scale 1 reaches 1 m inside the nearer walls.
        const float r = (std::min (roomWidth, roomLength) * 0.5f - 1.0f) * scale + 1.0f;
        return { r * c, r * s };
    }

    juce::Point<float> motionEllipseLR::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        const auto [c, s] = pathAngle (pathPhase);
        // Only the width follows the scale; the front-back reach is fixed at a quarter of half the
        // length. At 6 by 10 and scale 1 the oval spans ±3 by ±1.25 m.
        return { scale * (roomWidth / 2.0f) * c, 0.25f * (roomLength / 2.0f) * s };
    }

    juce::Point<float> motionEllipseFB::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        const auto [c, s] = pathAngle (pathPhase);
        return { 0.25f * (roomWidth / 2.0f) * c, scale * (roomLength / 2.0f) * s };
    }

    //==============================================================================
    juce::Point<float> motionLine::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        // Only the sine is used, so the source sweeps back and forth through the centre: at phase
        // 0.25 it is at -scale times the half-room. offsetFraction fixes the other coordinate as a
        // fraction of the half-room.
        const float s = pathAngle (pathPhase).s;
        const float w = roomWidth / 2.0f, l = roomLength / 2.0f;
        if (across)
            return { scale * w * s, offsetFraction * l };
        return { offsetFraction * w, scale * l * s };
    }

    void motionLine::draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale)
    {
        if (needsRebuild (roomWidth, roomLength, scale))
        {
            const float w = roomWidth / 2.0f, l = roomLength / 2.0f;
            constexpr float tick = 0.1f;
            if (across)
            {
                // Draws a segment between the two ends, plus a 0.2-long tick across each end.
                const float z0 = offsetFraction * l, reach = scale * w;
                points = { { -reach, z0 }, { reach, z0 } };
                firstTick = { { -reach, z0 + tick }, { -reach, z0 - tick } };
                secondTick = { { reach, z0 + tick }, { reach, z0 - tick } };
            }
            else
            {
                // Scene x is mirrored: the left lines are drawn at positive x.
                const float x0 = -offsetFraction * w, reach = scale * l;
                points = { { x0, -reach }, { x0, reach } };
                firstTick = { { x0 + tick, -reach }, { x0 - tick, -reach } };
                secondTick = { { x0 + tick, reach }, { x0 - tick, reach } };
            }
        }
        if (scene != nullptr)
        {
            scene->drawMotionShape (points);
            scene->drawMotionShape (firstTick);
            scene->drawMotionShape (secondTick);
        }
    }

    //==============================================================================
    juce::Point<float> motionSquare::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        // The scale is floored at 0.17 so the square never shrinks to a point. At 6 by 10 and
        // scale 0.1 the side is 6 * 0.17 = 1.02 m.
        const float k = (double) scale < 0.17 ? 0.17f : scale;
        const float a = std::min (roomWidth, roomLength) * k;
        const float h = a / 2.0f;

        // fmod keeps the sign of a negative phase, so it is wrapped into [0, 1) before the edge is
        // chosen.
        float u = (float) std::fmod (pathPhase, 1.0);
        if (u < 0.0f)
            u += 1.0f;
        const float f = 4.0f * u;

        // Each quarter of the phase walks one edge: the front from left to right, then the right
        // side to the rear, the rear from right to left, and the left side back to the front.
        if (f < 1.0f)
            return { (f - 0.5f) * a, h };
        if (f < 2.0f)
            return { h, h - (f - 1.0f) * a };
        if (f < 3.0f)
            return { h - (f - 2.0f) * a, -h };
        return { -h, (f - 3.0f) * a - h };
    }

    void motionSquare::draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale)
    {
        if (needsRebuild (roomWidth, roomLength, scale))
            for (int i = 0; i < 200; ++i)
                points.push_back (getPosition ((double) i / 199.0, roomWidth, roomLength, scale));
        if (scene != nullptr)
            scene->drawMotionShape (points);
    }

    //==============================================================================
    juce::Point<float> motionAnglePan::getPosition (double pathPhase, float roomWidth, float roomLength, float scale)
    {
        // The sine starts at 0.5 at phase 0, peaks at phase 0.25 and reaches 0 at 0.75. At gain 0
        // the source sits at (signX, signZ), 1 m on each axis. At 6 by 10, scale 1 and gain 1 it
        // reaches (3, 5) in magnitude.
        const float e = (double) scale < 0.8 ? -1.3f : -1.0f;
        const float sine = (float) std::sin ((double) twoPi * pathPhase);
        const float g = 0.5f + 0.5f * sine;
        const float x = (roomWidth / 2.0f + e) * g * scale + 1.0f;
        const float z = (roomLength / 2.0f + e) * g * scale + 1.0f;
        return { signX * x, signZ * z };
    }

    void motionAnglePan::draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale)
    {
        if (needsRebuild (roomWidth, roomLength, scale))
        {
            // The scale is floored at 0.13. The segment runs from the inner end at 1 m out towards
            // that fraction of the half-room.
            const float k = (double) scale < 0.13 ? 0.13f : scale;
            // Scene x is mirrored against the position.
            points = { { -signX, signZ }, { -signX * 0.5f * roomWidth * k, signZ * 0.5f * roomLength * k } };
        }
        if (scene != nullptr)
            scene->drawMotionShape (points);
    }

    //==============================================================================
    std::vector<std::shared_ptr<motionPreset>> createMotionPresets()
    {
        // Each call builds fresh instances, so the lists it returns share no phase or drawing
        // cache.
        return {
            std::make_shared<motionCircle> ("Circle Around Head"),
            std::make_shared<motionEllipseLR> ("Wide Oval"),
            std::make_shared<motionEllipseFB> ("Long Oval"),
            std::make_shared<motionLineFrontClose> ("Front auto-pan near"),
            std::make_shared<motionLineFrontFar> ("Front auto-pan far"),
            std::make_shared<motionLineBackClose> ("Rear auto-pan near"),
            std::make_shared<motionLineBackFar> ("Rear auto-pan far"),
            std::make_shared<motionLineLeftClose> ("Left auto-pan near"),
            std::make_shared<motionLineLeftFar> ("Left auto-pan far"),
            std::make_shared<motionLineRightClose> ("Right auto-pan near"),
            std::make_shared<motionLineRightFar> ("Right auto-pan far"),
            std::make_shared<motionSquare> ("Square"),
            std::make_shared<motionAutoPanRD> ("Angle-pan F/R"),
            std::make_shared<motionAutoPanLD> ("Angle-pan F/L"),
            std::make_shared<motionAutoPanBLD> ("Angle-pan R/L"),
            std::make_shared<motionAutoPanRLD> ("Angle-pan R/R"),
        };
    }
}
