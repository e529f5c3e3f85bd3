#pragma once

#include "processor/motionPreset.h"

#include <memory>
#include <vector>

/** The sixteen motion paths. Notation in the comments: W, L room width and
    length, k the scale, w = W/2, l = L/2, theta = -2*pi*phase. Positions use
    +x for the listener's right and +z for the front; drawings are in scene
    coordinates, where the lines and angle pans appear with x mirrored. */
namespace qev
{
    //==============================================================================
    /** Closed curves drawn by sampling their own positions. */
    class motionSampledCurve : public motionPreset
    {
    public:
        void draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale) override;

    protected:
        motionSampledCurve (std::string menuText, int sampleCount)
            : motionPreset (std::move (menuText)), samples (sampleCount)
        {
        }

    private:
        int samples;
    };

    /** 1: circle of radius r = (min(W, L)/2 - 1) k + 1 around the head. */
    class motionCircle : public motionSampledCurve
    {
    public:
        explicit motionCircle (std::string menuText) : motionSampledCurve (std::move (menuText), 90) {}
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;
    };

    /** 2: oval k w wide and l/4 deep. */
    class motionEllipseLR : public motionSampledCurve
    {
    public:
        explicit motionEllipseLR (std::string menuText) : motionSampledCurve (std::move (menuText), 100) {}
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;
    };

    /** 3: oval w/4 wide and k l deep. */
    class motionEllipseFB : public motionSampledCurve
    {
    public:
        explicit motionEllipseFB (std::string menuText) : motionSampledCurve (std::move (menuText), 100) {}
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;
    };

    //==============================================================================
    /** Straight auto-pans with a sine profile: across the room at a fixed
        depth (front and rear lines) or along it at a fixed side offset (left
        and right lines). Drawn as the segment and a tick at each end. */
    class motionLine : public motionPreset
    {
    public:
        void draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale) override;
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;

    protected:
        /** acrossTheRoom: the source swings along x at z = offset * l;
            otherwise along z at x = offset * w. */
        motionLine (std::string menuText, bool acrossTheRoom, float offset)
            : motionPreset (std::move (menuText)), across (acrossTheRoom), offsetFraction (offset)
        {
        }

    private:
        bool across;
        float offsetFraction;
        std::vector<juce::Point<float>> firstTick, secondTick;
    };

    // clang-format off
    class motionLineFrontClose : public motionLine { public: explicit motionLineFrontClose (std::string n) : motionLine (std::move (n), true, 0.25f) {} };
    class motionLineFrontFar   : public motionLine { public: explicit motionLineFrontFar   (std::string n) : motionLine (std::move (n), true, 0.75f) {} };
    class motionLineBackClose  : public motionLine { public: explicit motionLineBackClose  (std::string n) : motionLine (std::move (n), true, -0.25f) {} };
    class motionLineBackFar    : public motionLine { public: explicit motionLineBackFar    (std::string n) : motionLine (std::move (n), true, -0.75f) {} };
    class motionLineLeftClose  : public motionLine { public: explicit motionLineLeftClose  (std::string n) : motionLine (std::move (n), false, -0.25f) {} };
    class motionLineLeftFar    : public motionLine { public: explicit motionLineLeftFar    (std::string n) : motionLine (std::move (n), false, -0.75f) {} };
    class motionLineRightClose : public motionLine { public: explicit motionLineRightClose (std::string n) : motionLine (std::move (n), false, 0.25f) {} };
    class motionLineRightFar   : public motionLine { public: explicit motionLineRightFar   (std::string n) : motionLine (std::move (n), false, 0.75f) {} };
    // clang-format on

    //==============================================================================
    /** 12: square of side min(W, L) k (k at least 0.17) around the head,
        traversed at constant speed from the front-left corner. */
    class motionSquare : public motionPreset
    {
    public:
        explicit motionSquare (std::string menuText) : motionPreset (std::move (menuText)) {}
        void draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale) override;
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;
    };

    //==============================================================================
    /** Diagonal glides between (+-1, +-1) m and an outer point that grows
        with the room and the scale. */
    class motionAnglePan : public motionPreset
    {
    public:
        void draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale) override;
        juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) override;

    protected:
        /** Signs of the quadrant: +x right, +z front. */
        motionAnglePan (std::string menuText, float xSign, float zSign)
            : motionPreset (std::move (menuText)), signX (xSign), signZ (zSign)
        {
        }

    private:
        float signX, signZ;
    };

    // clang-format off
    class motionAutoPanRD  : public motionAnglePan { public: explicit motionAutoPanRD  (std::string n) : motionAnglePan (std::move (n), 1.0f, 1.0f) {} };
    class motionAutoPanLD  : public motionAnglePan { public: explicit motionAutoPanLD  (std::string n) : motionAnglePan (std::move (n), -1.0f, 1.0f) {} };
    class motionAutoPanBLD : public motionAnglePan { public: explicit motionAutoPanBLD (std::string n) : motionAnglePan (std::move (n), -1.0f, -1.0f) {} };
    class motionAutoPanRLD : public motionAnglePan { public: explicit motionAutoPanRLD (std::string n) : motionAnglePan (std::move (n), 1.0f, -1.0f) {} };
    // clang-format on

    //==============================================================================
    /** The sixteen paths in preset order 1..16, each named with its menu text. */
    std::vector<std::shared_ptr<motionPreset>> createMotionPresets();
}
