/*
 * Links the x, y, z parameters to azimuth, elevation and distance through the LeadingParameters
 * base. image turns the spherical set into x, y, z, and derive turns x, y, z back into the
 * spherical set. Both work inside halfRoom, which reads the size and scale parameters afresh on
 * every call.
 */
#include "processor/SphericalPositionSync.h"

#include "processor/ParameterIDs.h"

namespace ids = qev::ids;

// Each FiniteParameter is looked up once here and loaded on every conversion, so a room change
// counts from the next call. The flag is held by reference, so its owner must outlive this object.
SphericalPositionSync::SphericalPositionSync (juce::AudioProcessor& processor,
                                              juce::AudioProcessorValueTreeState& state, qev::lead::BlockClock& clock,
                                              qev::state::RestoredValues& restoredValues,
                                              const std::atomic<bool>& leaveSphericalSet)
    : LeadingParameters (processor, state, { ids::x, ids::y, ids::z }, { ids::azimuth, ids::elevation, ids::distance },
                         clock, restoredValues),
      width (FiniteParameter::of (state, ids::width)), height (FiniteParameter::of (state, ids::height)),
      length (FiniteParameter::of (state, ids::length)), distScaler (FiniteParameter::of (state, ids::distScaler)),
      leavesSphericalSet (leaveSphericalSet)
{
}

qev::coords::Point SphericalPositionSync::heardPosition() const noexcept
{
    const auto p = heard();
    return { p[0], p[1], p[2] };
}

qev::frame::Triple<double> SphericalPositionSync::halfRoom() const noexcept
{
    namespace coords = qev::coords;
    return coords::halfRoom (width.load(), height.load(), length.load(), coords::usableScale (distScaler.load()));
}

SphericalPositionSync::Given SphericalPositionSync::image (const Converted& spherical) const noexcept
{
    const auto p = qev::coords::cartesianInRoom ({ spherical[0], spherical[1], spherical[2] }, halfRoom());
    return { p.x, p.y, p.z };
}

// Of the held values, only the azimuth is passed on. This conversion never reports failure: it
// returns true for any input.
bool SphericalPositionSync::derive (const Given& cartesian, const Converted& held, Converted& spherical) const noexcept
{
    const auto s = qev::coords::sphericalInRoom ({ cartesian[0], cartesian[1], cartesian[2] }, halfRoom(), held[0]);
    spherical = { s.azimuth, s.elevation, s.distance };
    return true;
}
