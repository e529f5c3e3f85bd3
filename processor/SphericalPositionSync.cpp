#include "processor/SphericalPositionSync.h"

#include "processor/ParameterIDs.h"

namespace ids = qev::ids;

SphericalPositionSync::SphericalPositionSync (juce::AudioProcessor& processor,
                                              juce::AudioProcessorValueTreeState& state, qev::lead::BlockClock& clock)
    : LeadingParameters (processor, state, { ids::x, ids::y, ids::z }, { ids::azimuth, ids::elevation, ids::distance },
                         clock),
      width (FiniteParameter::of (state, ids::width)), height (FiniteParameter::of (state, ids::height)),
      length (FiniteParameter::of (state, ids::length)), distScaler (FiniteParameter::of (state, ids::distScaler))
{
}

qev::coords::Point SphericalPositionSync::heardPosition() const noexcept
{
    const auto p = heard();
    return { p[0], p[1], p[2] };
}

SphericalPositionSync::Given SphericalPositionSync::image (const Converted& spherical) const noexcept
{
    namespace coords = qev::coords;
    const auto p = coords::cartesianFromSpherical ({ spherical[0], spherical[1], spherical[2] });
    const auto half
            = coords::halfRoom (width.load(), height.load(), length.load(), coords::usableScale (distScaler.load()));
    const auto kept = coords::clampedIntoRoom ({ p.x, p.y, p.z }, half);
    return { (float) kept.x, (float) kept.y, (float) kept.z };
}
