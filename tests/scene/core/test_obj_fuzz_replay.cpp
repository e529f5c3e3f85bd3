// The OBJ reader's fuzz harness, replayed over its generated seeds and over
// every kept regression input in tests/fuzz/regressions/obj_reader/.
#include "fuzz_replay_support.h"
#include "obj_reader_fuzz.h"

#include <gtest/gtest.h>

namespace
{

    TEST (ObjReaderFuzzReplay, SeedsRunClean) { fuzz_replay::replay_seeds (obj_reader_fuzz_one); }

    TEST (ObjReaderFuzzReplay, KeptRegressionInputsRunClean)
    {
        fuzz_replay::replay_kept_inputs ("obj_reader", obj_reader_fuzz_one);
    }

} // namespace
