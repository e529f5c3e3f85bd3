#include "processor/HRTFData.h"

#include "processor/EngineInstances.h"

#include <algorithm>
#include <cstring>
#include <limits>

HRTFData::HRTFData()
{
    std::memset (&hrtf, 0, sizeof (hrtf));
    std::memset (&hash, 0, sizeof (hash));
}

HRTFData::~HRTFData() { release(); }

void HRTFData::release()
{
    isReady = false;
    // Refused for a set or hash that was never prepared, which leaves
    // nothing to release.
    (void) _zqengine_cleanup_hrtf (&hrtf);
    (void) _zqengine_cleanup_hrtf_hash (&hash);
}

int HRTFData::prepare (const void* bank, size_t bankSize, int rate, int frameLength)
{
    release();

    isReady = true;
    sampleRate = rate;
    blockSize = frameLength;

    // The engine only reads the bank: no copy of it is needed.
    const auto size = (int32_t) std::min<size_t> (bankSize, (size_t) std::numeric_limits<int32_t>::max());
    const int status = qev::engine::prepareHrtfSet (bank, size, sampleRate, blockSize, hrtf, hash);
    if (status != ZQENGINE_OK)
        isReady = false;
    return status;
}
