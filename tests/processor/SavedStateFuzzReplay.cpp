// The saved state's fuzz harness (the VST3 layer's trailer split, then the
// plug-in's reader), replayed over its generated seeds and over every kept
// regression input in tests/fuzz/regressions/saved_state/.
#include "fuzz_replay_support.h"
#include "saved_state_fuzz.h"

#include <gtest/gtest.h>

namespace
{

    TEST (SavedStateFuzzReplay, SeedsRunClean) { fuzz_replay::replay_seeds (saved_state_fuzz_one); }

    TEST (SavedStateFuzzReplay, KeptRegressionInputsRunClean)
    {
        fuzz_replay::replay_kept_inputs ("saved_state", saved_state_fuzz_one);
    }

} // namespace
