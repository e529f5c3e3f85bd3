#pragma once

/** The room presets of the window's preset menu, by item id 1..24. */
namespace qev::roomPresets
{
    inline constexpr int count = 24;

    /** "Custom": keeps whatever the room's controls hold. */
    inline constexpr int customId = 18;

    inline constexpr const char* names[count] = {
        "factory", "Bathroom", "Small Dark Room", "Bright Studio", "Dry Studio", "Vocal Chamber",
        "Live Drum Room", "Wine Cellar", "Small Club", "Large Club", "Hall", "Tunnel",
        "Medium Hall", "Concert Hall", "Parking Garage", "Giant Tank", "Cooling Tower", "Custom",
        "Claustrophobic Space", "Cathedral", "Podcast Speech", "Dark Chamber", "Anechoic Chamber", "Resonant Room",
    };
}
