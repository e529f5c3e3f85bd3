#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/BoostCurves.h"
#include "processor/LeadingParameters.h"

/** The ten equaliser bands ("eq_band_1" .. "eq_band_10", given) and the
    treble and bass boost switches (converted), as the rule of
    qev::lead::LeadingSets picks between them.

    The moment a host or the user changes a switch, the bands heard are the
    switches' curve (qev::boost), as the band parameters hold those values;
    until then, and after a restore, the bands heard are the band
    parameters' own. The processor's poller writes the curve back into the
    bands on the message thread (while no window is open), which changes
    nothing heard. */
class BoostCurveFollower : public qev::lead::LeadingParameters<10, 2>
{
public:
    BoostCurveFollower (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                        qev::lead::BlockClock& clock, qev::state::RestoredValues& restoredValues);

    /** The band gains heard, in dB, band 1 first. Any thread. */
    Given heardBands() const noexcept { return heard(); }

protected:
    Given image (const Converted& switches) const noexcept override;

    JUCE_DECLARE_NON_COPYABLE (BoostCurveFollower)
};
