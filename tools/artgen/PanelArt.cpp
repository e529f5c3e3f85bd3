/*
 * Draws the background pictures of the window, the toolbar and each panel for a size mode. Every
 * panel picture goes through drawPanelPicture, which scales the graphics so content is laid out in
 * the panel's own coordinates from the layout tables, paints the common body and then the panel's
 * content. The upper and lower panel helpers add the heading and a trough under the tabs the
 * window lays over the panel. Lengths are multiplied by scaleOf (mode), and later drawing covers
 * earlier drawing, so body, heading, trough and content must come in that order.
 */
#include "tools/artgen/PanelArt.h"

namespace qev::artgen
{
    namespace
    {
        using layout::Box;
        using layout::Size;
        using layout::SizeMode;

        /** Draws a panel picture in the panel's own coordinates. A picture
            larger than its panel is drawn stretched to the picture, since the
            panel draws it stretched back into its bounds. */
        template <typename DrawContent>
        juce::Image drawPanelPicture (Size picture, Size panel, float scale, DrawContent&& drawContent)
        {
            // The two axes are scaled separately. Example: a 800 x 400 picture for a 400 x 200
            // panel scales both by 2, so a point at (10, 10) in the panel lands at (20, 20);
            // unequal ratios stretch the content unevenly.
            auto image = blankPicture (picture, palette::base);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) picture.width / (float) panel.width,
                                                          (float) picture.height / (float) panel.height));
            const juce::Rectangle<float> area (0.0f, 0.0f, (float) panel.width, (float) panel.height);
            drawPanelBody (g, area, scale);
            drawContent (g, area);
            return image;
        }

        /** The heading row at the top of a panel, with its bracket line. */
        void drawPanelHeading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> panel, float scale)
        {
            // The heading row starts 9 scaled units below the panel top and is 24 high, with
            // 16-unit text.
            drawHeading (g, text, panel.withTrimmedTop (9.0f * scale).withHeight (24.0f * scale), 16.0f * scale, scale);
        }

        /** The trough under a row of tabs the window lays over this panel. */
        void drawTabsTrough (juce::Graphics& g, std::initializer_list<Box> tabs, const Box& panel, float scale)
        {
            // all starts empty; the first tab replaces it and later tabs widen it, and the trough
            // is drawn 3 scaled units outside the union of all tabs.
            juce::Rectangle<float> all;
            for (const auto& tab : tabs)
            {
                // The tab boxes belong to the window layout and are taken relative to the panel
                // box before the union.
                const auto area = toFloat (tab.relativeTo (panel));
                all = all.isEmpty() ? area : all.getUnion (area);
            }
            drawTabTrough (g, all.expanded (3.0f * scale), scale);
        }

        void drawUpperTabsTrough (juce::Graphics& g, SizeMode mode, float scale)
        {
            const auto& w = layout::window (mode);
            // Only the tabs over the upper panel, with the upper panel's box as reference.
            drawTabsTrough (g, { w.sphericalTab, w.cartesianTab, w.motionTab }, w.upperPanel, scale);
        }

        void drawLowerTabsTrough (juce::Graphics& g, SizeMode mode, float scale)
        {
            const auto& w = layout::window (mode);
            drawTabsTrough (g, { w.hrtfTab, w.sizeTab, w.roomTab, w.filterTab }, w.lowerPanel, scale);
        }

        /** A darker recess grouping toggles that belong together. */
        void drawGroupRecess (juce::Graphics& g, std::initializer_list<Box> members, float scale)
        {
            // The members are already in the panel's own coordinates, so a default Box is passed
            // as the panel.
            drawTabsTrough (g, members, {}, scale);
        }

        /** The upper panels' frame: heading and the tab trough. */
        template <typename DrawContent>
        juce::Image drawUpperPanel (SizeMode mode, Size picture, const juce::String& heading, DrawContent&& drawContent)
        {
            // The heading and trough are drawn before the content so the content's beds lie over
            // them.
            const float scale = scaleOf (mode);
            return drawPanelPicture (picture, layout::window (mode).upperPanel.size(), scale,
                                     [&] (juce::Graphics& g, juce::Rectangle<float> area)
                                     {
                                         drawPanelHeading (g, heading, area, scale);
                                         drawUpperTabsTrough (g, mode, scale);
                                         drawContent (g, scale);
                                     });
        }

        /** The lower panels' frame: the heading ACOUSTIC PARAMETERS and the tab trough. */
        template <typename DrawContent>
        juce::Image drawLowerPanel (SizeMode mode, Size picture, DrawContent&& drawContent)
        {
            const float scale = scaleOf (mode);
            return drawPanelPicture (picture, layout::window (mode).lowerPanel.size(), scale,
                                     [&] (juce::Graphics& g, juce::Rectangle<float> area)
                                     {
                                         drawPanelHeading (g, "ACOUSTIC PARAMETERS", area, scale);
                                         drawLowerTabsTrough (g, mode, scale);
                                         drawContent (g, scale);
                                     });
        }

        /** A caption in the left margin, level with a control to its right. */
        void drawCaptionLeftOf (juce::Graphics& g, const juce::String& text, const Box& control, float scale,
                                bool spacedCapitals)
        {
            const auto box = toFloat (control);
            // The area runs from 16 scaled units to 4 units short of the control, level with it.
            // Example at scale 1: a control at x = 120 gives an area from 16 to 116.
            const juce::Rectangle<float> area (16.0f * scale, box.getY(), box.getX() - 20.0f * scale, box.getHeight());
            if (spacedCapitals)
            {
                drawCaption (g, text, area, scale, juce::Justification::centredLeft);
                return;
            }

            // Narrowed rather than cut where the control leaves little room
            // (the high-resolution size panel).
            g.setFont (sansFont (11.5f * scale, false));
            g.setColour (palette::caption);
            // withLeft keeps the right edge, so the plain caption starts at 12 scaled units; with
            // one line and a minimum horizontal scale of 0.7, the text is squeezed before it is
            // cut.
            g.drawFittedText (text, area.withLeft (12.0f * scale).toNearestInt(), juce::Justification::centredLeft, 1,
                              0.7f);
        }

        /** A small text in the faint colour, centred in the area. */
        void drawMark (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height)
        {
            g.setFont (sansFont (height, true));
            g.setColour (palette::faint);
            g.drawText (text, area, juce::Justification::centred, false);
        }

        /** A dB scale between the two meters of a pair: ticks on the inner
            side of each meter and the level beside every 10 dB down to -40
            (below lies the read-out). */
        void drawMeterScale (juce::Graphics& g, const layout::MasterPanelLayout& m, const Box& left, const Box& right,
                             float scale)
        {
            // The framework keeps the value's row a thumb radius (half the
            // meter's width) inside the meter's ends.
            const float inset = (float) left.width * 0.5f;
            // Only the left meter's box sets the rows; the right meter's y and height are not
            // read. Example: maximum 6 dB, minimum -60 dB, top 100 and span 300 put 0 dB at 100 +
            // 300 * 6 / 66, about 127, and -40 dB at about 309.
            const float top = (float) left.y + inset;
            const float span = (float) left.height - 2.0f * inset;
            const float gapLeft = (float) left.right() + 3.0f * scale;
            const float gapRight = (float) right.x - 3.0f * scale;

            // Five levels from 0 to -40 dB; the label shows the number without its minus sign.
            for (int db = 0; db >= -40; db -= 10)
            {
                const float y = top + span * ((float) db - m.meterMaximumDb) / (m.meterMinimumDb - m.meterMaximumDb);
                g.setColour (palette::faint);
                g.fillRect (juce::Rectangle<float> (gapLeft, y - 0.5f, 3.0f * scale, 1.0f));
                g.fillRect (juce::Rectangle<float> (gapRight - 3.0f * scale, y - 0.5f, 3.0f * scale, 1.0f));
                drawMark (g, juce::String (-db), { gapLeft, y - 6.0f * scale, gapRight - gapLeft, 12.0f * scale },
                          8.0f * scale);
            }
        }

        void drawMeterPair (juce::Graphics& g, const layout::MasterPanelLayout& m, const juce::String& caption,
                            const Box& left, const Box& right, const Box& readout, float scale)
        {
            // Iterates over addresses so that comparing with &left picks the L or R mark; the slot
            // is widened by 2 scaled units but raised by 2 unscaled pixels.
            for (const auto* meter : { &left, &right })
            {
                drawSlot (g, toFloat (*meter).expanded (2.0f * scale, 2.0f), scale);
                drawMark (g, meter == &left ? "L" : "R",
                          { (float) meter->x - 8.0f * scale, (float) meter->y - 16.0f * scale,
                            (float) meter->width + 16.0f * scale, 12.0f * scale },
                          9.0f * scale);
            }

            const float pairLeft = (float) left.x, pairRight = (float) right.right();
            // The caption sits 36 scaled units above the meters' tops and reaches 20 units past
            // each meter.
            drawCaption (g, caption,
                         { pairLeft - 20.0f * scale, (float) left.y - 36.0f * scale,
                           pairRight - pairLeft + 40.0f * scale, 16.0f * scale },
                         scale);
            drawMeterScale (g, m, left, right, scale);

            // The slot the peak read-out's text sits in (12 px text at the read-out's centre).
            const auto centre = toFloat (readout).getCentre();
            // The read-out slot is as wide as the gap between the meters less 6 scaled units, and
            // 16 pixels high, centred on the read-out.
            const float gap = (float) (right.x - left.right());
            drawSlot (g, juce::Rectangle<float> (gap - 6.0f * scale, 16.0f).withCentre (centre), scale);
        }
    }

    // The picture is w.background in size but drawn in window coordinates through the transform,
    // so the same layout boxes serve both size pictures.
    juce::Image drawWindowBackground (SizeMode mode)
    {
        const auto& w = layout::window (mode);
        const float scale = scaleOf (mode);
        auto image = blankPicture (w.background, palette::base);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) w.background.width / (float) w.window.width,
                                                      (float) w.background.height / (float) w.window.height));

        // A faint light from the top of the window.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1d22), 0.0f, 0.0f, palette::base, 0.0f,
                                                 140.0f * scale, false));
        // The gradient fades to the base colour over the top 140 scaled units of the window.
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w.window.width, 140.0f * scale));

        // Product title in the header row.
        const juce::Rectangle<float> title ((float) w.upperPanel.x + 4.0f * scale, 10.0f * scale, 400.0f * scale,
                                            26.0f * scale);
        auto font = sansFont (15.0f * scale, true);
        font.setExtraKerningFactor (0.18f);
        g.setFont (font);
        g.setColour (palette::heading);
        g.drawText ("QEV SONARITH", title, juce::Justification::centredLeft, false);
        // Measured with the same kerned font that drew the title, so the subtitle starts 12 scaled
        // units after the title's last letter.
        const float titleWidth = font.getStringWidthFloat ("QEV SONARITH");
        auto subtitle = sansFont (10.0f * scale, true);
        subtitle.setExtraKerningFactor (0.15f);
        g.setFont (subtitle);
        g.setColour (palette::faint);
        g.drawText ("BINAURAL ROOM", title.withTrimmedLeft (titleWidth + 12.0f * scale).translated (0.0f, 1.0f * scale),
                    juce::Justification::centredLeft, false);
        // A short accent bar 1 scaled unit under the title row.
        g.setColour (palette::brandBlue);
        g.fillRect (juce::Rectangle<float> ((float) w.upperPanel.x + 4.0f * scale, title.getBottom() + 1.0f * scale,
                                            28.0f * scale, 2.0f * scale));

        // The scene's frame; the window fills the scene itself.
        const auto scene = toFloat (w.scene);
        // The frame is drawn 4 scaled units outside the scene and the scene filled last, so only
        // the rim of the frame shows.
        g.setColour (palette::baseDeep);
        g.fillRoundedRectangle (scene.expanded (4.0f * scale), 6.0f * scale);
        g.setColour (palette::panelEdge);
        g.drawRoundedRectangle (scene.expanded (4.0f * scale).reduced (0.5f), 6.0f * scale, 1.0f);
        g.setColour (palette::sceneFill);
        g.fillRect (scene);

        // The view and zoom columns beside the scene.
        const auto group = [&] (const juce::String& caption, const Box& first, const Box& last)
        {
            // The group reaches from the first to the last button, 20 scaled units higher for its
            // caption and 5 units wider all round; its body uses 0.6 of the scale, so its details
            // come out finer than a panel's.
            const auto buttons = toFloat (first).getUnion (toFloat (last));
            const auto area = buttons.withTop (buttons.getY() - 20.0f * scale).expanded (5.0f * scale, 5.0f * scale);
            drawPanelBody (g, area, scale * 0.6f);
            drawCaption (g, caption, area.withHeight (22.0f * scale).translated (0.0f, 3.0f * scale), scale);
        };
        group ("VIEW", w.threeDViewButton, w.topViewButton);
        group ("ZOOM", w.zoomInButton, w.zoomOutButton);

        // The bed for the distance scale dial and its text box beside the scene.
        drawDialBed (g, "SCALE", w.distanceScalerDial, w.distanceScalerTextBox, scale);
        return image;
    }

    // No transform here: the toolbar picture is drawn in its own pixels at the given scale, with a
    // one-pixel line along its top.
    juce::Image drawToolbarBackground (SizeMode mode)
    {
        const auto& t = layout::toolbar (mode);
        const float scale = scaleOf (mode);
        auto image = blankPicture (t.background, palette::baseDeep);
        juce::Graphics g (image);
        const auto area = image.getBounds().toFloat();

        g.setColour (palette::panelEdge);
        g.fillRect (area.withHeight (1.0f));

        auto font = sansFont (9.0f * scale, true);
        font.setExtraKerningFactor (0.2f);
        g.setFont (font);
        g.setColour (palette::faint);
        // The literal holds UTF-8 bytes beyond ASCII, so it goes through fromUTF8 rather than a
        // plain char conversion.
        g.drawText (juce::String::fromUTF8 ("QEV SONARITH  \xc2\xb7  BINAURAL ROOM PROCESSOR"), area,
                    juce::Justification::centred, false);
        return image;
    }

    juce::Image drawPositionBackground (SizeMode mode, const std::array<const char*, 3>& captions)
    {
        const auto& p = layout::positionPanel (mode);
        return drawUpperPanel (mode, p.background, "SOURCE PARAMETERS",
                               [&] (juce::Graphics& g, float scale)
                               {
                                   // One caption for each of the three dials, in order; all three
                                   // share the panel's single text box.
                                   for (size_t i = 0; i < captions.size(); ++i)
                                       drawDialBed (g, captions[i], p.dials[i], p.textBox, scale);
                               });
    }

    juce::Image drawMotionBackground (SizeMode mode)
    {
        const auto& m = layout::motionPanel (mode);
        return drawUpperPanel (
                mode, m.background, "MOTION",
                [&] (juce::Graphics& g, float scale)
                {
                    drawCaptionLeftOf (g, "PATH", m.presetSelector, scale, true);
                    // withSize sizes each recess to the toggle's picture rather than its box, so
                    // the recess surrounds what the button actually draws.
                    drawGroupRecess (
                            g, { m.runButton.withSize (m.runFlipPicture), m.flipButton.withSize (m.runFlipPicture) },
                            scale);
                    drawGroupRecess (
                            g, { m.freeButton.withSize (m.freePicture), m.syncButton.withSize (m.syncPicture) }, scale);
                    drawDialBed (g, "SPEED / BEATS", m.speedSlider, m.textBox, scale);
                    drawDialBed (g, "SIZE", m.scalerSlider, m.textBox, scale);
                });
    }

    juce::Image drawSizeBackground (SizeMode mode)
    {
        const auto& p = layout::sizePanel (mode);
        return drawLowerPanel (mode, p.background,
                               [&] (juce::Graphics& g, float scale)
                               {
                                   drawCaptionLeftOf (g, "Select Room", p.roomPresetSelector, scale, false);
                                   const char* captions[] = { "WIDTH", "LENGTH", "HEIGHT" };
                                   // The captions follow the order of p.dials; all dials share one
                                   // text box.
                                   for (size_t i = 0; i < p.dials.size(); ++i)
                                       drawDialBed (g, captions[i], p.dials[i], p.textBox, scale);
                               });
    }

    juce::Image drawGainBackground (SizeMode mode)
    {
        const auto& p = layout::gainPanel (mode);
        return drawLowerPanel (mode, p.background,
                               [&] (juce::Graphics& g, float scale)
                               {
                                   // clang-format off
            drawDialBed (g, "ROOM GAIN", p.roomGainDial, p.roomGainTextBox, scale);
            // Six wall dials, each bed placed by its own box but sharing the wall text box.
            const std::pair<const char*, Box> walls[] = { { "LEFT", p.leftDial },   { "FRONT", p.frontDial },
                                                          { "CEILING", p.ceilingDial }, { "RIGHT", p.rightDial },
                                                          { "BACK", p.backDial },   { "FLOOR", p.floorDial } };
            for (const auto& [caption, dial] : walls)
                                       // clang-format on
                                       drawDialBed (g, caption, dial, p.wallTextBox, scale);
                               });
    }

    juce::Image drawFilterBackground (SizeMode mode)
    {
        const auto& p = layout::filterPanel (mode);
        return drawLowerPanel (mode, p.background,
                               [&] (juce::Graphics& g, float scale)
                               {
                                   drawDialBed (g, "HIGH SHELF GAIN", p.highShelfGainSlider, p.textBox, scale);
                                   drawDialBed (g, "CUT OFF FREQ", p.cutoffSlider, p.textBox, scale);
                               });
    }

    juce::Image drawHrtfBackground (SizeMode mode)
    {
        const auto& p = layout::hrtfPanel (mode);
        return drawLowerPanel (
                mode, p.background,
                [&] (juce::Graphics& g, float scale)
                {
                    drawDialBed (g, "HRTF GAIN", p.hrtfGainSlider, p.textBox, scale);

                    // MODE ends just left of the information icon, over the two toggles.
                    const auto icon = toFloat (p.infoIcon);
                    // MODE starts at the high-quality toggle's left edge and ends 4 scaled units
                    // before the information icon, on the icon's row, right-aligned.
                    const float left = (float) p.highQualityButton.x;
                    drawCaption (g, "MODE", { left, icon.getY(), icon.getX() - 4.0f * scale - left, icon.getHeight() },
                                 scale, juce::Justification::centredRight);
                    drawGroupRecess (g, { p.highQualityButton, p.standardQualityButton }, scale);
                });
    }

    juce::Image drawMasterBackground (SizeMode mode)
    {
        // The master panel has no tabs, so it goes straight to drawPanelPicture with its own panel
        // size and no trough.
        const auto& m = layout::masterPanel (mode);
        const float scale = scaleOf (mode);
        return drawPanelPicture (
                m.background, m.panel, scale,
                [&] (juce::Graphics& g, juce::Rectangle<float> area)
                {
                    drawPanelHeading (g, "MASTER", area, scale);
                    drawMeterPair (g, m, "INPUT", m.inputMeterLeft, m.inputMeterRight, m.inputPeakDisplay, scale);
                    drawMeterPair (g, m, "OUTPUT", m.outputMeterLeft, m.outputMeterRight, m.outputPeakDisplay, scale);

                    // Balance: caption above, L and R at the ends of the track, a centre mark.
                    const auto balance = toFloat (m.inputBalanceSlider);
                    // The caption sits in a 16-unit row starting 14 scaled units above the
                    // slider's top.
                    drawCaption (g, "INPUT BALANCE",
                                 balance.withY (balance.getY() - 14.0f * scale).withHeight (16.0f * scale), scale);
                    const float trackY = balance.getCentreY();
                    // The L and R marks are centred on the slider's ends, 20 scaled units above
                    // the track's centre line.
                    drawMark (g, "L",
                              { balance.getX() - 6.0f * scale, trackY - 20.0f * scale, 12.0f * scale, 12.0f * scale },
                              9.0f * scale);
                    drawMark (
                            g, "R",
                            { balance.getRight() - 6.0f * scale, trackY - 20.0f * scale, 12.0f * scale, 12.0f * scale },
                            9.0f * scale);
                    g.setColour (palette::faint);
                    // The centre mark runs from 12 to 7 scaled units above the track's centre, at
                    // the slider's midpoint.
                    g.fillRect (juce::Rectangle<float> (balance.getCentreX() - 0.5f, trackY - 12.0f * scale, 1.0f,
                                                        5.0f * scale));

                    drawDialBed (g, "MASTER GAIN", m.masterGainDial, m.masterGainTextBox, scale);
                    // The recess is sized to the boost picture so it matches what the toggles
                    // draw.
                    drawGroupRecess (g,
                                     { m.trebleBoostButton.withSize (m.boostPicture),
                                       m.bassBoostButton.withSize (m.boostPicture) },
                                     scale);
                });
    }
}
