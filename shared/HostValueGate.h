#pragma once

// A host's values on their way to the plug-in's parameters. The framework's
// VST3 layer (patched, cmake/patches/) passes every value a host sets,
// through the edit controller or with a process call, along passHostValue:
// the processor's gate decides first, and the value is stored with the
// write's origin set (WriteOrigin.h), so that the processor tells a host's
// own value from the host handing back an edit the plug-in made, and hears a
// host's value that equals what the parameter holds already, which the layer
// would otherwise drop.

#include "shared/WriteOrigin.h"

#include <algorithm>
#include <cmath>

namespace qev::host
{
    using qev::HostPath;

    class HostValueGate
    {
    public:
        /** A host sets the parameter at `parameterIndex` (the processor's
            index) to `normalised` (a number within 0..1) on `path`; the
            parameter holds `heldNormalised`. On the thread the host sets it
            from, before it is stored, inside the write's origin (a host's, on
            that way, for that parameter). True: the caller stores it and calls
            its listeners. False: nothing is stored (the value hands back an
            edit of the plug-in's own, or changes nothing, or equals what the
            parameter holds, which the gate has taken as the host's input
            itself where that matters). */
        virtual bool takesHostValue (HostPath path, int parameterIndex, float normalised,
                                     float heldNormalised) noexcept = 0;

    protected:
        ~HostValueGate() = default;
    };

    /** The whole way of a host's value into a parameter, on the thread the
        host sets it from; the plug-in's VST3 layer and the tests take it
        alike. A value that is not a number is ignored and one outside 0..1
        clamped. A processor with a gate (`gate` not null) decides whether it
        is stored; one without stores only a value that differs from what
        the parameter holds. The gate and `store (value)` (which stores it and
        calls the parameter's listeners) run inside the write's origin: a
        host's, on `path`, for that parameter. Returns whether it was stored.
        `Parameter` has getValue() and getParameterIndex(). */
    template <typename Parameter, typename Store>
    bool passHostValue (HostValueGate* gate, const void* processor, Parameter& parameter, float value, HostPath path,
                        Store&& store)
    {
        if (std::isnan (value))
            return false;
        value = std::clamp (value, 0.0f, 1.0f);

        if (gate == nullptr)
        {
            if (parameter.getValue() == value)
                return false;
            store (value);
            return true;
        }

        const int index = parameter.getParameterIndex();
        const ScopedWriteOrigin origin (processor, { WriteSource::host, path, index, 0 });
        if (! gate->takesHostValue (path, index, value, parameter.getValue()))
            return false;
        store (value);
        return true;
    }
}
