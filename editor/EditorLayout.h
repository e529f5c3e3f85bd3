#pragma once

/** Every fixed place and size of the plug-in window, in both size modes.

    The window, its panels and the artwork generator all read these tables, so
    the captions, dial wells and text-box slots drawn into the pictures line up
    with the controls laid over them. Bounds are x, y, width, height in pixels:
    window children relative to the window, panel children relative to their
    panel. A table exists once per size mode; `forMode` picks one.

    No JUCE here: the generator's tables and the tests read the same numbers.
    A JUCE caller converts with toRectangle<juce::Rectangle<int>> (box). */

#include <array>

namespace qev::layout
{
    struct Size
    {
        int width = 0, height = 0;
    };

    struct Box
    {
        int x = 0, y = 0, width = 0, height = 0;

        // clang-format off
        constexpr int right() const noexcept           { return x + width; }
        constexpr int bottom() const noexcept          { return y + height; }
        constexpr float centreX() const noexcept       { return (float) x + (float) width * 0.5f; }
        constexpr float centreY() const noexcept       { return (float) y + (float) height * 0.5f; }
        constexpr Size size() const noexcept           { return { width, height }; }
        constexpr bool isEmpty() const noexcept        { return width <= 0 || height <= 0; }
        constexpr Box withSize (Size s) const noexcept { return { x, y, s.width, s.height }; }
        // clang-format on

        /** This box in the coordinates of a parent placed at `origin`. */
        constexpr Box relativeTo (const Box& origin) const noexcept
        {
            return { x - origin.x, y - origin.y, width, height };
        }
    };

    constexpr bool operator== (Size a, Size b) noexcept { return a.width == b.width && a.height == b.height; }
    constexpr bool operator!= (Size a, Size b) noexcept { return ! (a == b); }
    constexpr bool operator== (const Box& a, const Box& b) noexcept
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    constexpr bool operator!= (const Box& a, const Box& b) noexcept { return ! (a == b); }

    template <typename Rectangle>
    Rectangle toRectangle (const Box& b)
    {
        return Rectangle (b.x, b.y, b.width, b.height);
    }

    enum class SizeMode
    {
        regular,       // window 1150 x 624
        highResolution // window 1727 x 936
    };

    /** Picks the table of a size mode from its regular and high-resolution pair. */
    template <typename Table>
    constexpr const Table& forMode (SizeMode mode, const Table& regular, const Table& highResolution) noexcept
    {
        return mode == SizeMode::highResolution ? highResolution : regular;
    }

    //==============================================================================
    // Rotary dials: where the framework puts the dial and its text box.

    /** A rotary slider with its text box below: the box sits centred at the
        bottom of the slider's bounds (clipped to them, and leaving the dial at
        least 15 px), the dial fills the rest. */
    constexpr Box textBoxBelow (const Box& slider, Size textBox) noexcept
    {
        const int maxHeight = slider.height - 15 > 0 ? slider.height - 15 : 0;
        const int w = textBox.width < slider.width ? textBox.width : slider.width;
        const int h = textBox.height < maxHeight ? textBox.height : maxHeight;
        return { slider.x + (slider.width - w) / 2, slider.bottom() - h, w, h };
    }

    /** The area the dial itself is drawn in (the slider above its text box). */
    constexpr Box rotaryArea (const Box& slider, Size textBox) noexcept
    {
        const Box text = textBoxBelow (slider, textBox);
        return { slider.x, slider.y, slider.width, slider.height - text.height };
    }

    /** Radius of the drawn dial: the styles draw it 10 px inside the rotary
        area, as a circle that fits the smaller side. */
    constexpr float dialRadius (const Box& rotary) noexcept
    {
        const int w = rotary.width - 20 > 0 ? rotary.width - 20 : 0;
        const int h = rotary.height - 20 > 0 ? rotary.height - 20 : 0;
        return (float) (w < h ? w : h) * 0.5f;
    }

