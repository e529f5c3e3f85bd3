/*
 * Implements the shared drawing elements that every picture is built from. Each function takes a
 * Graphics context, an area in picture pixels and the size mode's scale, and paints one element in
 * the palette's colours. Lengths are written for the regular window and multiplied by the scale,
 * so an 8-pixel corner becomes 12 at high resolution. Composite elements reuse simpler ones: the
 * dial bed draws a slot and a caption, a button face takes its colours from faceColours, and every
 * text element gets its font from sansFont. No function keeps state between calls; each sets the
 * colour or gradient it needs before drawing rather than relying on the caller's.
 */
#include "tools/artgen/ArtStyle.h"

namespace qev::artgen
{
    // Maps a button state to its fill, edge and label ink. Normal breaks out of the switch, so the
    // normal colours are also the fall-back for any value outside the three states.
    FaceColours faceColours (Face face)
    {
        switch (face)
        {
            case Face::over: return { palette::buttonOver, palette::buttonOverEdge, palette::buttonOverText };
            case Face::down: return { palette::buttonDown, palette::buttonDownEdge, palette::buttonDownText };
            case Face::normal: break;
        }

        return { palette::buttonNormal, palette::buttonNormalEdge, palette::buttonNormalText };
    }

    // High-resolution pictures are 1.5 times the regular size, so a 10-pixel gap becomes 15; every
    // other mode draws at 1.
    float scaleOf (layout::SizeMode mode) { return mode == layout::SizeMode::highResolution ? 1.5f : 1.0f; }

    // Same position and size as the integer layout box, for the float drawing calls.
    juce::Rectangle<float> toFloat (const layout::Box& box)
    {
        return { (float) box.x, (float) box.y, (float) box.width, (float) box.height };
    }

