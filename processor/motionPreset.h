#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace qev
{
    /** What a motion path needs of the scene view to draw itself: one call
        per line strip, with points in scene coordinates (x, z). Called on the
        scene's render thread from inside its frame drawing. */
    class MotionShapeRenderer
    {
    public:
        virtual ~MotionShapeRenderer() = default;
        virtual void drawMotionShape (const std::vector<juce::Point<float>>& points) = 0;
    };

    /** A path that turns a phase in cycles and the room's width and length
        into a source position in the horizontal plane, and draws itself.

        getPosition runs on the audio thread and reads nothing but its
        arguments; draw and the drawing cache belong to the render thread;
        phase is written only by the motion step. Paths are created with
        std::make_shared and held through std::shared_ptr only. */
    class motionPreset
    {
    public:
        explicit motionPreset (std::string menuText) : name (std::move (menuText)) {}
        virtual ~motionPreset() = default;

        /** Rebuilds the cached drawing when (roomWidth, roomLength, scale)
            changed and hands it to the scene, one call per strip. */
        virtual void draw (MotionShapeRenderer* scene, float roomWidth, float roomLength, float scale) = 0;

        /** x across the width (listener's right positive) and y along the
            length (front positive), in metres. */
        virtual juce::Point<float> getPosition (double phase, float roomWidth, float roomLength, float scale) = 0;

        double phase = 0.0;
        std::vector<juce::Point<float>> points;
        const std::string name;

    protected:
        /** True (and the cache emptied) when the drawing must be rebuilt for
            these arguments; a NaN never compares equal. */
        bool needsRebuild (float roomWidth, float roomLength, float scale)
        {
            if (drawnFor.size() == 3 && drawnFor[0] == roomWidth && drawnFor[1] == roomLength && drawnFor[2] == scale)
                return false;

            drawnFor = { roomWidth, roomLength, scale };
            points.clear();
            return true;
        }

        std::vector<float> drawnFor;
    };
}
