// The rotary dial that the six control styles draw: one routine, its
// constants per dial family (base, panel, motion), and the geometry it
// derives from the dial's area, exposed so that tests can check the radii.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev::styles
{
    /** What sets the dial families apart. The base dial has a thick track,
        a rim round its knob and a short rounded dash as pointer in the value
        colour; the panel and motion dials have thin tracks and a blue bar
        from the outer edge inwards. */
    struct DialConstants
    {
        enum class Pointer
        {
            roundedDash, // a dash just inside the ring, in the value colour
            bar          // a 2.5 px bar in the brand blue, reaching the outer edge
        };

        float maxLineWidth;  // track width: min (1.5 r, maxLineWidth)
        float minKnobRadius; // the knob keeps this radius on small dials
        float ringGap;       // ring radius = max (10, knob radius - ringGap)
        float ringThickness;
        bool knobRim; // a 3.5 px dark rim over the knob's edge
        Pointer pointer;
        float barLength; // bar pointer: its length as a fraction of r
    };

    /** The base control style and its high-resolution twin. */
    constexpr DialConstants baseDial { 4.5f, 10.0f, 2.5f, 1.3f, true, DialConstants::Pointer::roundedDash, 0.0f };

    /** The panel control style and its high-resolution twin. */
    constexpr DialConstants panelDial { 2.5f, 12.0f, 1.5f, 1.0f, false, DialConstants::Pointer::bar, 0.35f };

    /** The motion dial style and its high-resolution twin. */
    constexpr DialConstants motionDial { 2.5f, 14.0f, 1.5f, 1.0f, false, DialConstants::Pointer::bar, 0.25f };

    /** Positions and radii in the slider's pixels, angles in radians
        clockwise from twelve o'clock. */
    struct DialGeometry
    {
        float centreX, centreY; // centre of the arcs, knob and ring
        float radius;           // r: half the smaller side of the area inset by 10
        float lineWidth;
        float trackRadius; // outer track and value arc
        float knobRadius;
        float ringRadius;
        float grooveRadius; // inner track
        float valueAngle;
        float pointerX, pointerY;     // the pointer's centre of rotation
        float pointerFrom, pointerTo; // the pointer's radial span, from its first point to its last
    };

    DialGeometry dialGeometry (int x, int y, int width, int height, float proportion, float startAngle, float endAngle,
                               const DialConstants& constants);

    /** Draws the whole dial into (x, y, width, height): outer track, knob,
        ring, inner track, optional rim, value arc (enabled sliders only, in
        the slider's rotary fill colour) and pointer. */
    void drawDial (juce::Graphics& g, int x, int y, int width, int height, float proportion, float startAngle,
                   float endAngle, juce::Slider& slider, const DialConstants& constants);
}
