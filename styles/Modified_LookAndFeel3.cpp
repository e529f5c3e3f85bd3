/*
 * Changes only rotary sliders, which the shared dial helper draws with the motionDial preset;
 * every other control keeps the framework's drawing.
 */
#include "styles/Modified_LookAndFeel3.h"

#include "styles/DialDrawing.h"

namespace juce
{
    void Modified_LookAndFeel3::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                  float sliderPosProportional, float rotaryStartAngle,
                                                  float rotaryEndAngle, Slider& slider)
    {
        qev::styles::drawDial (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider,
                               qev::styles::motionDial);
    }
}
