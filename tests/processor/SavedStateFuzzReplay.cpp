// The saved state's fuzz harness (the VST3 layer's trailer split, then the
// plug-in's reader), replayed over its generated seeds and over every kept
// regression input in tests/fuzz/regressions/saved_state/; and the
// value-tree harness (the layer's private data) over its kept inputs in
// tests/fuzz/regressions/value_tree/.
#include "fuzz_replay_support.h"
#include "saved_state_fuzz.h"
#include "value_tree_fuzz.h"

#include <gtest/gtest.h>

namespace
{

    TEST (SavedStateFuzzReplay, SeedsRunClean) { fuzz_replay::replay_seeds (saved_state_fuzz_one); }

    TEST (SavedStateFuzzReplay, KeptRegressionInputsRunClean)
    {
        fuzz_replay::replay_kept_inputs ("saved_state", saved_state_fuzz_one);
    }

    TEST (ValueTreeFuzzReplay, KeptRegressionInputsRunClean)
    {
        fuzz_replay::replay_kept_inputs ("value_tree", value_tree_fuzz_one);
    }

} // namespace
