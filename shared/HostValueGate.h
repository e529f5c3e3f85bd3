#pragma once

// A host's values on their way to the plug-in's parameters. The framework's
// VST3 layer (patched, cmake/patches/) asks the processor's gate before it
// stores a value a host sets, through the edit controller or with a process
// call, and marks the thread while it stores one: so the processor tells a
// host's own value from the host handing back an edit the plug-in made, and
// hears a host's value that equals what the parameter holds already, which
// the layer would otherwise drop.

namespace qev::host
{
    class HostValueGate
    {
    public:
        /** A host sets the parameter at `parameterIndex` (the processor's
            index) to `normalised` (a number within 0..1); the parameter holds
            `heldNormalised`. On the thread the host sets it from, before it
            is stored. True: the caller stores it and calls its listeners
            inside a HostSetScope. False: nothing is stored (the value hands
            back an edit of the plug-in's own, or equals what the parameter
            holds, which the gate has taken as the host's input itself). */
        virtual bool takesHostValue (int parameterIndex, float normalised, float heldNormalised) noexcept = 0;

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
}