    //==============================================================================
    // The window (relative to the window).

    struct WindowLayout
    {
        Size window;
        Size background; // picture 3 or 73, drawn stretched to the window

        Box toolbar;
        Box masterPanel;
        Box upperPanel; // spherical, cartesian and motion panels
        Box lowerPanel; // size, HRTF, gain and filter panels

        Box sphericalTab, cartesianTab, motionTab;
        Box hrtfTab, sizeTab, roomTab, filterTab;
        Size upperTabPicture, lowerTabPicture;

        Box roomPresetSelector; // lies over the size panel
        Box scene;

        Box threeDViewButton, sideViewButton, frontViewButton, topViewButton;
        Box zoomInButton, resetViewButton, zoomOutButton;
        Size viewButtonPicture; // view, zoom and reset buttons

        Box enlargeButton;      // regular size only (empty box in high resolution)
        Box shrinkButton;       // high resolution only (empty box in the regular size)
        Size sizeSwitchPicture; // enlarge (regular) or shrink (high resolution)

        Box versionLabel;
        Box distanceScalerDial;
        Size distanceScalerTextBox;
    };

    inline constexpr WindowLayout regularWindow {
        { 1150, 624 },
        { 1150, 624 },
        { 0, 600, 1150, 40 },
        { 971, 45, 165, 538 },
        { 27, 46, 360, 258 },
        { 27, 301, 360, 281 },
        { 43, 93, 107, 30 },
        { 149, 93, 107, 30 },
        { 255, 93, 107, 30 },
        { 43, 351, 80, 30 },
        { 122, 351, 80, 30 },
        { 201, 351, 80, 30 },
        { 280, 351, 80, 30 },
        { 107, 30 },
        { 80, 30 },
        { 126, 392, 125, 20 },
        { 410, 69, 478, 478 },
        { 902, 92, 50, 45 },
        { 902, 135, 50, 45 },
        { 902, 178, 50, 45 },
        { 902, 220, 50, 45 },
        { 902, 310, 50, 45 },
        { 902, 353, 50, 45 },
        { 902, 396, 50, 45 },
        { 50, 45 },
        { 1103, 12, 25, 25 },
        {},
        { 25, 25 },
        { 1065, 579, 80, 15 },
        { 892, 479, 70, 70 },
        { 40, 15 },
    };

    inline constexpr WindowLayout highResolutionWindow {
        { 1727, 936 },
        { 1727, 936 },
        { 0, 900, 1727, 36 },
        { 1457, 67, 240, 803 },
        { 42, 67, 529, 384 },
        { 42, 455, 529, 414 },
        { 65, 140, 161, 46 },
        { 225, 140, 161, 46 },
        { 383, 140, 161, 46 },
        { 64, 531, 121, 46 },
        { 184, 531, 121, 46 },
        { 304, 531, 121, 46 },
        { 423, 531, 121, 46 },
        { 161, 46 },
        { 121, 46 },
        { 163, 587, 165, 25 },
        { 616, 104, 714, 714 },
        { 1350, 132, 75, 68 },
        { 1350, 200, 75, 68 },
        { 1350, 268, 75, 68 },
        { 1350, 336, 75, 68 },
        { 1350, 460, 75, 68 },
        { 1350, 528, 75, 68 },
        { 1350, 596, 75, 68 },
        { 75, 68 },
        {},
        { 1653, 19, 35, 35 },
        { 35, 35 },
        { 1610, 870, 80, 15 },
        { 1343, 727, 89, 89 },
        { 60, 15 },
    };

    constexpr const WindowLayout& window (SizeMode mode) noexcept
    {
        return forMode (mode, regularWindow, highResolutionWindow);
    }

    //==============================================================================
    // Source panels: spherical (azimuth, elevation, distance) and cartesian
    // (x, y, z) share one layout.

