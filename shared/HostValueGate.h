#pragma once

// A host's values on their way to the plug-in's parameters. The framework's
// VST3 layer (patched, cmake/patches/) asks the processor's gate before it
// stores a value a host sets, through the edit controller or with a process
// call, and marks the thread while it stores one: so the processor tells a
// host's own value from the host handing back an edit the plug-in made, and
// hears a host's value that equals what the parameter holds already, which
// the layer would otherwise drop.

#include <algorithm>
#include <cmath>

namespace qev::host
{
    /** The two ways a VST3 host sets a parameter. A host may hand an edit of
        the plug-in's own back on either or both (JUCE's hosting does both:
        to the edit controller at once, to the processor with the next process
        call). */
    enum class HostPath
    {
        editController, // setParamNormalized
        processCall     // the parameter changes of a process call
    };

    class HostValueGate
    {
    public:
        /** A host sets the parameter at `parameterIndex` (the processor's
            index) to `normalised` (a number within 0..1) on `path`; the
            parameter holds `heldNormalised`. On the thread the host sets it
            from, before it is stored. True: the caller stores it and calls its
            listeners inside a HostSetScope. False: nothing is stored (the
            value hands back an edit of the plug-in's own, or equals what the
            parameter holds, which the gate has taken as the host's input
            itself where that matters). */
        virtual bool takesHostValue (HostPath path, int parameterIndex, float normalised,
                                     float heldNormalised) noexcept = 0;

    protected:
        ~HostValueGate() = default;
    };

    /** Marks this thread while it stores a host's value into one parameter of
        one processor and calls the parameter's listeners. */
    class HostSetScope
    {
    public:
        HostSetScope (const void* processor, int parameterIndex) noexcept
            : previousProcessor (currentProcessor), previousIndex (currentIndex)
        {
            currentProcessor = processor;
            currentIndex = parameterIndex;
        }

        ~HostSetScope()
        {
            currentProcessor = previousProcessor;
            currentIndex = previousIndex;
        }

        static bool isActiveFor (const void* processor, int parameterIndex) noexcept
        {
            return processor != nullptr && currentProcessor == processor && currentIndex == parameterIndex;
        }

        HostSetScope (const HostSetScope&) = delete;
        HostSetScope& operator= (const HostSetScope&) = delete;

    private:
        inline static thread_local const void* currentProcessor = nullptr;
        inline static thread_local int currentIndex = -1;
        const void* previousProcessor;
        int previousIndex;
    };

    /** The whole way of a host's value into a parameter, on the thread the
        host sets it from; the plug-in's VST3 layer and the tests take it
        alike. A value that is not a number is ignored and one outside 0..1
        clamped. A processor with a gate (`gate` not null) decides whether it
        is stored; one without stores only a value that differs from what
        the parameter holds. `store (value)` stores it and calls the
        parameter's listeners; with a gate it runs inside a HostSetScope.
        Returns whether it was stored. `Parameter` has getValue() and
        getParameterIndex(). */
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
        if (! gate->takesHostValue (path, index, value, parameter.getValue()))
            return false;
        const HostSetScope hostSet (processor, index);
        store (value);
        return true;
    }
}
