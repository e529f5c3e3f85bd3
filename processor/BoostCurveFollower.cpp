/*
 * Binds the ten equaliser band parameters as the given set and the treble and bass boost switches
 * as the converted set, and gives the band curve that qev::boost picks for a pair of switch
 * states.
 */
#include "processor/BoostCurveFollower.h"

#include "processor/ParameterIDs.h"

namespace ids = qev::ids;

BoostCurveFollower::BoostCurveFollower (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                                        qev::lead::BlockClock& clock, qev::state::RestoredValues& restoredValues)
    : LeadingParameters (processor, state,
                         { ids::eqBand[0], ids::eqBand[1], ids::eqBand[2], ids::eqBand[3], ids::eqBand[4],
                           ids::eqBand[5], ids::eqBand[6], ids::eqBand[7], ids::eqBand[8], ids::eqBand[9] },
                         { ids::trebleBoost, ids::bassBoost }, clock, restoredValues)
{
}

BoostCurveFollower::Given BoostCurveFollower::image (const Converted& switches) const noexcept
{
    // A switch counts as on from 0.5 up, so a fractional value a host sets still picks one curve.
    return qev::boost::curveFor (switches[0] >= 0.5f, switches[1] >= 0.5f);
}