    struct PositionPanelLayout
    {
        Size panel;
        Size background;
        std::array<Box, 3> dials; // azimuth / x, elevation / y, distance / z
        Size textBox;
    };

    inline constexpr PositionPanelLayout regularPositionPanel {
        { 360, 258 },
        { 360, 258 },
        { { { 16, 120, 95, 115 }, { 128, 120, 95, 115 }, { 241, 120, 95, 115 } } },
        { 60, 20 },
    };

    inline constexpr PositionPanelLayout highResolutionPositionPanel {
        { 529, 384 },
        { 529, 384 },
        { { { 32, 184, 121, 165 }, { 198, 184, 121, 165 }, { 367, 184, 121, 165 } } },
        { 85, 20 },
    };

    constexpr const PositionPanelLayout& positionPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularPositionPanel, highResolutionPositionPanel);
    }

    //==============================================================================
    // Lower panels. Their high-resolution pictures (537 x 422) are drawn
    // stretched into the 529 x 414 panel.

    struct SizePanelLayout
    {
        Size panel;
        Size background;
        std::array<Box, 3> dials; // width, length, height
        Size textBox;
        Box roomPresetSelector; // the window's preset menu, relative to the panel
    };

    inline constexpr SizePanelLayout regularSizePanel {
        { 360, 281 },
        { 360, 281 },
        { { { 16, 147, 95, 115 }, { 128, 147, 95, 115 }, { 241, 147, 95, 115 } } },
        { 60, 20 },
        regularWindow.roomPresetSelector.relativeTo (regularWindow.lowerPanel),
    };

    inline constexpr SizePanelLayout highResolutionSizePanel {
        { 529, 414 },
        { 537, 422 },
        { { { 32, 212, 121, 165 }, { 201, 212, 121, 165 }, { 368, 212, 121, 165 } } },
        { 85, 20 },
        highResolutionWindow.roomPresetSelector.relativeTo (highResolutionWindow.lowerPanel),
    };

    constexpr const SizePanelLayout& sizePanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularSizePanel, highResolutionSizePanel);
    }

    struct GainPanelLayout
    {
        Size panel;
        Size background;
        Box roomGainDial;
        Box leftDial, frontDial, ceilingDial; // upper row
        Box rightDial, backDial, floorDial;   // lower row
        Size roomGainTextBox;
        Size wallTextBox; // the same in both modes
    };

    inline constexpr GainPanelLayout regularGainPanel {
        { 360, 281 },         { 360, 281 },        { 16, 147, 95, 115 }, { 131, 98, 70, 70 },
        { 201, 98, 70, 70 },  { 271, 98, 70, 70 }, { 131, 191, 70, 70 }, { 201, 191, 70, 70 },
        { 271, 191, 70, 70 }, { 60, 20 },          { 40, 15 },
    };

    inline constexpr GainPanelLayout highResolutionGainPanel {
        { 529, 414 },         { 537, 422 },         { 32, 212, 121, 165 }, { 200, 157, 85, 85 }, { 300, 157, 85, 85 },
        { 403, 157, 85, 85 }, { 200, 291, 85, 85 }, { 300, 291, 85, 85 },  { 403, 291, 85, 85 }, { 85, 20 },
        { 40, 15 },
    };

    constexpr const GainPanelLayout& gainPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularGainPanel, highResolutionGainPanel);
    }

    struct FilterPanelLayout
    {
        Size panel;
        Size background;
        Box highShelfGainSlider;
        Box cutoffSlider;
        Size textBox;
    };

    inline constexpr FilterPanelLayout regularFilterPanel {
        { 360, 281 }, { 360, 281 }, { 48, 147, 95, 115 }, { 206, 147, 95, 115 }, { 60, 20 },
    };

    inline constexpr FilterPanelLayout highResolutionFilterPanel {
        { 529, 414 }, { 537, 422 }, { 81, 212, 121, 165 }, { 319, 212, 121, 165 }, { 85, 20 },
    };

    constexpr const FilterPanelLayout& filterPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularFilterPanel, highResolutionFilterPanel);
    }

    struct HrtfPanelLayout
    {
        Size panel;
        Size background;
        Box hrtfGainSlider;
        Box highQualityButton;
        Box standardQualityButton;
        Box infoIcon;
        Size textBox;
        Size qualityTogglePicture; // each of the six pictures of the two toggles
    };

    inline constexpr HrtfPanelLayout regularHrtfPanel {
        { 360, 281 },          { 360, 281 },         { 48, 147, 95, 115 }, { 204, 156, 101, 24 },
        { 204, 200, 101, 24 }, { 276, 124, 17, 17 }, { 60, 20 },           { 101, 24 },
    };

    inline constexpr HrtfPanelLayout highResolutionHrtfPanel {
        { 529, 414 },         { 537, 422 }, { 81, 212, 121, 165 }, { 305, 217, 152, 37 }, { 305, 285, 152, 37 },
        { 415, 180, 20, 20 }, { 85, 20 },   { 152, 37 },
    };

    constexpr const HrtfPanelLayout& hrtfPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularHrtfPanel, highResolutionHrtfPanel);
    }

    //==============================================================================
    // Motion panel (in the upper slot).

    struct MotionPanelLayout
    {
        Size panel;
        Size background;
        Box runButton, flipButton;
        Box freeButton, syncButton;
        Box speedSlider; // the beats dial takes the same place
        Box beatsDial;
        Box scalerSlider;
        Box presetSelector;
        Size textBox;
        Size runFlipPicture; // run and flip: each of their three pictures
        Size freePicture;
        Size syncPicture;
    };

    inline constexpr MotionPanelLayout regularMotionPanel {
        { 360, 258 },
        { 360, 258 },
        { 47, 143, 56, 20 },
        { 47, 175, 56, 20 },
        { 26, 217, 48, 19 },
        { 74, 217, 48, 19 },
        { 135, 130, 80, 105 },
        { 135, 130, 80, 105 },
        { 249, 130, 80, 105 },
        { 66, 85, 125, 20 },
        { 60, 20 },
        { 56, 20 },
        { 48, 19 },
        { 48, 19 },
    };

    /** The free and sync toggles are placed at 60 x 29 but take the size of
        their pictures (81 x 29 and 80 x 29) once those are set. */
    inline constexpr MotionPanelLayout highResolutionMotionPanel {
        { 529, 384 },
        { 529, 384 },
        { 64, 220, 80, 30 },
        { 64, 265, 80, 30 },
        { 24, 326, 60, 29 },
        { 104, 326, 60, 29 },
        { 212, 195, 95, 155 },
        { 212, 195, 95, 155 },
        { 380, 195, 95, 155 },
        { 82, 131, 165, 25 },
        { 85, 20 },
        { 80, 30 },
        { 81, 29 },
        { 80, 29 },
    };

    constexpr const MotionPanelLayout& motionPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularMotionPanel, highResolutionMotionPanel);
    }

    //==============================================================================
    // Master panel (right-hand strip).

    struct MasterPanelLayout
    {
        Size panel;
        Size background;
        Box masterGainDial;
        Box inputBalanceSlider;
        Box trebleBoostButton, bassBoostButton;
        Box inputMeterLeft, inputMeterRight;
        Box outputMeterLeft, outputMeterRight;
        Box inputPeakDisplay, outputPeakDisplay;
        Size masterGainTextBox;
        Size boostPicture;     // normal and mouse-over pictures of both toggles
        Size boostDownPicture; // down pictures: larger, clipped by the button
        float meterMinimumDb = -50.0f, meterMaximumDb = 0.0f;
    };

    inline constexpr MasterPanelLayout regularMasterPanel {
        { 165, 538 },           { 165, 538 },          { 30, 339, 95, 115 }, { 23, 271, 112, 50 }, { 12, 461, 135, 30 },
        { 12, 492, 135, 30 },   { 18, 75, 4, 160 },    { 55, 75, 4, 160 },   { 93, 75, 4, 160 },   { 132, 75, 4, 160 },
        { -13, 150, 100, 160 }, { 62, 150, 100, 160 }, { 60, 20 },           { 143, 39 },          { 149, 44 },
    };

    inline constexpr MasterPanelLayout highResolutionMasterPanel {
        { 240, 803 },         { 240, 803 },         { 54, 511, 121, 165 }, { 39, 409, 157, 70 },
        { 19, 696, 191, 35 }, { 19, 737, 191, 35 }, { 25, 105, 6, 245 },   { 83, 105, 6, 245 },
        { 136, 105, 6, 245 }, { 199, 105, 6, 245 }, { 6, 265, 100, 160 },  { 118, 265, 100, 160 },
        { 85, 20 },           { 199, 43 },          { 205, 49 },
    };

    constexpr const MasterPanelLayout& masterPanel (SizeMode mode) noexcept
    {
        return forMode (mode, regularMasterPanel, highResolutionMasterPanel);
    }

    //==============================================================================
    // Toolbar (along the bottom). Its picture is as high as the visible part.

    struct ToolbarLayout
    {
        Size background;
        Box logoButton;
        Box helpButton;
    };

    inline constexpr ToolbarLayout regularToolbar {
        { 1150, 24 },
        { 5, 0, 120, 24 },
        { 1123, 0, 24, 24 },
    };

    inline constexpr ToolbarLayout highResolutionToolbar {
        { 1727, 36 },
        { 5, 0, 180, 36 },
        { 1693, 0, 36, 36 },
    };

    constexpr const ToolbarLayout& toolbar (SizeMode mode) noexcept
    {
        return forMode (mode, regularToolbar, highResolutionToolbar);
    }

    //==============================================================================
    // Slider thumbs: the styles draw 40 x 40 capsules (flat for vertical
    // sliders, upright for horizontal ones) scaled down to 18 x 18.

    inline constexpr Size sliderThumbPicture { 40, 40 };

    //==============================================================================
    // Consistency of the tables that follows from the window's construction.

    static_assert (regularWindow.toolbar.y + regularToolbar.background.height == regularWindow.window.height);
    static_assert (highResolutionWindow.toolbar.y + highResolutionToolbar.background.height
                   == highResolutionWindow.window.height);
    static_assert (regularWindow.upperPanel.size() == regularPositionPanel.panel);
    static_assert (highResolutionWindow.upperPanel.size() == highResolutionPositionPanel.panel);
    static_assert (regularWindow.upperPanel.size() == regularMotionPanel.panel);
    static_assert (highResolutionWindow.upperPanel.size() == highResolutionMotionPanel.panel);
    static_assert (regularWindow.lowerPanel.size() == regularSizePanel.panel);
    static_assert (highResolutionWindow.lowerPanel.size() == highResolutionSizePanel.panel);
    static_assert (regularWindow.masterPanel.size() == regularMasterPanel.panel);
    static_assert (highResolutionWindow.masterPanel.size() == highResolutionMasterPanel.panel);
    static_assert (regularWindow.sphericalTab.size() == regularWindow.upperTabPicture);
    static_assert (highResolutionWindow.sphericalTab.size() == highResolutionWindow.upperTabPicture);
    static_assert (regularWindow.hrtfTab.size() == regularWindow.lowerTabPicture);
    static_assert (highResolutionWindow.hrtfTab.size() == highResolutionWindow.lowerTabPicture);
    static_assert (regularHrtfPanel.highQualityButton.size() == regularHrtfPanel.qualityTogglePicture);
    static_assert (highResolutionHrtfPanel.highQualityButton.size() == highResolutionHrtfPanel.qualityTogglePicture);
}
