#pragma once

#include <array>

/** The room presets, by the id of their item in the window's preset menu
    (1..24, the value of "roomPreset"). Each sets the twelve values that
    describe the room; "Custom" (18) keeps whatever the room values hold. */
namespace qev::roomPresets
{
    inline constexpr int count = 24;

    /** "Custom": keeps whatever the room values hold. */
    inline constexpr int customId = 18;

    /** Two room values closer than this count as the same (the steps of the
        room parameters are 0.01). */
    inline constexpr double matchTolerance = 0.01;

    inline constexpr const char* names[count] = {
        "factory",        "Bathroom",       "Small Dark Room",  "Bright Studio",        "Dry Studio",
        "Vocal Chamber",  "Live Drum Room", "Wine Cellar",      "Small Club",           "Large Club",
        "Hall",           "Tunnel",         "Medium Hall",      "Concert Hall",         "Parking Garage",
        "Giant Tank",     "Cooling Tower",  "Custom",           "Claustrophobic Space", "Cathedral",
        "Podcast Speech", "Dark Chamber",   "Anechoic Chamber", "Resonant Room",
    };

    /** The twelve values of a room, in this order everywhere: size (metres),
        the six walls' reflection, the reverberant gain and the late part's
        high shelf. */
    enum Value
    {
        width,
        length,
        height,
        left,
        right,
        front,
        back,
        ceiling,
        floor,
        roomGain,
        highShelfGain,
        cutOffFreq,
        valueCount
    };

    using Values = std::array<double, valueCount>;

    /** The parameter of each value, in the order above. */
    inline constexpr const char* parameterIDs[valueCount] = {
        "width", "length",  "height", "left",     "right",         "front",
        "back",  "ceiling", "floor",  "roomGain", "highShelfGain", "cutOff_freq",
    };

    /** The values of each preset by id - 1; the row of "Custom" is unused. */
    inline constexpr Values table[count] = {
        { 12, 18, 8, 0.75, 0.75, 0.7, 0.7, 0.5, 0.4, 0, 0, 20000 },               //  1 factory
        { 4, 6.4, 2.5, 0.8, 0.8, 0.8, 0.8, 0.75, 0.35, -3, 0, 20000 },            //  2 Bathroom
        { 5.76, 9.21, 3.6, 0.7, 0.7, 0.7, 0.5, 0.5, 0.3, 0, -16, 10000 },         //  3 Small Dark Room
        { 9.34, 5.84, 3.65, 0.8, 0.8, 0.7, 0.33, 0.5, 0.11, 0, 0, 20000 },        //  4 Bright Studio
        { 8.96, 5.6, 3.5, 0.6, 0.6, 0.4, 0.22, 0.3, 0.11, 0, -12, 8000 },         //  5 Dry Studio
        { 6.11, 9.77, 3.82, 0.56, 0.56, 0.72, 0.88, 0.47, 0.72, -3, -6, 2000 },   //  6 Vocal Chamber
        { 6.54, 7.27, 12.06, 0.72, 0.74, 0.69, 0.71, 0.62, 0.54, 5, -12, 7000 },  //  7 Live Drum Room
        { 8.79, 14.89, 3.82, 0.71, 0.67, 0.83, 0.76, 0.75, 0.5, 3, -12, 4100 },   //  8 Wine Cellar
        { 10.4, 16.64, 6.5, 0.7, 0.7, 0.72, 0.6, 0.6, 0.22, 0, -3, 12000 },       //  9 Small Club
        { 25.6, 16, 10, 0.75, 0.75, 0.72, 0.72, 0.66, 0.4, 1, -3, 12000 },        // 10 Large Club
        { 19, 30, 18, 0.79, 0.79, 0.79, 0.79, 0.8, 0.4, 0, 0, 20000 },            // 11 Hall
        { 7, 30, 8, 0.95, 0.95, 0.11, 0.11, 0.95, 0.95, 0, -6, 3333 },            // 12 Tunnel
        { 28.8, 30, 18, 0.79, 0.79, 0.79, 0.79, 0.8, 0.4, 0, -5, 12000 },         // 13 Medium Hall
        { 30, 29, 25, 0.83, 0.83, 0.83, 0.82, 0.7, 0.6, -8, -16, 10000 },         // 14 Concert Hall
        { 30, 30, 5, 0.83, 0.83, 0.83, 0.82, 0.9, 0.9, -3, -6, 12000 },           // 15 Parking Garage
        { 18.75, 11.71, 30, 0.95, 0.95, 0.95, 0.95, 0.5, 0.5, 3, -40, 6000 },     // 16 Giant Tank
        { 18.75, 30, 11.71, 0.95, 0.95, 0.95, 0.95, 0.76, 0.7, 0, 0, 20000 },     // 17 Cooling Tower
        {},                                                                       // 18 Custom
        { 3.33, 4.44, 2.22, 0.66, 0.66, 0.8, 0.55, 0.75, 0.44, 3.33, -48, 4444 }, // 19 Claustrophobic Space
        { 24, 30, 28, 0.88, 0.88, 0.89, 0.77, 0.9, 0.95, 3, 0, 20000 },           // 20 Cathedral
        { 8.2, 6.5, 3.6, 0.7, 0.7, 0.7, 0.5, 0.5, 0.3, -6, -16, 8000 },           // 21 Podcast Speech
        { 8.46, 9.77, 12, 0.9, 0.9, 0.88, 0.7, 0.88, 0.72, 0, -10, 1111 },        // 22 Dark Chamber
        { 7.77, 8.88, 4.44, 0.11, 0.11, 0.11, 0.11, 0, 0, -16, 0, 20000 },        // 23 Anechoic Chamber
        { 14.5, 9.64, 12, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 2, -48, 2222 },     // 24 Resonant Room
    };

    /** True for the ids whose row sets the room (every id 1..24 but Custom). */
    constexpr bool hasValues (int id) noexcept { return id >= 1 && id <= count && id != customId; }
}
