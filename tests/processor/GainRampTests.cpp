/*
 * Tests LinearGainRamp: reset sets the ramp length and jumps the current value to the target;
 * setTarget starts a fresh ramp of that length unless the new target is approximately equal to the
 * one held; and next advances one step, landing exactly on the target.
 */
#include "processor/LinearGainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (LinearGainRamp, RampsLinearlyToTargetAndLandsExactly)
{
    LinearGainRamp ramp;
    ramp.reset (4);
    ramp.setTarget (1.0f);

    // A ramp of length 4 from 0 to 1 adds 0.25 each step.
    EXPECT_FLOAT_EQ (ramp.next(), 0.25f);
    EXPECT_FLOAT_EQ (ramp.next(), 0.5f);
    EXPECT_FLOAT_EQ (ramp.next(), 0.75f);
    EXPECT_EQ (ramp.next(), 1.0f); // the last step is the target itself
    EXPECT_EQ (ramp.next(), 1.0f);
    EXPECT_EQ (ramp.getStepsToGo(), 0);
}

TEST (LinearGainRamp, ApproximatelyEqualTargetDoesNotRestart)
{
    LinearGainRamp ramp;
    ramp.reset (10);
    ramp.setTarget (1.0f);
    ramp.next();
    const int stepsLeft = ramp.getStepsToGo();

    // One ulp above 1 counts as equal, so the ramp keeps its remaining steps.
    ramp.setTarget (std::nextafter (1.0f, 2.0f));
    EXPECT_EQ (ramp.getStepsToGo(), stepsLeft);

    ramp.setTarget (0.5f);
    EXPECT_EQ (ramp.getStepsToGo(), 10);
}

TEST (LinearGainRamp, ZeroLengthJumpsAndResetJumpsToTarget)
{
    LinearGainRamp ramp;
    // With no reset the length is zero, so setTarget jumps at once.
    ramp.setTarget (0.3f);
    EXPECT_EQ (ramp.getCurrent(), 0.3f);
    EXPECT_EQ (ramp.next(), 0.3f);

    ramp.reset (100);
    ramp.setTarget (1.0f);
    ramp.next();
    ramp.reset (50);
    EXPECT_EQ (ramp.getCurrent(), 1.0f);
    EXPECT_EQ (ramp.getStepsToGo(), 0);
    EXPECT_EQ (ramp.getLength(), 50);
}

TEST (LinearGainRamp, ApproximateEqualityRules)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float a, b;
        bool equal;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, true },
        { 1.0f, 1.0f + 1.1920929e-07f, true },
        { 1.0f, 1.0f + 3.0e-07f, false },
        { 0.0f, 1.0e-39f, true }, // within the smallest normal float
        { 0.0f, 1.0e-30f, false },
        { inf, inf, true },
        { inf, 1.0e30f, false },
        { nan, nan, false },
        { nan, 0.0f, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LinearGainRamp::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
}
