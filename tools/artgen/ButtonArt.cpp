/*
 * Draws the button pictures: labelled buttons, icon buttons with a caption, the size switch, the
 * boost toggle, the logo and the help button. Most functions make a blank transparent picture of
 * the requested size, paint a face through the shared style in the given state's colours, then
 * draw the label or symbol in that state's ink, so the states of one button differ only in colour.
 * Icons are built from a centre and a radius taken from their area, as two paths: one stroked and
 * one filled. The size switch and help button derive their scale from the picture's width instead
 * of taking it as an argument.
 */
#include "tools/artgen/ButtonArt.h"

namespace qev::artgen
{
    namespace
    {
        // The whole picture as a float rectangle at the origin.
        juce::Rectangle<float> pictureArea (layout::Size size)
        {
            return { 0.0f, 0.0f, (float) size.width, (float) size.height };
        }

        // Curved joins and round caps for every icon line.
        juce::PathStrokeType iconStroke (float width)
        {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        }

        /** A head seen from the side, front or above: a circle, with a nose
            pointing along (nx, ny) when the view shows one. */
        void addHead (juce::Path& path, juce::Point<float> centre, float radius, juce::Point<float> nose)
        {
            path.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
            // A zero nose, as in the front view, gives just the circle.
            if (nose.x != 0.0f || nose.y != 0.0f)
            {
                // side is the nose direction turned a quarter turn. For the unit noses the callers
                // pass, the triangle's base is 0.9 radius wide, centred on the circle's edge, and
                // its tip lies 1.6 radius from the centre.
                const juce::Point<float> side (-nose.y, nose.x);
                const auto base = centre + nose * radius;
                path.addTriangle (base + side * (radius * 0.45f), base - side * (radius * 0.45f),
                                  centre + nose * (radius * 1.6f));
            }
        }

