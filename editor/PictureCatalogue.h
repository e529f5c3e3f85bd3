/*
 * Holds one constexpr table of every picture row, built by expanding the QEV_PICTURES X-macro
 * through QEV_PICTURE_ROW, plus three linear lookups over it. Each row pairs the stringized
 * embedded symbol with a resource number, a Subject, a State, a size mode and a pixel size read
 * from qev::layout. findNumbered and find can also run at compile time, while findBySymbol
 * compares C strings and runs only at run time. Each lookup returns the first matching row in list
 * order, or nullptr; none of them falls back to a nearby state or mode.
 */
#pragma once

/** Every picture of the window: its embedded name, its number (0 for the
    pictures that have none), what it shows, which button state, which size
    mode and its pixel size, taken from the layout tables.

    The list below is the one place a picture is named. It declares the
    embedded symbols (resources/images/BinaryData.h), makes the table the
    generator draws from (tools/artgen) and the table the accessors and tests
    read. No JUCE here. */

#include "editor/EditorLayout.h"

#include <cstring>

namespace qev::artwork
{
    enum class Subject
    {
        // Two single-state rows, regular and high-resolution, each the size of that window
        // layout's background; isBackground lists it.
        windowBackground,
        // Two single-state rows sized to each toolbar layout's background; findNumbered (4)
        // returns the regular one.
        toolbarBackground,
        // Two single-state rows sized from the toolbar's logo button box; it is not in
        // isBackground, so it may carry transparent edges.
        logo,
        // Two single-state rows sized from the toolbar's help button; find must be asked for
        // State::single, since help has no normal, over or down row.
        help,
        // Two single-state rows sized to each motion panel layout's background.
        motionBackground,
        // Two single-state rows sized to each master panel layout's background.
        masterBackground,
        // Six rows, normal, over and down in each size mode, all sized to the window's
        // upperTabPicture, which the cartesian and motion tabs share.
        sphericalTab,
        // Six rows like the spherical tab's; find (cartesianTab, State::over,
        // SizeMode::highResolution) walks the list and stops at the row numbered 89.
        cartesianTab,
        // Six rows, normal, over and down per size mode, on the shared upper tab size.
        motionTab,
        // Six rows sized to the window's lowerTabPicture, a size shared by all four lower tabs:
        // size, hrtf, room and filter.
        sizeTab,
        // Six rows on the lower tab size, three states in each of the two modes.
        hrtfTab,
        // Six rows on the lower tab size, three states in each of the two modes.
        roomTab,
        // Six rows on the lower tab size; the down row is also the picture of the tab while it is
        // on.
        filterTab,
        // Six rows sized to the window's viewButtonPicture; all seven subjects from threeDView to
        // resetView share that size.
        threeDView,
        // Six rows on the view button size, normal, over and down per mode.
        sideView,
        // Six rows on the view button size, normal, over and down per mode.
        frontView,
        // Six rows on the view button size, normal, over and down per mode.
        topView,
        // Six rows on the view button size; here and for zoomOut and resetView, the regular down
        // row has a lower number than the normal one, so number order does not follow state order.
        zoomIn,
        // Six rows on the view button size, three states per mode.
        zoomOut,
        // Six rows on the view button size, three states per mode.
        resetView,
        // Only two rows, both in regular mode: normal and overAndDown on the window's
        // sizeSwitchPicture. find asked for over or down, or for high resolution, returns nullptr.
        enlarge,
        // The mirror of enlarge: two high-resolution rows only, normal and overAndDown, so any
        // regular-mode lookup returns nullptr.
        shrink,
        // Six rows; normal and over take the master panel's boostPicture size, but down takes
        // boostDownPicture, so the pressed picture's size comes from its own layout entry.
        trebleBoost,
        // Six rows with the same split as trebleBoost: boostPicture for normal and over,
        // boostDownPicture for down.
        bassBoost,
        // Six rows sized to the motion panel's runFlipPicture, a size shared with flip.
        run,
        // Six rows on runFlipPicture, three states in each size mode.
        flip,
        // Six rows sized to the motion panel's freePicture.
        freeRunning,
        // Six rows sized to the motion panel's syncPicture, which is a separate layout entry from
        // freePicture.
        tempoSync,
        // Two single-state rows numbered 0, so findNumbered never reaches them and only find or
        // findBySymbol do; both use the position panel's background size, as the cartesian
        // background does.
        sphericalBackground,
        // Two unnumbered single-state rows on the same position panel background size as the
        // spherical one.
        cartesianBackground,
        // Two unnumbered single-state rows sized to each size panel layout's background.
        sizeBackground,
        // Two unnumbered single-state rows sized to each gain panel layout's background.
        gainBackground,
        // Two unnumbered single-state rows sized to each filter panel layout's background.
        filterBackground,
        // Two unnumbered single-state rows sized to each HRTF panel layout's background.
        hrtfBackground,
        // Six unnumbered rows on the HRTF panel's qualityTogglePicture: normal, over and down (the
        // on picture) in each mode.
        standardQuality,
        // Six unnumbered rows on the same toggle size as standardQuality.
        highQuality,
        // One unnumbered single-state row, listed only under regular mode and sized by
        // sliderThumbPicture. find (flatThumb, State::single, SizeMode::highResolution) returns
        // nullptr, so a lookup must ask for regular whatever the window's mode.
        flatThumb,
        // One unnumbered regular-mode row on the same sliderThumbPicture size as flatThumb.
        uprightThumb
    };

