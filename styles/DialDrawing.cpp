/*
 * Draws the rotary dial of the control styles and derives the geometry it needs. dialGeometry
 * insets the area by 10 px, takes the radius from its smaller side and derives every other radius
 * from that radius and the family's DialConstants. drawDial computes the geometry once and paints
 * in layers, each over the ones before it: outer track, knob, ring, inner groove, optional rim,
 * value arc, pointer. Angles run clockwise from twelve o'clock, as addCentredArc and onRadius both
 * measure them.
 */
#include "styles/DialDrawing.h"

#include "shared/Palette.h"

#include <cmath>

namespace qev::styles
{
    namespace
    {
        const juce::Colour trackColour (0xff0f0f0f);
        const juce::Colour knobLight (0xff2d2d2d);
        const juce::Colour rimColour (0xff151515);

        /** The knob's and the inner track's shading: flat above the centre,
            darkening below it, lighter again and dark at 100 px. */
        juce::ColourGradient shading (const DialGeometry& d, double blackStop)
        {
            // A linear gradient, not a radial one, running from the centre down to 100 px below
            // it. The black stop and the light stop at 0.8 give the darkening and the
            // relightening; the knob uses 0.5678, the groove 0.567.
            juce::ColourGradient gradient (knobLight, d.centreX, d.centreY, juce::Colours::black, d.centreX,
                                           d.centreY + 100.0f, false);
            gradient.addColour (blackStop, juce::Colours::black);
            gradient.addColour (0.8, knobLight);
            return gradient;
        }

        juce::Path arc (const DialGeometry& d, float radius, float from, float to)
        {
            juce::Path path;
            path.addCentredArc (d.centreX, d.centreY, radius, radius, 0.0f, from, to, true);
            return path;
        }

        juce::Point<float> onRadius (const DialGeometry& d, float radius, float angle)
        {
            // Angle 0 points straight up and π/2 to the right: a radius of 10 at angle 0 gives
            // (centreX, centreY - 10).
            return { d.centreX + radius * std::sin (angle), d.centreY - radius * std::cos (angle) };
        }

        juce::Rectangle<float> circle (const DialGeometry& d, float radius)
        {
            return { d.centreX - radius, d.centreY - radius, 2.0f * radius, 2.0f * radius };
        }
    }

    DialGeometry dialGeometry (int x, int y, int width, int height, float proportion, float startAngle, float endAngle,
                               const DialConstants& k)
    {
        // Example for the base dial in (0, 0, 100, 80): w = 80, h = 60, centre (50, 40), r = 30,
        // lineWidth 4.5, track 27.75, knob 17.625, ring 15.125, groove 22.35 - 0.225 = 22.125.
        const float left = (float) x + 10.0f;
        const float top = (float) y + 10.0f;
        // Areas under 20 px clamp to zero size, which makes the radius 0 rather than negative.
        const float w = juce::jmax (0.0f, (float) width - 20.0f);
        const float h = juce::jmax (0.0f, (float) height - 20.0f);

        DialGeometry d {};
        d.centreX = left + w / 2.0f;
        d.centreY = top + h / 2.0f;
        d.radius = juce::jmin (w, h) / 2.0f;
        d.lineWidth = juce::jmin (1.5f * d.radius, k.maxLineWidth);
        d.trackRadius = d.radius - d.lineWidth / 2.0f;
        d.knobRadius = juce::jmax (k.minKnobRadius, d.radius - 2.75f * d.lineWidth);
        d.ringRadius = juce::jmax (10.0f, d.knobRadius - k.ringGap);
        d.grooveRadius = juce::jmax (10.0f, d.radius - 1.7f * d.lineWidth) - 0.05f * d.lineWidth;
        // Linear in proportion: 0.5 lands halfway between the start and end angles.
        d.valueAngle = startAngle + proportion * (endAngle - startAngle);

        if (k.pointer == DialConstants::Pointer::roundedDash)
        {
            d.pointerX = d.centreX;
            d.pointerY = d.centreY;
            // A very short dash (15.125 - 4.5 = 10.625 down to 10.52 in the example above) whose
            // rounded caps make most of its visible shape.
            d.pointerFrom = d.ringRadius - d.lineWidth;
            d.pointerTo = 0.99f * d.pointerFrom;
        }
        else
        {
            // Rotated about the middle of the whole area, which is the arcs'
            // centre whenever the area is larger than its 20 px margins.
            d.pointerX = (float) x + (float) width * 0.5f;
            d.pointerY = (float) y + (float) height * 0.5f;
            // Records a span of barLength · r inwards from the edge (19.5 to 30 for a panel dial
            // of r = 30); the bar drawn below builds its rectangle from r and barLength directly.
            d.pointerFrom = d.radius - k.barLength * d.radius;
            d.pointerTo = d.radius;
        }
        return d;
    }

    void drawDial (juce::Graphics& g, int x, int y, int width, int height, float proportion, float startAngle,
                   float endAngle, juce::Slider& slider, const DialConstants& k)
    {
        const auto d = dialGeometry (x, y, width, height, proportion, startAngle, endAngle, k);
        const bool enabled = slider.isEnabled();
        const auto valueColour = slider.findColour (juce::Slider::rotarySliderFillColourId);
        // Butt caps end the arcs exactly at their angles.
        const juce::PathStrokeType arcStroke (d.lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

        g.setColour (trackColour);
        g.strokePath (arc (d, d.trackRadius, startAngle, endAngle), arcStroke);

        {
            // A disabled knob stays in the track colour, still current here.
            juce::Graphics::ScopedSaveState knobOnly (g);
            if (enabled)
                g.setGradientFill (shading (d, 0.5678));
            g.fillEllipse (circle (d, d.knobRadius));
        }

        g.setColour (qev::colours::qevBlue);
        g.drawEllipse (circle (d, d.ringRadius), k.ringThickness);

        g.setGradientFill (shading (d, 0.567));
        g.strokePath (arc (d, d.grooveRadius, startAngle, endAngle), arcStroke);

        // Only the base dial draws its rim.
        if (k.knobRim)
        {
            g.setColour (rimColour);
            g.drawEllipse (circle (d, d.knobRadius), 3.5f);
        }

        // A disabled slider shows no value arc; its value shows only through the pointer.
        if (enabled)
        {
            g.setColour (valueColour);
            g.strokePath (arc (d, d.trackRadius, startAngle, d.valueAngle), arcStroke);
        }

        if (k.pointer == DialConstants::Pointer::roundedDash)
        {
            juce::Path dash;
            dash.startNewSubPath (onRadius (d, d.pointerFrom, d.valueAngle));
            dash.lineTo (onRadius (d, d.pointerTo, d.valueAngle));
            // A disabled slider's dash takes the rim colour.
            g.setColour (enabled ? valueColour : rimColour);
            g.strokePath (
                    dash,
                    juce::PathStrokeType (d.lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            juce::Path bar;
            // 2.5 px wide and centred on x, running from -r downwards by barLength · r, so at
            // angle 0 it points up from the outer edge. It is rotated first, then moved to the
            // pointer's centre.
            bar.addRectangle (-1.25f, -d.radius, 2.5f, k.barLength * d.radius);
            bar.applyTransform (juce::AffineTransform::rotation (d.valueAngle).translated (d.pointerX, d.pointerY));
            g.setColour (qev::colours::qevBlue);
            g.fillPath (bar);
        }
    }
}
