/*
 * Keeps one process-wide map from bank pointer, bank size, rate and frame length to weak
 * references of prepared HRTF sets. Under a single mutex, acquire returns a set that is still held
 * when there is one, and otherwise prepares a new set and returns it.
 */
#include "processor/HrtfSetCache.h"

#include <map>
#include <mutex>
#include <tuple>

namespace
{
    using Key = std::tuple<const void*, size_t, int, int>;

    struct Cache
    {
        // Held while a set is prepared, so that instances asking for the same
        // set at once wait for one preparation instead of making two.
        std::mutex lock;
        // These are weak references, so the map never keeps a set alive. An expired entry stays
        // until its key is asked for again.
        std::map<Key, std::weak_ptr<const HRTFData>> sets;
    };

    Cache& cache()
    {
        static Cache instance;
        return instance;
    }
}

std::shared_ptr<const HRTFData> HrtfSetCache::acquire (const void* bank, size_t bankSize, int sampleRate,
                                                       int frameLength)
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.lock);

    const Key key { bank, bankSize, sampleRate, frameLength };
    if (auto found = c.sets.find (key); found != c.sets.end())
    {
        if (auto held = found->second.lock())
            return held;
        c.sets.erase (found);
    }

    auto set = std::make_shared<HRTFData>();
    set->prepare (bank, bankSize, sampleRate, frameLength);
    if (set->isReady)
        c.sets[key] = set;
    return set;
}

int HrtfSetCache::liveSetCount()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.lock);
    int count = 0;
    for (const auto& entry : c.sets)
        count += entry.second.expired() ? 0 : 1;
    return count;
}
