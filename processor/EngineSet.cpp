#include "processor/EngineSet.h"

#include <cstdio>

namespace
{
    /** Cleans up and deletes one instance's records; a failed clean-up is
        reported when failureText is given. Only a prepared work area is
        cleaned up: one whose preparation failed, or that was never prepared
        (the direct instance in high quality), holds nothing to release, and
        the engine's refusal to clean it up is no failure. */
    void releaseInstance (zqengine_config*& config, zqengine_work_area*& work, const char* failureText)
    {
        if (config != nullptr && _zqengine_verify_work_area (work) == 1
            && _zqengine_cleanup_work_area (config, work) < 0 && failureText != nullptr)
        {
            std::fputs (failureText, stderr);
            std::fputs ("\n", stderr);
            std::fflush (stderr);
        }
        delete config;
        delete work;
        config = nullptr;
        work = nullptr;
    }
}

void EngineSet::release (bool reportFailures)
{
    releaseInstance (directConfig, directWorkArea, reportFailures ? "Problem cleaning up src work area" : nullptr);
    releaseInstance (roomConfig, roomWorkArea, reportFailures ? "Problem cleaning up work area" : nullptr);
    quillorant_equalizer_Free (equalizer);
    equalizer = nullptr;
    hrtfSet.reset();
}
