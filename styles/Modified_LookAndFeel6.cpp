/*
 * Implements the high-resolution motion style: rotary sliders use the motionDial preset, and
 * slider text boxes get a larger font.
 */
#include "styles/Modified_LookAndFeel6.h"

#include "styles/ControlDrawing.h"
#include "styles/DialDrawing.h"

namespace juce
{
    void Modified_LookAndFeel6::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                  float sliderPosProportional, float rotaryStartAngle,
                                                  float rotaryEndAngle, Slider& slider)
    {
        qev::styles::drawDial (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider,
                               qev::styles::motionDial);
    }

    Label* Modified_LookAndFeel6::createSliderTextBox (Slider& slider)
    {
        // Calls LookAndFeel_V2's version by name, skipping LookAndFeel_V4's, then hands the label
        // to the helper; the slider uses the label returned.
        return qev::styles::withLargeTextBoxFont (LookAndFeel_V2::createSliderTextBox (slider));
    }
}