    juce::Font sansFont (float height, bool bold)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height,
                           bold ? juce::Font::bold : juce::Font::plain);
    }

    // The image is created cleared, so it starts transparent; a fill that isn't transparent paints
    // the whole picture opaque, while the default argument leaves it see-through.
    juce::Image blankPicture (layout::Size size, juce::Colour fill)
    {
        juce::Image image (juce::Image::ARGB, size.width, size.height, true);
        if (! fill.isTransparent())
            image.clear (image.getBounds(), fill);
        return image;
    }

    // The body is inset one scaled pixel so the rounded rim sits inside the picture. The gradient
    // runs from panelTop at the body's top to panel 60 scaled pixels down, and everything below
    // that is plain panel. The rim is drawn half a pixel in, so its one-pixel line lies inside the
    // body rather than straddling its edge.
    void drawPanelBody (juce::Graphics& g, juce::Rectangle<float> area, float scale)
    {
        const float corner = 8.0f * scale;
        const auto body = area.reduced (1.0f * scale);

        g.setGradientFill (juce::ColourGradient (palette::panelTop, 0.0f, body.getY(), palette::panel, 0.0f,
                                                 body.getY() + 60.0f * scale, false));
        g.fillRoundedRectangle (body, corner);

        g.setColour (palette::panelEdge);
        g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.0f);
    }

    void drawHeading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> row, float margin,
                      float scale)
    {
        auto font = sansFont (12.5f * scale, true);
        font.setExtraKerningFactor (0.12f);
        // Measured after the kerning is set, so the width matches the drawn text and the bracket
        // gaps stay even on both sides.
        const float textWidth = font.getStringWidthFloat (text);
        const float gap = 9.0f * scale;
        const float midY = row.getCentreY();
        const float left = row.getX() + margin;
        const float right = row.getRight() - margin;
        const float tick = 5.0f * scale;
        // The text is drawn centred in the row, so its left edge is the row's centre minus half
        // its width. For example, a 100-pixel heading in a 300-pixel row starting at 0 begins at
        // 100, and the bracket's inner ends stop gap pixels short of 100 and of 200.
        const float textLeft = row.getCentreX() - textWidth * 0.5f;

        g.setColour (palette::brandBlue);
        juce::Path bracket;
        // Each half runs from just outside the text to the margin, then turns down by the tick.
        // The halves are separate sub-paths so that no line crosses the text.
        bracket.startNewSubPath (textLeft - gap, midY);
        bracket.lineTo (left, midY);
        bracket.lineTo (left, midY + tick);
        bracket.startNewSubPath (textLeft + textWidth + gap, midY);
        bracket.lineTo (right, midY);
        bracket.lineTo (right, midY + tick);
        // Mitered joins keep the turn at each margin a sharp corner.
        g.strokePath (bracket, juce::PathStrokeType (1.5f * scale, juce::PathStrokeType::mitered));

        g.setColour (palette::heading);
        g.setFont (font);
        g.drawText (text, row, juce::Justification::centred, false);
    }

    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float scale,
                      juce::Justification justification)
    {
        auto font = sansFont (10.5f * scale, true);
        font.setExtraKerningFactor (0.08f);
        g.setFont (font);
        g.setColour (palette::caption);
        g.drawText (text, area, justification, false);
    }

    void drawSlot (juce::Graphics& g, juce::Rectangle<float> area, float scale)
    {
        const float corner = 3.0f * scale;
        g.setColour (palette::slot);
        g.fillRoundedRectangle (area, corner);

        // Shadow along the top edge, light along the bottom: the slot reads as recessed.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (area.getX() + corner, area.getY() + 0.5f, area.getRight() - corner, area.getY() + 0.5f, 1.0f);
        g.setColour (palette::slotEdge);
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        // The light line lies half a pixel below the area's bottom, just outside the fill, and
        // stops a corner's length from each side.
        g.drawLine (area.getX() + corner, area.getBottom() + 0.5f, area.getRight() - corner, area.getBottom() + 0.5f,
                    1.0f);
    }

    void drawDialBed (juce::Graphics& g, const juce::String& caption, const layout::Box& dial, layout::Size textBox,
                      float scale)
    {
        // Uses the layout's own rotary area and radius, so the well is centred where the dial is
        // drawn. The well reaches 5 scaled pixels past the dial: a dial radius of 30 gives a
        // 35-pixel well at scale 1 and 37.5 at scale 1.5.
        const auto rotary = layout::rotaryArea (dial, textBox);
        const float radius = layout::dialRadius (rotary) + 5.0f * scale;
        const float cx = rotary.centreX(), cy = rotary.centreY();
        const juce::Rectangle<float> disc (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);

        // Deeper at the top, as if lit from above.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0c0d0f), cx, cy - radius, palette::well, cx,
                                                 cy + radius * 0.4f, false));
        g.fillEllipse (disc);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), cx, cy - radius,
                                                 palette::wellRim, cx, cy + radius, false));
        g.drawEllipse (disc.reduced (0.5f), 1.2f * scale);

        // Marks at the two ends of the dial's travel (the framework's default
        // rotary angles, 1.2 pi to 2.8 pi clockwise from twelve o'clock).
        g.setColour (palette::faint);
        for (float angle : { 1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi })
        {
            // The marks sit 3.5 scaled pixels outside the well. With x from sin and y from minus
            // cos, angle 0 points up and angles grow clockwise on screen.
            const float r = radius + 3.5f * scale, dot = 1.6f * scale;
            g.fillEllipse (cx + r * std::sin (angle) - dot, cy - r * std::cos (angle) - dot, dot * 2.0f, dot * 2.0f);
        }

        drawSlot (g, toFloat (layout::textBoxBelow (dial, textBox)), scale);

        const float captionHeight = 16.0f * scale;
        // The caption box is 160 scaled pixels wide and centred on the dial, with its bottom one
        // scaled pixel above the top of the well.
        drawCaption (g, caption,
                     { cx - 80.0f * scale, disc.getY() - captionHeight - 1.0f * scale, 160.0f * scale, captionHeight },
                     scale);
    }

    void drawTabTrough (juce::Graphics& g, juce::Rectangle<float> area, float scale)
    {
        g.setColour (palette::baseDeep);
        g.fillRoundedRectangle (area, 5.0f * scale);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRoundedRectangle (area.reduced (0.5f), 5.0f * scale, 1.0f);
    }

    void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, Face face, float scale)
    {
        const auto colours = faceColours (face);
        const float corner = 3.5f * scale;

        // Flat fill (the state's colour is exact at the centre), a thin lit top edge.
        g.setColour (colours.fill);
        g.fillRoundedRectangle (area, corner);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // The highlight stops a corner's length from each side so that it doesn't cross the
        // rounded corners.
        g.drawLine (area.getX() + corner, area.getY() + 1.5f, area.getRight() - corner, area.getY() + 1.5f, 1.0f);
        g.setColour (colours.edge);
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    }

    void drawButtonLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour ink,
                          float height)
    {
        auto font = sansFont (height, true);
        font.setExtraKerningFactor (0.06f);
        g.setFont (font);
        g.setColour (ink);
        // drawFittedText takes an integer rectangle. With one line and a minimum horizontal scale
        // of 0.7, it may squeeze a long label to 70 percent of its natural width to keep it on one
        // line.
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.7f);
    }
}
