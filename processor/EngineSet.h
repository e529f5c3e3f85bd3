#pragma once

#include "engine/zqengine.h"
#include "equaliser/quillorant_equalizer.h"
#include "processor/HRTFData.h"

#include <memory>

/** The engine objects one room rebuild makes together: the direct and the
    room instance (each a configuration record and its work area), the output
    equaliser, and the quality they were built for. The processor holds three:
    the active set the audio callback renders with, the pending set a rebuild
    has finished, and the retired set a hand-over took out of use.

    Every pointer is owned; the records are allocated zero-filled by the
    rebuild. A moved-from set is empty. Not thread-safe: each set is touched by
    one thread at a time, as the processor's rebuild cycle arranges. */
struct EngineSet
{
    zqengine_config* directConfig = nullptr;
    zqengine_work_area* directWorkArea = nullptr;
    zqengine_config* roomConfig = nullptr;
    zqengine_work_area* roomWorkArea = nullptr;
    quillorant_equalizer_handle* equalizer = nullptr;

    /** The HRTF set the instances were prepared with and render with, held
        (shared with other sets and instances, see HrtfSetCache) until this
        set is released. Moving it never releases the last reference. */
    std::shared_ptr<const HRTFData> hrtfSet;

    /** The quality the set was built for: the callback renders it this way,
        whatever the parameter says meanwhile. */
    bool isStandardQuality = true;

    /** True when both instances' records exist (prepared or not). */
    bool hasInstances() const noexcept
    {
        return directConfig != nullptr && directWorkArea != nullptr && roomConfig != nullptr && roomWorkArea != nullptr;
    }

    /** Cleans up both instances' work areas, frees every record and the
        equaliser, lets go of the HRTF set, and leaves the set empty. With reportFailures set, a failed
        clean-up of a prepared instance is written to standard error (a
        discarded pending set); otherwise it goes unsaid. The quality stays. */
    void release (bool reportFailures);

    /** Takes over every object and the quality of the other set, which is
        left empty. This set must be empty. */
    void takeFrom (EngineSet& other) noexcept
    {
        // This set is empty: the assignment drops no reference to a set.
        auto set = std::move (other.hrtfSet);
        *this = other;
        hrtfSet = std::move (set);
        other.directConfig = nullptr;
        other.directWorkArea = nullptr;
        other.roomConfig = nullptr;
        other.roomWorkArea = nullptr;
        other.equalizer = nullptr;
    }
};