    /** The button state a picture shows. `single` pictures serve every state
        (backgrounds, logo, help); `overAndDown` serves both of those states;
        `down` is also the picture of a toggle that is on. */
    enum class State
    {
        // 26 rows: every background subject, the logo and help (two rows each), and the two
        // thumbs.
        single,
        // 46 rows: one per size mode for each of the 22 multi-state subjects that appear in both
        // modes, plus one each for enlarge and shrink.
        normal,
        // 44 rows, the same subjects as normal minus enlarge and shrink, which store their over
        // picture as overAndDown.
        over,
        // 44 rows; for the two boosts its size comes from boostDownPicture instead of
        // boostPicture.
        down,
        // Only two rows: enlarge in regular mode and shrink in high resolution.
        overAndDown
    };

    /** Backgrounds fill their component and are fully opaque; buttons and
        thumbs may have transparent edges. */
    constexpr bool isBackground (Subject subject) noexcept
    {
        // clang-format off
        return subject == Subject::windowBackground    || subject == Subject::toolbarBackground
            || subject == Subject::motionBackground    || subject == Subject::masterBackground
            || subject == Subject::sphericalBackground || subject == Subject::cartesianBackground
            || subject == Subject::sizeBackground      || subject == Subject::gainBackground
            || subject == Subject::filterBackground    || subject == Subject::hrtfBackground;
        // clang-format on
    }

    // clang-format off
    struct Picture
    {
        const char* symbol;         // name in the BinaryData namespace
        int number;                 // resource number, 0 when the picture has none
        // Together with state and mode, this is the key that find matches on exactly.
        Subject subject;
        State state;
        layout::SizeMode mode;
        // Pixel size copied from a qev::layout constant when the table is built.
        layout::Size size;
    };

