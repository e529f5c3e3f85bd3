/*
 * Lays out every drawn picture on one captioned contact sheet and composes a preview of the editor
 * window from the same pictures. Each DrawnPicture pairs a catalogue entry with its rendered
 * image, and pictures are found by subject, state and size mode. The sheet is built in two passes
 * of the Shelves packer: one measures the height the image needs, the other draws at the same
 * positions, so both passes must visit the same cells in the same order with the same sizes.
 * composeWindow paints the backgrounds stretched into their layout boxes first and the buttons
 * over them, so the order of calls decides what covers what.
 */
#include "tools/artgen/ContactSheet.h"

#include "tools/artgen/ArtStyle.h"

namespace qev::artgen
{
    namespace
    {
        using artwork::State;
        using artwork::Subject;
        using layout::Box;
        using layout::SizeMode;

        const juce::Colour sheetColour { 0xff3c3d42 };
        // The sheet's width is fixed and its height comes from the measuring pass; the other
        // values are pixel spacings between cells, around the edge and for each caption row.
        constexpr int sheetWidth = 3600, margin = 24, gap = 18, captionHeight = 16;

        // A linear search that returns the first picture matching all three keys, or a default
        // juce::Image when none does; composeWindow's button helper tests isValid on the result to
        // fall back to another state.
        juce::Image imageOf (const std::vector<DrawnPicture>& pictures, Subject subject, State state, SizeMode mode)
        {
            for (const auto& drawn : pictures)
                if (drawn.picture->subject == subject && drawn.picture->state == state && drawn.picture->mode == mode)
                    return drawn.image;

            return {};
        }

        /** Places pictures left to right in rows (shelves) of the sheet's width. */
        struct Shelves
        {
            // x and y are where the next cell goes, and rowHeight is the tallest cell on the
            // current row, which sets how far the next row starts below.
            int x = margin, y = margin, rowHeight = 0;

            juce::Point<int> place (int width, int height)
            {
                // A row wraps when the cell would cross the right margin, but only if the row
                // already holds a cell, so a cell wider than the sheet still goes alone at the
                // left margin. Example: the limit is 3600 - 24 = 3576, so with x = 3000 a 600-wide
                // cell ends at 3600 and starts a new row.
                if (x + width > sheetWidth - margin && x > margin)
                {
                    x = margin;
                    y += rowHeight + gap;
                    rowHeight = 0;
                }

                const juce::Point<int> at (x, y);
                x += width + gap;
                rowHeight = juce::jmax (rowHeight, height);
                return at;
            }

            // Includes the bottom margin, so a sheet with no cells is 24 + 0 + 24 = 48 pixels
            // high.
            int bottom() const { return y + rowHeight + margin; }
        };

        template <typename Visit>
        void forEachInSheetOrder (const std::vector<DrawnPicture>& pictures, Visit&& visit)
        {
            // Regular pictures come first and then high-resolution ones; a picture with any other
            // mode is not visited.
            for (auto mode : { SizeMode::regular, SizeMode::highResolution })
                for (const auto& drawn : pictures)
                    if (drawn.picture->mode == mode)
                        visit (drawn);
        }
    }

    juce::Image makeContactSheet (const std::vector<DrawnPicture>& pictures)
    {
        const auto font = sansFont (12.0f, false);
        // A cell is as wide as the wider of its image and its caption, and as high as the image
        // plus a 4-pixel gap and the caption row. Example: a 120 x 40 image with a 150-pixel
        // caption gives a 150 x 60 cell.
        const auto cellOf = [&] (const DrawnPicture& drawn)
        {
            const juce::String caption = juce::String (drawn.picture->symbol) + "  "
                    + juce::String (drawn.image.getWidth()) + " x " + juce::String (drawn.image.getHeight());
            const int width = juce::jmax (drawn.image.getWidth(), (int) std::ceil (font.getStringWidthFloat (caption)));
            return std::make_pair (caption, juce::Point<int> (width, drawn.image.getHeight() + captionHeight + 4));
        };

        // The measuring pass, needed because the sheet image must be created at its final height.
        Shelves measure;
        forEachInSheetOrder (pictures,
                             [&] (const DrawnPicture& drawn)
                             {
                                 const auto size = cellOf (drawn).second;
                                 measure.place (size.x, size.y);
                             });

        // An opaque RGB image; its uninitialised pixels are covered by the fillAll below.
        juce::Image sheet (juce::Image::RGB, sheetWidth, measure.bottom(), false);
        juce::Graphics g (sheet);
        g.fillAll (sheetColour);
        g.setFont (font);

        // A fresh packer retraces the measured positions exactly, since cellOf returns the same
        // sizes in the same order.
        Shelves shelves;
        forEachInSheetOrder (pictures,
                             [&] (const DrawnPicture& drawn)
                             {
                                 const auto [caption, size] = cellOf (drawn);
                                 const auto at = shelves.place (size.x, size.y);
                                 g.drawImageAt (drawn.image, at.x, at.y);
                                 g.setColour (juce::Colour (0xffd8d8d8));
                                 // The caption sits 4 pixels under its image, left-aligned within
                                 // the cell's width.
                                 g.drawText (caption, at.x, at.y + drawn.image.getHeight() + 4, size.x, captionHeight,
                                             juce::Justification::centredLeft, false);
                             });

        return sheet;
    }

