#include "processor/EngineSet.h"

#include <cstdio>

namespace
{
    /** Cleans up and deletes one instance's records; a failed clean-up is
        reported when failureText is given. */
    void releaseInstance (zqengine_config*& config, zqengine_work_area*& work, const char* failureText)
    {
        if (config != nullptr && work != nullptr && _zqengine_cleanup_work_area (config, work) < 0 && failureText != nullptr)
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
}
