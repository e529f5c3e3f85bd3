#pragma once

// A processor whose setStateInformation may refuse a state says whether it
// took the last one. The framework's VST3 layer (patched, cmake/patches/)
// restores what its own trailer holds (the bypass) only together with a
// state the processor took: a state is applied whole or not at all.

namespace qev::state
{
    class StateRestoreOutcome
    {
    public:
        /** True when the last setStateInformation call applied the state it
            was given; false when it refused it and changed nothing. */
        virtual bool lastStateApplied() const noexcept = 0;

    protected:
        ~StateRestoreOutcome() = default;
    };
}