    juce::Image composeWindow (const std::vector<DrawnPicture>& pictures, SizeMode mode, bool motionAndHrtf)
    {
        const auto& w = layout::window (mode);
        juce::Image window (juce::Image::RGB, w.window.width, w.window.height, false);
        juce::Graphics g (window);

        const auto image = [&] (Subject subject, State state) { return imageOf (pictures, subject, state, mode); };
        // stretchToFit ignores the aspect ratio, so a background is scaled to fill its layout box
        // exactly.
        const auto stretchInto = [&] (const juce::Image& picture, const Box& bounds)
        {
            g.drawImage (picture, layout::toRectangle<juce::Rectangle<float>> (bounds),
                         juce::RectanglePlacement::stretchToFit);
        };
        // A button shows its picture centred on the size of its normal picture.
        const auto button = [&] (Subject subject, const Box& at, bool on, const Box& parent = {})
        {
            // Normal falls back to single for pictures without states; when on, the down picture
            // is shown, and if the chosen one is missing, overAndDown is used.
            auto normal = image (subject, State::normal);
            if (! normal.isValid())
                normal = image (subject, State::single);
            auto shown = on ? image (subject, State::down) : normal;
            if (! shown.isValid())
                shown = image (subject, State::overAndDown);
            // Centring uses the difference of sizes: a down picture of 96 x 46 over a normal one
            // of 80 x 30 is drawn 8 pixels up and left, so a margin around the face spreads
            // evenly. With the default parent the box is used as it stands; otherwise the parent's
            // origin is added.
            g.drawImageAt (shown, parent.x + at.x + (normal.getWidth() - shown.getWidth()) / 2,
                           parent.y + at.y + (normal.getHeight() - shown.getHeight()) / 2);
        };

        // The window background goes first, so everything after it covers it.
        stretchInto (image (Subject::windowBackground, State::single), { 0, 0, w.window.width, w.window.height });

        // The variant picks which pair of panels fills the upper and lower panel boxes.
        const auto upper = motionAndHrtf ? Subject::motionBackground : Subject::cartesianBackground;
        const auto lower = motionAndHrtf ? Subject::hrtfBackground : Subject::sizeBackground;
        stretchInto (image (upper, State::single), w.upperPanel);
        stretchInto (image (lower, State::single), w.lowerPanel);
        stretchInto (image (Subject::masterBackground, State::single), w.masterPanel);

        const auto& t = layout::toolbar (mode);
        // The toolbar picture is drawn at its own size at the toolbar's origin, not stretched into
        // w.toolbar.
        g.drawImage (image (Subject::toolbarBackground, State::single),
                     juce::Rectangle<float> ((float) w.toolbar.x, (float) w.toolbar.y, (float) t.background.width,
                                             (float) t.background.height));
        // The logo and help boxes are offset by the toolbar's position.
        button (Subject::logo, t.logoButton, false, w.toolbar);
        button (Subject::help, t.helpButton, false, w.toolbar);

        // Each tab is shown down only in the variant whose panel it opens.
        button (Subject::sphericalTab, w.sphericalTab, false);
        button (Subject::cartesianTab, w.cartesianTab, ! motionAndHrtf);
        button (Subject::motionTab, w.motionTab, motionAndHrtf);
        button (Subject::hrtfTab, w.hrtfTab, motionAndHrtf);
        button (Subject::sizeTab, w.sizeTab, ! motionAndHrtf);
        button (Subject::roomTab, w.roomTab, false);
        button (Subject::filterTab, w.filterTab, false);

        button (Subject::threeDView, w.threeDViewButton, ! motionAndHrtf);
        button (Subject::sideView, w.sideViewButton, false);
        button (Subject::frontView, w.frontViewButton, false);
        button (Subject::topView, w.topViewButton, motionAndHrtf);
        button (Subject::zoomIn, w.zoomInButton, false);
        button (Subject::resetView, w.resetViewButton, false);
        button (Subject::zoomOut, w.zoomOutButton, false);
        // A size mode shows only its own switch: enlarge in regular, shrink otherwise.
        if (mode == SizeMode::regular)
            button (Subject::enlarge, w.enlargeButton, false);
        else
            button (Subject::shrink, w.shrinkButton, false);

        const auto& m = layout::masterPanel (mode);
        button (Subject::trebleBoost, m.trebleBoostButton, motionAndHrtf, w.masterPanel);
        button (Subject::bassBoost, m.bassBoostButton, false, w.masterPanel);

        // Only this variant draws panel toggles; the cartesian and size panels get none.
        if (motionAndHrtf)
        {
            const auto& mp = layout::motionPanel (mode);
            // Run and free-running are shown down, their partners up.
            button (Subject::run, mp.runButton, true, w.upperPanel);
            button (Subject::flip, mp.flipButton, false, w.upperPanel);
            button (Subject::freeRunning, mp.freeButton, true, w.upperPanel);
            button (Subject::tempoSync, mp.syncButton, false, w.upperPanel);

            // The HRTF panel's picture is stretched into the panel, its toggles are not.
            const auto& hp = layout::hrtfPanel (mode);
            button (Subject::highQuality, hp.highQualityButton, false, w.lowerPanel);
            button (Subject::standardQuality, hp.standardQualityButton, true, w.lowerPanel);
        }

        return window;
    }
}