        void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, float stroke)
        {
            const auto c = area.getCentre();
            // r is half the shorter side, so every icon stays within a circle of radius r about
            // the area's centre.
            const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
            juce::Path outline; // stroked
            juce::Path solid;   // filled

            switch (icon)
            {
                case Icon::threeD:
                {
                    // An isometric cube: hexagon outline with the three near edges.
                    const float dx = r * 0.87f, dy = r * 0.5f;
                    outline.startNewSubPath (c.x, c.y - r);
                    outline.lineTo (c.x + dx, c.y - dy);
                    outline.lineTo (c.x + dx, c.y + dy);
                    outline.lineTo (c.x, c.y + r);
                    outline.lineTo (c.x - dx, c.y + dy);
                    outline.lineTo (c.x - dx, c.y - dy);
                    outline.closeSubPath();
                    // The inner Y: the two upper edges meet at the centre, and a vertical edge
                    // drops from there to the bottom corner.
                    outline.startNewSubPath (c.x - dx, c.y - dy);
                    outline.lineTo (c.x, c.y);
                    outline.lineTo (c.x + dx, c.y - dy);
                    outline.startNewSubPath (c.x, c.y);
                    outline.lineTo (c.x, c.y + r);
                    break;
                }
                case Icon::side:
                case Icon::front:
                case Icon::top:
                {
                    // The room as the view sees it, with the listener's head in it.
                    const float w = icon == Icon::side ? r * 2.0f : r * 1.6f;
                    const float h = icon == Icon::top ? r * 1.6f : r * 1.3f;
                    outline.addRectangle (c.x - w * 0.5f, c.y - h * 0.5f, w, h);
                    // The nose points right in the side view and up in the top view; the front
                    // view has none.
                    const juce::Point<float> nose = icon == Icon::side ? juce::Point<float> (1.0f, 0.0f)
                            : icon == Icon::top                        ? juce::Point<float> (0.0f, -1.0f)
                                                                       : juce::Point<float>();
                    addHead (solid, c, r * 0.28f, nose);
                    if (icon != Icon::top)
                    {
                        // Floor line under the room.
                        solid.addRectangle (c.x - w * 0.5f, c.y + h * 0.5f, w, stroke * 1.2f);
                    }
                    break;
                }
                case Icon::zoomIn:
                case Icon::zoomOut:
                {
                    // The lens is shifted up and left of the centre, so the handle, running from
                    // the lens's lower-right rim to 0.9r down-right of the centre, stays within
                    // the radius.
                    const float lens = r * 0.62f;
                    const juce::Point<float> lc (c.x - r * 0.18f, c.y - r * 0.18f);
                    outline.addEllipse (lc.x - lens, lc.y - lens, lens * 2.0f, lens * 2.0f);
                    outline.startNewSubPath (lc.x + lens * 0.72f, lc.y + lens * 0.72f);
                    outline.lineTo (c.x + r * 0.9f, c.y + r * 0.9f);
                    // A horizontal bar inside the lens makes the minus; zoom-in adds a vertical
                    // bar to make a plus.
                    outline.startNewSubPath (lc.x - lens * 0.5f, lc.y);
                    outline.lineTo (lc.x + lens * 0.5f, lc.y);
                    if (icon == Icon::zoomIn)
                    {
                        outline.startNewSubPath (lc.x, lc.y - lens * 0.5f);
                        outline.lineTo (lc.x, lc.y + lens * 0.5f);
                    }
                    break;
                }
                case Icon::reset:
                {
                    // A circular arrow, open at the top right, head pointing clockwise.
                    const float ring = r * 0.72f;
                    const float start = juce::MathConstants<float>::pi * 0.35f;
                    const float end = juce::MathConstants<float>::twoPi - 0.15f;
                    outline.addCentredArc (c.x, c.y, ring, ring, 0.0f, start, end, true);
                    const juce::Point<float> tip (c.x + ring * std::sin (start), c.y - ring * std::cos (start));
                    // along is the clockwise tangent at the start angle and across is the outward
                    // radius there. The triangle's point lies ahead of the tip along the circle,
                    // and its base spans 1.5 head lengths across the ring.
                    const juce::Point<float> along (std::cos (start), std::sin (start));
                    const juce::Point<float> across (std::sin (start), -std::cos (start));
                    const float head = r * 0.38f;
                    solid.addTriangle (tip + along * (head * 0.9f),
                                       tip + across * (head * 0.75f) - along * (head * 0.2f),
                                       tip - across * (head * 0.75f) - along * (head * 0.2f));
                    break;
                }
            }

            // Both paths take the current colour, which the caller sets before calling.
            g.strokePath (outline, iconStroke (stroke));
            g.fillPath (solid);
        }
    }

    juce::Image drawLabelButton (layout::Size size, const juce::String& label, Face face, float scale, float textHeight)
    {
        auto image = blankPicture (size);
        juce::Graphics g (image);
        const auto area = pictureArea (size);
        drawButtonFace (g, area, face, scale);

        // A height of zero or less asks for the default: 11 scaled pixels, capped at 52 percent of
        // the picture height. That gives 11 for a 24-pixel button but 10.4 for a 20-pixel one.
        if (textHeight <= 0.0f)
            textHeight = juce::jmin (11.0f * scale, (float) size.height * 0.52f);
        // The label is inset 4 scaled pixels on the left and right only.
        drawButtonLabel (g, label, area.reduced (4.0f * scale, 0.0f), faceColours (face).ink, textHeight);
        return image;
    }

    juce::Image drawIconButton (layout::Size size, Icon icon, const juce::String& label, Face face, float scale)
    {
        auto image = blankPicture (size);
        juce::Graphics g (image);
        auto area = pictureArea (size);
        // The face is inset 2 scaled pixels, leaving a transparent margin around it.
        drawButtonFace (g, area.reduced (2.0f * scale), face, scale);

        const auto ink = faceColours (face).ink;
        auto inner = area.reduced (4.0f * scale, 5.0f * scale);
        // The label takes the bottom 9 scaled pixels of the inner area, and the icon gets a
        // centred square of the remaining height. At scale 1, a 40-pixel-tall picture leaves 40 −
        // 10 − 9 = 21 pixels, reduced to an 18-pixel square.
        const auto labelRow = inner.removeFromBottom (9.0f * scale);

        g.setColour (ink);
        drawIcon (g, icon, inner.withSizeKeepingCentre (inner.getHeight(), inner.getHeight()).reduced (1.5f * scale),
                  1.6f * scale);
        drawButtonLabel (g, label, labelRow, ink, 7.5f * scale);
        return image;
    }

    juce::Image drawSizeSwitch (layout::Size size, bool outwards, Face face)
    {
        auto image = blankPicture (size);
        juce::Graphics g (image);
        const auto area = pictureArea (size);
        // A 25-pixel-wide picture draws at scale 1 and a 50-pixel one at 2.
        const float scale = (float) size.width / 25.0f;
        drawButtonFace (g, area, face, scale);

        // Four arrows on the diagonals, their heads at the corners (outwards)
        // or at the centre (inwards).
        const auto c = area.getCentre();
        const float nearEnd = 2.5f * scale, farEnd = 8.0f * scale, head = 3.2f * scale;
        juce::Path arrows;
        for (int corner = 0; corner < 4; ++corner)
        {
            // Corners 0 to 3 give directions (-1,-1), (1,-1), (-1,1) and (1,1): the four
            // diagonals.
            const juce::Point<float> d (corner % 2 == 0 ? -1.0f : 1.0f, corner < 2 ? -1.0f : 1.0f);
            const auto from = c + d * (outwards ? nearEnd : farEnd);
            const auto to = c + d * (outwards ? farEnd : nearEnd);
            // back is the unit vector from the head back along the shaft, and nearEnd differs from
            // farEnd, so the distance is never zero. Each head stroke goes along only its x or its
            // y, making a right-angled head. With back about (0.71, 0.71), each stroke is about
            // 0.71 × 3.2 ≈ 2.3 scaled pixels.
            const auto back = (from - to) / from.getDistanceFrom (to);
            arrows.startNewSubPath (from);
            arrows.lineTo (to);
            arrows.startNewSubPath (to + juce::Point<float> (back.x * head, 0.0f));
            arrows.lineTo (to);
            arrows.lineTo (to + juce::Point<float> (0.0f, back.y * head));
        }

        g.setColour (faceColours (face).ink);
        g.strokePath (arrows, iconStroke (1.4f * scale));
        return image;
    }

    juce::Image drawBoostToggle (layout::Size picture, layout::Size button, const juce::String& label, Face face,
                                 float scale)
    {
        auto image = blankPicture (picture);
        juce::Graphics g (image);

        // Where the button shows this picture: centred, offsets truncated as
        // the image button truncates them.
        const float left = (float) -((button.width - picture.width) / 2);
        // Integer division truncates toward zero: with a 111-pixel picture and a 100-pixel button,
        // (100 − 111) / 2 is −5, so the button's area starts 5 pixels into the picture.
        const float top = (float) -((button.height - picture.height) / 2);
        const juce::Rectangle<float> buttonArea (left, top, (float) button.width, (float) button.height);
        // The face is inset 4 unscaled pixels from the button's area.
        const auto faceArea = buttonArea.reduced (4.0f);

        // The glow is drawn only in the down state and only when the picture and button sizes
        // differ.
        if (picture != button && face == Face::down)
        {
            // Glow in the margin outside the button: the button clips it.
            for (int ring = 3; ring >= 1; --ring)
            {
                g.setColour (palette::brandBlue.withAlpha (0.12f * (float) (4 - ring)));
                g.fillRoundedRectangle (faceArea.expanded ((float) ring * 1.5f), 5.0f + (float) ring);
            }
        }

        // Drawn after the glow, so the face covers the inner part of the rings.
        drawButtonFace (g, faceArea, face, scale);

        // An indicator lamp at the left, lit when the boost is on.
        const float lamp = 5.0f * scale;
        const juce::Rectangle<float> lampArea (faceArea.getX() + 9.0f * scale, faceArea.getCentreY() - lamp * 0.5f,
                                               lamp, lamp);
        // The lamp has its own colour for each state, brightest when down.
        g.setColour (face == Face::down           ? juce::Colour (0xffdfe8ff)
                             : face == Face::over ? juce::Colour (0xff7c818c)
                                                  : juce::Colour (0xff3a3d45));
        g.fillEllipse (lampArea);

        // The text starts 2 scaled pixels right of the lamp and stops 10 scaled pixels short of
        // the face's right edge. Its height is 11 scaled pixels, capped at 45 percent of the
        // face's height.
        auto textArea = faceArea.withTrimmedLeft (lampArea.getRight() - faceArea.getX() + 2.0f * scale)
                                .withTrimmedRight (10.0f * scale);
        drawButtonLabel (g, label, textArea, faceColours (face).ink,
                         juce::jmin (11.0f * scale, faceArea.getHeight() * 0.45f));
        return image;
    }

    juce::Image drawLogo (layout::Size size, float scale)
    {
        auto image = blankPicture (size);
        juce::Graphics g (image);
        const auto area = pictureArea (size);

        // A small blue mark, then the maker's name in spaced capitals.
        const float mark = 8.0f * scale;
        g.setColour (palette::brandBlue);
        // The mark is 8 scaled pixels square, 4 in from the left and centred vertically. The name
        // starts at 17 scaled pixels, which leaves a 5-pixel gap after the mark at scale 1.
        g.fillRoundedRectangle ({ 4.0f * scale, area.getCentreY() - mark * 0.5f, mark, mark }, 1.5f * scale);

        auto font = sansFont (12.0f * scale, true);
        font.setExtraKerningFactor (0.28f);
        g.setFont (font);
        g.setColour (palette::heading);
        g.drawText ("TRELLAXO", area.withTrimmedLeft (17.0f * scale), juce::Justification::centredLeft, false);
        return image;
    }

    juce::Image drawHelpButton (layout::Size size)
    {
        auto image = blankPicture (size);
        juce::Graphics g (image);
        // Scale is taken from the width, with 24 pixels as scale 1; the ring is inset 3 scaled
        // pixels.
        const float scale = (float) size.width / 24.0f;
        const auto disc = pictureArea (size).reduced (3.0f * scale);

        g.setColour (palette::caption);
        g.drawEllipse (disc, 1.3f * scale);
        g.setFont (sansFont (12.0f * scale, true));
        // The question mark is shifted down half a scaled pixel within the ring.
        g.drawText ("?", disc.translated (0.0f, 0.5f * scale), juce::Justification::centred, false);
        return image;
    }
}
