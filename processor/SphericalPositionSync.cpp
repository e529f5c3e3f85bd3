#include "processor/SphericalPositionSync.h"

#include "processor/ParameterIDs.h"
#include "shared/SourceCoordinates.h"

SphericalPositionSync::SphericalPositionSync (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : processor (owner)
{
    namespace ids = qev::ids;
    x = state.getParameter (ids::x);
    y = state.getParameter (ids::y);
    z = state.getParameter (ids::z);
    azimuth = state.getRawParameterValue (ids::azimuth);
    elevation = state.getRawParameterValue (ids::elevation);
    distance = state.getRawParameterValue (ids::distance);
    xValue = state.getRawParameterValue (ids::x);
    yValue = state.getRawParameterValue (ids::y);
    zValue = state.getRawParameterValue (ids::z);
    width = state.getRawParameterValue (ids::width);
    height = state.getRawParameterValue (ids::height);
    length = state.getRawParameterValue (ids::length);
    distScaler = state.getRawParameterValue (ids::distScaler);

    complete = x != nullptr && y != nullptr && z != nullptr && azimuth != nullptr && elevation != nullptr
            && distance != nullptr && xValue != nullptr && yValue != nullptr && zValue != nullptr && width != nullptr
            && height != nullptr && length != nullptr && distScaler != nullptr;
    jassert (complete);
    if (complete)
        seen = read();
}

SphericalPositionSync::Seen SphericalPositionSync::read() const noexcept
{
    return { { azimuth->load(), elevation->load(), distance->load() },
             { xValue->load(), yValue->load(), zValue->load() } };
}

void SphericalPositionSync::poll()
{
    if (! complete)
        return;

    const auto now = read();
    const bool sphericalMoved = now.spherical != seen.spherical;
    const bool cartesianMoved = now.cartesian != seen.cartesian;
    seen = now;

    // An open window reacts to the change itself.
    if (! sphericalMoved || cartesianMoved || processor.getActiveEditor() != nullptr)
        return;

    namespace coords = qev::coords;
    const auto p = coords::cartesianFromSpherical ({ now.spherical[0], now.spherical[1], now.spherical[2] });
    const auto half = coords::halfRoom (width->load(), height->load(), length->load(),
                                        coords::usableScale (distScaler->load()));
    const auto kept = coords::keptInRoom ({ p.x, p.y, p.z }, half);
    write (*x, kept.x);
    write (*y, kept.y);
    write (*z, kept.z);

    // This poll's own writes are no news at the next.
    seen.cartesian = read().cartesian;
}

void SphericalPositionSync::write (juce::RangedAudioParameter& parameter, double value)
{
    // As a control bound to the parameter writes it: one complete gesture.
    const float normalised = parameter.convertTo0to1 ((float) value);
    if (normalised == parameter.getValue())
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