    /** X (symbol, number, subject, state, size mode, size in qev::layout).
        The thumbs serve both size modes and are listed under the regular one. */
    // clang-format off
    #define QEV_PICTURES(X) \
    X (temp_binary_data_3,            3,   windowBackground,    single,      regular,        regularWindow.background) \
    X (temp_binary_data_73,           73,  windowBackground,    single,      highResolution, highResolutionWindow.background) \
    X (temp_binary_data_4,            4,   toolbarBackground,   single,      regular,        regularToolbar.background) \
    X (temp_binary_data_82,           82,  toolbarBackground,   single,      highResolution, highResolutionToolbar.background) \
    X (temp_binary_data_5,            5,   logo,                single,      regular,        regularToolbar.logoButton.size()) \
    X (temp_binary_data_126,          126, logo,                single,      highResolution, highResolutionToolbar.logoButton.size()) \
    X (temp_binary_data_7,            7,   help,                single,      regular,        regularToolbar.helpButton.size()) \
    X (temp_binary_data_108,          108, help,                single,      highResolution, highResolutionToolbar.helpButton.size()) \
    X (temp_binary_data_9,            9,   motionBackground,    single,      regular,        regularMotionPanel.background) \
    X (temp_binary_data_118,          118, motionBackground,    single,      highResolution, highResolutionMotionPanel.background) \
    X (temp_binary_data_14,           14,  masterBackground,    single,      regular,        regularMasterPanel.background) \
    X (temp_binary_data_120,          120, masterBackground,    single,      highResolution, highResolutionMasterPanel.background) \
    X (temp_binary_data_58,           58,  sphericalTab,        normal,      regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_74,           74,  sphericalTab,        over,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_75,           75,  sphericalTab,        down,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_144,          144, sphericalTab,        normal,      highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_145,          145, sphericalTab,        over,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_146,          146, sphericalTab,        down,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_59,           59,  cartesianTab,        normal,      regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_71,           71,  cartesianTab,        over,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_72,           72,  cartesianTab,        down,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_88,           88,  cartesianTab,        normal,      highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_89,           89,  cartesianTab,        over,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_90,           90,  cartesianTab,        down,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_53,           53,  motionTab,           normal,      regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_69,           69,  motionTab,           over,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_70,           70,  motionTab,           down,        regular,        regularWindow.upperTabPicture) \
    X (temp_binary_data_123,          123, motionTab,           normal,      highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_124,          124, motionTab,           over,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_125,          125, motionTab,           down,        highResolution, highResolutionWindow.upperTabPicture) \
    X (temp_binary_data_55,           55,  sizeTab,             normal,      regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_65,           65,  sizeTab,             over,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_66,           66,  sizeTab,             down,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_140,          140, sizeTab,             normal,      highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_141,          141, sizeTab,             over,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_142,          142, sizeTab,             down,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_54,           54,  hrtfTab,             normal,      regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_67,           67,  hrtfTab,             over,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_68,           68,  hrtfTab,             down,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_114,          114, hrtfTab,             normal,      highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_115,          115, hrtfTab,             over,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_116,          116, hrtfTab,             down,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_56,           56,  roomTab,             normal,      regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_63,           63,  roomTab,             over,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_64,           64,  roomTab,             down,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_131,          131, roomTab,             normal,      highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_132,          132, roomTab,             over,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_133,          133, roomTab,             down,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_57,           57,  filterTab,           normal,      regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_60,           60,  filterTab,           over,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_62,           62,  filterTab,           down,        regular,        regularWindow.lowerTabPicture) \
    X (temp_binary_data_92,           92,  filterTab,           normal,      highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_93,           93,  filterTab,           over,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_94,           94,  filterTab,           down,        highResolution, highResolutionWindow.lowerTabPicture) \
    X (temp_binary_data_50,           50,  threeDView,          normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_51,           51,  threeDView,          over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_52,           52,  threeDView,          down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_79,           79,  threeDView,          normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_80,           80,  threeDView,          over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_81,           81,  threeDView,          down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_41,           41,  sideView,            normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_42,           42,  sideView,            over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_43,           43,  sideView,            down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_137,          137, sideView,            normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_138,          138, sideView,            over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_139,          139, sideView,            down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_44,           44,  frontView,           normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_45,           45,  frontView,           over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_46,           46,  frontView,           down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_104,          104, frontView,           normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_105,          105, frontView,           over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_106,          106, frontView,           down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_47,           47,  topView,             normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_48,           48,  topView,             over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_49,           49,  topView,             down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_152,          152, topView,             normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_153,          153, topView,             over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_154,          154, topView,             down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_23,           23,  zoomIn,              normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_24,           24,  zoomIn,              over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_18,           18,  zoomIn,              down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_158,          158, zoomIn,              normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_159,          159, zoomIn,              over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_160,          160, zoomIn,              down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_25,           25,  zoomOut,             normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_26,           26,  zoomOut,             over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_19,           19,  zoomOut,             down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_161,          161, zoomOut,             normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_162,          162, zoomOut,             over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_163,          163, zoomOut,             down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_27,           27,  resetView,           normal,      regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_28,           28,  resetView,           over,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_17,           17,  resetView,           down,        regular,        regularWindow.viewButtonPicture) \
    X (temp_binary_data_128,          128, resetView,           normal,      highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_129,          129, resetView,           over,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_130,          130, resetView,           down,        highResolution, highResolutionWindow.viewButtonPicture) \
    X (temp_binary_data_178,          178, enlarge,             normal,      regular,        regularWindow.sizeSwitchPicture) \
    X (temp_binary_data_61,           61,  enlarge,             overAndDown, regular,        regularWindow.sizeSwitchPicture) \
    X (temp_binary_data_121,          121, shrink,              normal,      highResolution, highResolutionWindow.sizeSwitchPicture) \
    X (temp_binary_data_122,          122, shrink,              overAndDown, highResolution, highResolutionWindow.sizeSwitchPicture) \
    X (temp_binary_data_171,          171, trebleBoost,         normal,      regular,        regularMasterPanel.boostPicture) \
    X (temp_binary_data_174,          174, trebleBoost,         over,        regular,        regularMasterPanel.boostPicture) \
    X (temp_binary_data_175,          175, trebleBoost,         down,        regular,        regularMasterPanel.boostDownPicture) \
    X (temp_binary_data_155,          155, trebleBoost,         normal,      highResolution, highResolutionMasterPanel.boostPicture) \
    X (temp_binary_data_156,          156, trebleBoost,         over,        highResolution, highResolutionMasterPanel.boostPicture) \
    X (temp_binary_data_157,          157, trebleBoost,         down,        highResolution, highResolutionMasterPanel.boostDownPicture) \
    X (temp_binary_data_176,          176, bassBoost,           normal,      regular,        regularMasterPanel.boostPicture) \
    X (temp_binary_data_177,          177, bassBoost,           over,        regular,        regularMasterPanel.boostPicture) \
    X (temp_binary_data_179,          179, bassBoost,           down,        regular,        regularMasterPanel.boostDownPicture) \
    X (temp_binary_data_83,           83,  bassBoost,           normal,      highResolution, highResolutionMasterPanel.boostPicture) \
    X (temp_binary_data_84,           84,  bassBoost,           over,        highResolution, highResolutionMasterPanel.boostPicture) \
    X (temp_binary_data_85,           85,  bassBoost,           down,        highResolution, highResolutionMasterPanel.boostDownPicture) \
    X (temp_binary_data_38,           38,  run,                 normal,      regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_39,           39,  run,                 over,        regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_40,           40,  run,                 down,        regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_134,          134, run,                 normal,      highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_135,          135, run,                 over,        highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_136,          136, run,                 down,        highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_35,           35,  flip,                normal,      regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_36,           36,  flip,                over,        regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_37,           37,  flip,                down,        regular,        regularMotionPanel.runFlipPicture) \
    X (temp_binary_data_95,           95,  flip,                normal,      highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_96,           96,  flip,                over,        highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_97,           97,  flip,                down,        highResolution, highResolutionMotionPanel.runFlipPicture) \
    X (temp_binary_data_29,           29,  freeRunning,         normal,      regular,        regularMotionPanel.freePicture) \
    X (temp_binary_data_31,           31,  freeRunning,         over,        regular,        regularMotionPanel.freePicture) \
    X (temp_binary_data_34,           34,  freeRunning,         down,        regular,        regularMotionPanel.freePicture) \
    X (temp_binary_data_107,          107, freeRunning,         normal,      highResolution, highResolutionMotionPanel.freePicture) \
    X (temp_binary_data_102,          102, freeRunning,         over,        highResolution, highResolutionMotionPanel.freePicture) \
    X (temp_binary_data_99,           99,  freeRunning,         down,        highResolution, highResolutionMotionPanel.freePicture) \
    X (temp_binary_data_32,           32,  tempoSync,           normal,      regular,        regularMotionPanel.syncPicture) \
    X (temp_binary_data_30,           30,  tempoSync,           over,        regular,        regularMotionPanel.syncPicture) \
    X (temp_binary_data_33,           33,  tempoSync,           down,        regular,        regularMotionPanel.syncPicture) \
    X (temp_binary_data_148,          148, tempoSync,           normal,      highResolution, highResolutionMotionPanel.syncPicture) \
    X (temp_binary_data_100,          100, tempoSync,           over,        highResolution, highResolutionMotionPanel.syncPicture) \
    X (temp_binary_data_101,          101, tempoSync,           down,        highResolution, highResolutionMotionPanel.syncPicture) \
    X (sphericalBackgroundPng,        0,   sphericalBackground, single,      regular,        regularPositionPanel.background) \
    X (sphericalBackgroundHiResPng,   0,   sphericalBackground, single,      highResolution, highResolutionPositionPanel.background) \
    X (cartesianBackgroundPng,        0,   cartesianBackground, single,      regular,        regularPositionPanel.background) \
    X (cartesianBackgroundHiResPng,   0,   cartesianBackground, single,      highResolution, highResolutionPositionPanel.background) \
    X (sizeBackgroundPng,             0,   sizeBackground,      single,      regular,        regularSizePanel.background) \
    X (sizeBackgroundHiResPng,        0,   sizeBackground,      single,      highResolution, highResolutionSizePanel.background) \
    X (gainBackgroundPng,             0,   gainBackground,      single,      regular,        regularGainPanel.background) \
    X (gainBackgroundHiResPng,        0,   gainBackground,      single,      highResolution, highResolutionGainPanel.background) \
    X (filterBackgroundPng,           0,   filterBackground,    single,      regular,        regularFilterPanel.background) \
    X (filterBackgroundHiResPng,      0,   filterBackground,    single,      highResolution, highResolutionFilterPanel.background) \
    X (hrtfBackgroundPng,             0,   hrtfBackground,      single,      regular,        regularHrtfPanel.background) \
    X (hrtfBackgroundHiResPng,        0,   hrtfBackground,      single,      highResolution, highResolutionHrtfPanel.background) \
    X (standardQualityNormalPng,      0,   standardQuality,     normal,      regular,        regularHrtfPanel.qualityTogglePicture) \
    X (standardQualityOverPng,        0,   standardQuality,     over,        regular,        regularHrtfPanel.qualityTogglePicture) \
    X (standardQualityOnPng,          0,   standardQuality,     down,        regular,        regularHrtfPanel.qualityTogglePicture) \
    X (standardQualityNormalHiResPng, 0,   standardQuality,     normal,      highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (standardQualityOverHiResPng,   0,   standardQuality,     over,        highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (standardQualityOnHiResPng,     0,   standardQuality,     down,        highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (highQualityNormalPng,          0,   highQuality,         normal,      regular,        regularHrtfPanel.qualityTogglePicture) \
    X (highQualityOverPng,            0,   highQuality,         over,        regular,        regularHrtfPanel.qualityTogglePicture) \
    X (highQualityOnPng,              0,   highQuality,         down,        regular,        regularHrtfPanel.qualityTogglePicture) \
    X (highQualityNormalHiResPng,     0,   highQuality,         normal,      highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (highQualityOverHiResPng,       0,   highQuality,         over,        highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (highQualityOnHiResPng,         0,   highQuality,         down,        highResolution, highResolutionHrtfPanel.qualityTogglePicture) \
    X (flatThumbPng,                  0,   flatThumb,           single,      regular,        sliderThumbPicture) \
    X (uprightThumbPng,               0,   uprightThumb,        single,      regular,        sliderThumbPicture)
    // clang-format on

    namespace detail
    {
        namespace L = qev::layout;
        using L::SizeMode;

// Turns one list row into a Picture initializer. #symbol stringizes the identifier, so the symbol
// field holds its spelling, e.g. "flatThumbPng". Subject, state and mode are written as bare
// enumerator names and get their qualification here. The size is read as L::<expr>, e.g.
// L::regularWindow.background. The trailing comma lets the rows follow one another inside the
// braces.
#define QEV_PICTURE_ROW(symbol, number, subject, state, mode, size)                                                    \
    Picture { #symbol, number, Subject::subject, State::state, SizeMode::mode, L::size },

        // Being constexpr, it needs every layout size the list names to be a constant expression,
        // and it is fixed at compile time in list order.
        inline constexpr Picture pictureTable[] = { QEV_PICTURES (QEV_PICTURE_ROW) };

#undef QEV_PICTURE_ROW
    }

    /** All pictures in list order. */
    inline constexpr const auto& pictures = detail::pictureTable;
    // Derived with sizeof, so it follows the list: 162 rows as listed, 82 in regular mode and 80
    // in high resolution.
    inline constexpr int pictureCount = (int) (sizeof (pictures) / sizeof (pictures[0]));

    /** The picture with this resource number, or nullptr. */
    constexpr const Picture* findNumbered (int number) noexcept
    {
        // The guard keeps 0 and negatives from matching, so findNumbered (0) returns nullptr
        // rather than the first unnumbered row, sphericalBackgroundPng. Otherwise the first row
        // with that number in list order wins; findNumbered (3) gives the regular window
        // background.
        if (number > 0)
            for (const auto& p : detail::pictureTable)
                if (p.number == number)
                    return &p;

        return nullptr;
    }

    /** The picture of this subject, state and size mode, or nullptr. */
    constexpr const Picture* find (Subject subject, State state, layout::SizeMode mode) noexcept
    {
        // Exact match on all three keys with no fallback: find (enlarge, State::over,
        // SizeMode::regular) returns nullptr because that row is stored as overAndDown, and find
        // (logo, State::normal, …) fails because the logo has only State::single.
        for (const auto& p : detail::pictureTable)
            if (p.subject == subject && p.state == state && p.mode == mode)
                return &p;

        return nullptr;
    }

    /** The picture with this embedded name, or nullptr. */
    inline const Picture* findBySymbol (const char* symbol) noexcept
    {
        // Compares against the stringized symbols, so symbol must be a NUL-terminated string
        // spelled as in the list; strcmp is not constexpr, so this lookup runs only at run time.
        for (const auto& p : detail::pictureTable)
            if (std::strcmp (p.symbol, symbol) == 0)
                return &p;

        return nullptr;
    }
}
