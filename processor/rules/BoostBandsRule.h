#pragma once

#include "processor/rules/BoostCurves.h"
#include "processor/rules/LeadingPair.h"

namespace qev::rules
{
    /** The ten equaliser bands ("eq_band_1" .. "eq_band_10", given) and the
        treble and bass boost switches (converted), as LeadingPair picks
        between them: from a switch's change on, the bands are the switches'
        curve (qev::boost); a band set afterwards is heard as set, the others
        keeping the curve; a restore keeps the bands as restored, whatever
        the switches hold. The switches never follow the bands.

        One thread at a time; no allocation. */
    class BoostBandsRule
    {
    public:
        using Bands = boost::Curve;

        BoostBandsRule (const Bands& bands, bool trebleOn, bool bassOn) noexcept
            : pair (bands, { trebleOn ? 1.0f : 0.0f, bassOn ? 1.0f : 0.0f })
        {
            settle();
        }

        void restore (const Bands& bands, bool trebleOn, bool bassOn) noexcept
        {
            pair.restore (bands, { trebleOn ? 1.0f : 0.0f, bassOn ? 1.0f : 0.0f });
            settle();
        }

        /** Switch 0 (treble) or 1 (bass) turned on or off. */
        void switchInput (int which, bool on, Stretch now) noexcept
        {
            if (which < 0 || which > 1)
                return;
            pair.convertedInput ((std::size_t) which, on ? 1.0f : 0.0f, now, current, switches);
            settle();
        }

        /** Band 0..9 took `gain` (dB). */
        void bandInput (int band, float gain, Stretch now) noexcept
        {
            if (band < 0 || band >= (int) current.size())
                return;
            pair.givenInput ((std::size_t) band, gain, now, current, switches, false);
            settle();
        }

        /** The bands heard, and what their parameters are to hold. */
        const Bands& settledBands() const noexcept { return current; }

    private:
        using Pair = LeadingPair<10, 2>;

        void settle() noexcept
        {
            switches = pair.converted();
            current = pair.convertedLeads() ? boost::curveFor (switches[0] >= 0.5f, switches[1] >= 0.5f) : pair.given();
        }

        Pair pair;
        Bands current {};
        Pair::Converted switches {};
    };
}
