#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/FiniteParameter.h"
#include "processor/LeadingParameters.h"
#include "shared/SourceCoordinates.h"

/** The source position's two coordinate sets: "x", "y", "z" (given) and
    "azimuth", "elevation", "distance" (converted), as the rule of
    qev::lead::LeadingSets picks between them.

    While the spherical set leads, the position heard is its conversion to
    x, y, z kept in the room of the current size parameters divided by the
    distance scale (qev::coords::clampedIntoRoom, the constraint the window puts
    on x, y, z), as the x, y, z parameters hold those values. The audio path
    then scales it and keeps it in the room of the last rebuild by its own
    rule. The processor's poller writes the converted position back into
    x, y, z on the message thread, and hearing that write changes nothing:
    the values are those already heard.

    After a host's or the user's change of x, y or z (not a motion path's,
    nor one made while an open window shows its motion tab), the spherical
    set follows: the direction and distance of x, y, z kept in
    that same room (qev::coords::sphericalInRoom), written back as the
    plug-in's own edit. The processor's poller and an open window's
    reactions write both directions through this one rule, so a change
    gives the same values whether a window is open or not.

    Why the conversion is kept in the room of the parameters before the
    audio path's own clamp (1 m inside the walls of the room of the last
    rebuild): the write-back and an open window both clamp x, y, z to that
    room, so the value heard is already one that neither changes. The
    window's clamp of a position given in x, y, z is a write-back too, not
    heard; where the parameters' room is the one last built, the clamp lies
    at least 1 m (scaled) outside the audio path's, so the clamped value
    renders as the unclamped one did. */
class SphericalPositionSync : public qev::lead::LeadingParameters<3, 3>
{
public:
    /** `leaveSphericalSet`: while it holds, a change of x, y, z leaves the
        spherical set (a window showing its motion tab). */
    SphericalPositionSync (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                           qev::lead::BlockClock& clock, qev::state::RestoredValues& restoredValues,
                           const std::atomic<bool>& leaveSphericalSet);

    /** The position heard, unscaled, in the plug-in frame. Any thread. */
    qev::coords::Point heardPosition() const noexcept;

protected:
    Given image (const Converted& spherical) const noexcept override;
    bool derive (const Given& cartesian, const Converted& held, Converted& spherical) const noexcept override;
    bool convertedFollowsInputs() const noexcept override { return ! leavesSphericalSet.load(); }

private:
    /** Half the room of the size parameters divided by the distance scale. */
    qev::frame::Triple<double> halfRoom() const noexcept;

    FiniteParameter width, height, length, distScaler;
    const std::atomic<bool>& leavesSphericalSet;

    JUCE_DECLARE_NON_COPYABLE (SphericalPositionSync)
};
