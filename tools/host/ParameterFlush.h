// Parameter changes handed straight to a plug-in's audio processor as a
// process call that carries no audio: the flush a host makes to pass changes
// on without processing, bypassing JUCE's hosting (whose own queue of values
// for the next process call is left as it is).
#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <utility>
#include <vector>

namespace sonarith::host
{

    /** A parameter's VST3 ID and the normalised value a change sets (sent as
        it is: not clamped, possibly not a number). */
    using ParameterChange = std::pair<Steinberg::Vst::ParamID, double>;

    /** One process call with no audio whose parameter changes are `changes`,
        each one point at the block's start, in the order given. On the
        thread that processes the plug-in's audio (or while none does). False
        when the component has no audio processor or the call fails. */
    bool flushParameterChanges (Steinberg::Vst::IComponent& component, const std::vector<ParameterChange>& changes);

} // namespace sonarith::host
