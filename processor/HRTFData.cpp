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
    _zqengine_cleanup_hrtf (&hrtf);
    _zqengine_cleanup_hrtf_hash (&hash);
}

int HRTFData::prepare (const juce::MemoryBlock& bank, int rate, int frameLength)
{
    release();

    isReady = true;
    // The engine only ever reads this copy, renewed before every preparation.
    bankCopy = bank;
    sampleRate = rate;
    blockSize = frameLength;

    std::memset (&hrtf, 0, sizeof (hrtf));
    std::memset (&hash, 0, sizeof (hash));
    qev::engine::writeHeadAndTorso (hrtf);

    const auto bankSize = (int32_t) std::min<size_t> (bankCopy.getSize(), (size_t) std::numeric_limits<int32_t>::max());
    int status = _zqengine_prepare_hrtf (bankCopy.getData(), bankSize, sampleRate, 1, &hrtf, nullptr);
    if (status != ZQENGINE_OK)
    {
        isReady = false;
        return status;
    }

    status = _zqengine_prepare_hrtf_hash (&hrtf, blockSize, &hash, nullptr);
    if (status != ZQENGINE_OK)
        isReady = false;
    return status;
}
