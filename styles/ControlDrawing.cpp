/*
 * Draws the linear sliders, shaded buttons and button text that the control styles share, straight
 * onto a juce::Graphics. drawThumbLinearSlider fills bar styles and returns early; every other
 * style gets a dark track, a value track in the same dark colour and an unscaled thumb picture.
 * drawShadedButtonBackground derives a colour from focus, enabled, highlighted and pressed state,
 * then hands a half-pixel-inset rectangle to drawShadedButtonShape, which fills it with a gradient
 * and strokes two edges. withLargeTextBoxFont returns the label it was given, so the call can sit
 * inside an expression.
 */
#include "styles/ControlDrawing.h"

namespace qev::styles
{
    void drawThumbLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider, const juce::Image& verticalThumb,
                                const juce::Image& horizontalThumb)
    {
        using Style = juce::Slider::SliderStyle;
        // Only these four styles count as horizontal; every other style, LinearBarVertical
        // included, takes the vertical branches below.
        const bool horizontal = style == Style::LinearHorizontal || style == Style::LinearBar
                || style == Style::TwoValueHorizontal || style == Style::ThreeValueHorizontal;
        const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

        // Bar styles fill from the low end to sliderPos: left to right when horizontal (x = 10,
        // sliderPos = 60 gives a width of 50), and from sliderPos down to the bottom when
        // vertical. The half-pixel inset on the cross axis keeps the bar off the edges.
        if (style == Style::LinearBar || style == Style::LinearBarVertical)
        {
            g.setColour (slider.findColour (juce::Slider::trackColourId));
            if (horizontal)
                g.fillRect (juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f));
            else
                g.fillRect (juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
            return;
        }

        // A quarter of the cross size, capped at 6: a slider 16 px high gets a 4 px track, one 40
        // px high gets 6.
        const float trackWidth = juce::jmin (6.0f, (horizontal ? fh : fw) * 0.25f);
        // The track starts at the low end of the value range: the left edge, or the bottom edge
        // when vertical, since values grow upwards.
        const juce::Point<float> start
                = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f) : juce::Point<float> (fx + fw * 0.5f, fy + fh);
        const juce::Point<float> end
                = horizontal ? juce::Point<float> (fx + fw, start.y) : juce::Point<float> (start.x, fy);
        const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::Colour trackColour (0xff0f0f0f);

        juce::Path track;
        track.startNewSubPath (start);
        track.lineTo (end);
        g.setColour (trackColour);
        g.strokePath (track, stroke);

        const bool oneValue = style == Style::LinearHorizontal || style == Style::LinearVertical;
        const bool threeValue = style == Style::ThreeValueHorizontal || style == Style::ThreeValueVertical;
        // The two- and three-value points sit on the middle of the component,
        // not of the slider area: they leave x and y out.
        auto along = [&] (float position)
        { return horizontal ? juce::Point<float> (position, fh * 0.5f) : juce::Point<float> (fw * 0.5f, position); };
        // A one-value slider's value track starts at the track's start; two- and three-value
        // sliders start it at the minimum thumb position.
        const juce::Point<float> minPoint = oneValue ? start : along (minSliderPos);
        // For two- and three-value sliders the thumb is drawn at the maximum position, not at
        // sliderPos.
        const juce::Point<float> valuePoint = oneValue ? (horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                                                     : juce::Point<float> (fx + fw * 0.5f, sliderPos))
                                                       : along (maxSliderPos);

        // The value track is as dark as the track: the value shows through the thumb alone.
        juce::Path valueTrack;
        valueTrack.startNewSubPath (minPoint);
        // On three-value sliders the value track stops at the middle value, sliderPos, rather than
        // at the maximum.
        valueTrack.lineTo (threeValue ? along (sliderPos) : valuePoint);
        g.strokePath (valueTrack, stroke);

        const auto& thumb = horizontal ? horizontalThumb : verticalThumb;
        // Centred by halving the picture's size with integer division: a 15 px wide thumb is
        // placed 7 px left of the value point.
        g.drawImageAt (thumb, (int) valuePoint.x - thumb.getWidth() / 2, (int) valuePoint.y - thumb.getHeight() / 2);
    }

    void drawShadedButtonBackground (juce::Graphics& g, juce::Button& button, juce::Colour background, bool highlighted,
                                     bool down)
    {
        // Saturation rises to 1.3 times while the button or a child has keyboard focus and falls
        // to 0.9 otherwise; alpha drops to 0.5 while disabled.
        auto base = background.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
        // Pressing wins over highlighting: 0.2 contrast when down, 0.1 when only highlighted.
        if (down || highlighted)
            base = base.contrasting (down ? 0.2f : 0.1f);

        // One pixel less than the button, so a rectangle at 0.5 stays inside: a 40 by 20 button
        // gets (0.5, 0.5, 39, 19). Buttons of 1 px or less in either side draw nothing.
        const float width = (float) button.getWidth() - 1.0f;
        const float height = (float) button.getHeight() - 1.0f;
        if (width > 0.0f && height > 0.0f)
        {
            juce::Path outline;
            outline.addRectangle (0.5f, 0.5f, width, height);
            drawShadedButtonShape (g, outline, base, height);
        }
    }

    void drawShadedButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float height)
    {
        const float brightness = colour.getBrightness();
        const float alpha = colour.getFloatAlpha();
        // Each channel at 80 % with the alpha kept: a red of 200 becomes 160. The fill runs from
        // the colour at the top to this darker one at the bottom.
        const auto shaded = juce::Colour ((juce::uint8) ((float) colour.getRed() * 0.8f),
                                          (juce::uint8) ((float) colour.getGreen() * 0.8f),
                                          (juce::uint8) ((float) colour.getBlue() * 0.8f), colour.getAlpha());

        g.setGradientFill (juce::ColourGradient::vertical (colour, 0.0f, shaded, height));
        g.fillPath (outline);

        // An inner highlight whose alpha grows with the square of the brightness, so a dark colour
        // hides it: brightness 0.5 at full alpha gives 0.1. The outline is shifted down 1 px and
        // squeezed by (height - 1.6) / height.
        g.setColour (juce::Colour (0x00929292).withAlpha (0.4f * alpha * brightness * brightness));
        g.strokePath (outline, juce::PathStrokeType (1.0f),
                      juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

        // A faint white edge on the outline itself, scaled by the colour's alpha.
        g.setColour (juce::Colours::white.withAlpha (0.09f * alpha));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    void drawStyledButtonText (juce::Graphics& g, juce::TextButton& button, float fontHeight)
    {
        g.setFont (juce::Font ("Source Sans Pro", fontHeight, juce::Font::plain));
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                             .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

        // The vertical inset is 30 % of the height, capped at 4: a 10 px button gets 3, a 24 px
        // one gets 4. The text box leaves one pixel on each side and is skipped when nothing is
        // left.
        const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        if (button.getWidth() - 2 > 0)
            g.drawFittedText (button.getButtonText(), 1, yIndent, button.getWidth() - 2,
                              button.getHeight() - yIndent * 2, juce::Justification::centred, 2, 0.0f);
    }

    juce::Label* withLargeTextBoxFont (juce::Label* textBox)
    {
        textBox->setFont (juce::Font (17.0f, juce::Font::plain));
        return textBox;
    }
}
