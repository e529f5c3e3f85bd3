#include "processor/HRTFData.h"

#include "processor/EngineInstances.h"

#include <cstring>

HRTFData::HRTFData()
{
    std::memset (&hrtf, 0, sizeof (hrtf));
    std::memset (&hash, 0, sizeof (hash));
}

HRTFData::~HRTFData()
{
    release();
}

void HRTFData::release()
{
    isReady = false;
    // Refused for a set or hash that was never prepared, which leaves
    // nothing to release.
    (void) _zqengine_cleanup_hrtf (&hrtf);
    (void) _zqengine_cleanup_hrtf_hash (&hash);
}

int HRTFData::prepare (const juce::MemoryBlock& bank, int rate, int frameLength)
{
    release();

    isReady = true;
    // The engine only ever reads this copy, renewed before every preparation.
    bankCopy = bank;
    sampleRate = rate;
    blockSize = frameLength;

    const auto bankSize = (int32_t) std::min<size_t> (bankCopy.getSize(), (size_t) std::numeric_limits<int32_t>::max());
    const int status = qev::engine::prepareHrtfSet (bankCopy.getData(), bankSize, sampleRate, blockSize, hrtf, hash);
    if (status != ZQENGINE_OK)
        isReady = false;
    return status;
}
